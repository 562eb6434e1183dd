/*
 * Decides wide or narrow for a widget and keeps page content at a readable width.
 * DesktopLayout::isWide asks the nearest DesktopLayoutScope above a widget, falling back to the
 * window width; DesktopWidthWatcher re-reads that on resizes, shows, reparenting and scope flag
 * changes, emitting wideChanged only on a flip. DesktopClamp follows its watcher and pushes
 * padding and maximum width into its DesktopClampLayout, and DesktopScrollBody puts a DesktopClamp
 * around a column inside a scroll area. clampedListMargins repeats the clamp's arithmetic as
 * margins.
 */
#include "core/widgets/desktop_layout.h"

#include "core/widgets/desktop_clamp_layout.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

bool DesktopLayout::isWide(const QWidget *context)
{
    if (const DesktopLayoutScope *scope = DesktopLayoutScope::nearest(context))
        return scope->isDesktop();
    return isWindowWide(context);
}

bool DesktopLayout::isWindowWide(const QWidget *context)
{
    // A null context counts as narrow.
    if (!context)
        return false;
    return isWideWidth(context->window()->width());
}

// --- DesktopLayoutScope ----------------------------------------------------------------------

DesktopLayoutScope::DesktopLayoutScope(QWidget *parent)
    : QWidget(parent)
{}

DesktopLayoutScope::~DesktopLayoutScope() = default;

DesktopLayoutScope *DesktopLayoutScope::nearest(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        // The walk starts at the context itself, so a scope finds itself; qobject_cast needs a
        // non-const pointer, hence the cast.
        if (auto *scope = qobject_cast<DesktopLayoutScope *>(const_cast<QWidget *>(w)))
            return scope;
    }
    return nullptr;
}

void DesktopLayoutScope::setDesktop(bool desktop)
{
    if (m_desktop == desktop)
        return;
    m_desktop = desktop;
    // Emitted only on a real change, so each watcher re-reads once per flip.
    Q_EMIT desktopChanged(desktop);
}

// --- DesktopWidthWatcher ---------------------------------------------------------------------

DesktopWidthWatcher::DesktopWidthWatcher(QWidget *target, Rule rule)
    : QObject(target)
    , m_target(target)
    , m_rule(rule)
{
    // Parented to the target, the watcher is deleted with it; the target's own events reach it
    // through this filter.
    m_target->installEventFilter(this);
    attach();
    // The starting value is stored without emitting wideChanged, so an owner reads isWide() once
    // itself, as DesktopClamp does through apply.
    m_wide = m_rule == Rule::WindowOnly ? DesktopLayout::isWindowWide(m_target)
                                        : DesktopLayout::isWide(m_target);
}

DesktopWidthWatcher::~DesktopWidthWatcher() = default;

void DesktopWidthWatcher::attach()
{
    QWidget *window = m_target->window();
    if (window != m_window) {
        // When the target is its own window, its filter from the constructor must stay, so it is
        // neither removed nor installed twice.
        if (m_window && m_window != m_target)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window != m_target)
            m_window->installEventFilter(this);
    }
    // WindowOnly keeps no scope, so a shell flag change never reaches it.
    DesktopLayoutScope *scope = m_rule == Rule::FollowShell ? DesktopLayoutScope::nearest(m_target)
                                                            : nullptr;
    if (scope != m_scope) {
        disconnect(m_scopeConnection);
        m_scope = scope;
        if (m_scope)
            m_scopeConnection = connect(m_scope,
                                        &DesktopLayoutScope::desktopChanged,
                                        this,
                                        &DesktopWidthWatcher::update);
    }
}

void DesktopWidthWatcher::update()
{
    // attach runs first because a reparent or show can change the window or the scope the rule
    // reads.
    attach();
    const bool wide = m_rule == Rule::WindowOnly ? DesktopLayout::isWindowWide(m_target)
                                                 : DesktopLayout::isWide(m_target);
    if (wide == m_wide)
        return;
    m_wide = wide;
    Q_EMIT wideChanged(wide);
}

bool DesktopWidthWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ParentChange:
        // The event is always passed on, never consumed.
        if (watched == m_target || watched == m_window)
            update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// --- DesktopClamp ----------------------------------------------------------------------------

DesktopClamp::DesktopClamp(QWidget *child,
                           qreal maxWidth,
                           std::optional<QMargins> padding,
                           QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_maxWidth(maxWidth)
    , m_widePadding(padding.value_or(defaultWidePadding))
    , m_narrowPadding(padding)
{
    m_layout = new DesktopClampLayout(this);
    if (child)
        m_layout->addWidget(child);
    // The default FollowShell rule makes a clamp inside the shell follow the shell's flag, not the
    // window.
    m_watcher = new DesktopWidthWatcher(this);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, &DesktopClamp::apply);
    apply();
}

DesktopClamp::~DesktopClamp() = default;

bool DesktopClamp::isWide() const
{
    return m_watcher->isWide();
}

QMargins DesktopClamp::effectivePadding() const
{
    if (isWide())
        return m_widePadding.value_or(defaultWidePadding);
    return m_narrowPadding.value_or(QMargins());
}

void DesktopClamp::setPadding(std::optional<QMargins> padding)
{
    m_widePadding = padding.value_or(defaultWidePadding);
    m_narrowPadding = padding;
    apply();
}

void DesktopClamp::setPaddings(QMargins wide, QMargins narrow)
{
    m_widePadding = wide;
    m_narrowPadding = narrow;
    apply();
}

void DesktopClamp::apply()
{
    m_layout->setContentsMargins(effectivePadding());
    // Narrow lifts the limit with -1; wide rounds the qreal maximum to whole pixels.
    // updateGeometry makes the parent ask for the new size again.
    m_layout->setMaxWidth(isWide() ? qRound(m_maxWidth) : -1);
    updateGeometry();
}

QMargins clampedListMargins(
    int viewportWidth, bool wide, QMargins widePadding, QMargins narrowPadding, int maxWidth)
{
    // Example: viewport 1200, wide, 28 at the sides, maximum 600: available 1144, width 600, left
    // 28 + 272 = 300, right 300. Narrow with 16 at the sides gives 16 and 16 around the rest.
    const QMargins padding = wide ? widePadding : narrowPadding;
    const int available = viewportWidth - padding.left() - padding.right();
    const int width = wide ? std::min(available, maxWidth) : available;
    const int left = padding.left() + std::max(0, (available - width) / 2);
    const int right = std::max(0, viewportWidth - left - width);
    return {left, padding.top(), right, padding.bottom()};
}

// --- DesktopScrollBody -----------------------------------------------------------------------

DesktopScrollBody::DesktopScrollBody(qreal maxWidth,
                                     std::optional<QMargins> padding,
                                     QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Resizable, so the clamp always takes the viewport's width and does its own centring.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto *columnHost = new QWidget;
    m_column = new QVBoxLayout(columnHost);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // This stretch stays last: the add helpers insert at count() - 1, before it.
    m_column->addStretch(1);

    m_clamp = new DesktopClamp(columnHost, maxWidth);
    m_clamp->setPaddings(padding.value_or(defaultWidePadding),
                         padding.value_or(defaultNarrowPadding));
    setWidget(m_clamp);
    m_clamp->setAutoFillBackground(false);
}

DesktopScrollBody::~DesktopScrollBody() = default;

void DesktopScrollBody::addWidget(QWidget *child, int stretch)
{
    m_column->insertWidget(m_column->count() - 1, child, stretch);
}

void DesktopScrollBody::addLayout(QLayout *layout, int stretch)
{
    m_column->insertLayout(m_column->count() - 1, layout, stretch);
}

void DesktopScrollBody::addSpacing(int size)
{
    m_column->insertSpacing(m_column->count() - 1, size);
}

void DesktopScrollBody::setSpacing(int spacing)
{
    m_column->setSpacing(spacing);
}
