/*
 * Puts the branch shell above a bottom dock of four tabs and shows the dock only while the window
 * is narrow. DockTab paints one tab with a gold pill that fades in and out; ClinicDock makes one
 * tab per dock item, sends taps to BranchShell::goBranch and follows currentIndexChanged to move
 * the selection. MainShell hides or shows the dock on each wideChanged of its width watcher and
 * retranslates the tab labels whenever the session changes.
 */
#include "features/shell/main_shell.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/session_view.h"
#include "features/shell/shell_navigation_p.h"
#include "features/shell/shell_widgets_p.h"
#include "router/router.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace AppPalette;

namespace ShellParts {

// One tab of the dock: the item's glyph in a pill (gold when selected) and the label under it.
class DockTab final : public QAbstractButton
{
public:
    DockTab(NavItem item, QWidget *parent)
        : QAbstractButton(parent)
        , m_item(std::move(item))
    {
        // The object name carries the item's path, for example "dockTab:/patients", so each tab
        // can be found by name.
        setObjectName(u"dockTab:"_s + m_item.path.toString());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_pill.setDuration(220);
        m_pill.setEasingCurve(QEasingCurve::OutCubic);
        // m_pillLevel runs from 0 to 1 and is the pill's opacity in paintEvent.
        connect(&m_pill, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_pillLevel = v.toReal();
            update();
        });
    }

    bool isSelected() const { return m_selected; }

    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        setAccessibleDescription(selected ? u"current"_s : QString());
        m_pill.stop();
        // Without effects, or while the tab is hidden, the pill jumps to its end; otherwise it
        // starts from the current level, so a reversal halfway carries on from where it stands.
        if (!ShellPaint::animationsEnabled() || !isVisible()) {
            m_pillLevel = selected ? 1 : 0;
            update();
            return;
        }
        m_pill.setStartValue(m_pillLevel);
        m_pill.setEndValue(selected ? 1.0 : 0.0);
        m_pill.start();
    }

    QSize sizeHint() const override { return {72, 58}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 44 by 32 pill centred across the tab, 4 below its top; the glyph sits at its centre
        // and the label starts at 38, just under it.
        const QRectF pill(width() / 2.0 - 22, 4, 44, 32);
        if (m_pillLevel > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(gold, m_pillLevel));
            p.drawRoundedRect(pill, 16, 16);
        }
        const QColor glyph = m_selected ? QColor::fromRgba(deepGreen) : AppColors::fgMuted(this);
        ShellPaint::navGlyph(p, m_item, pill.center(), glyph);
        const QFont font = ShellPaint::cairo(11, m_selected ? 800 : 600);
        p.setFont(font);
        p.setPen(m_selected ? AppColors::heading(this) : AppColors::fgMuted(this));
        // The label keeps 2 at each side and is elided to that width, so a long label in a narrow
        // tab ends in an ellipsis.
        const QRect label(2, 38, width() - 4, height() - 38);
        p.drawText(label,
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                   QFontMetrics(font).elidedText(text(), Qt::ElideRight, label.width()));
    }

private:
    NavItem m_item;
    bool m_selected = false;
    qreal m_pillLevel = 0;
    QVariantAnimation m_pill;
};

// The bottom dock of the narrow layout: a thin gold line along its top and the four tabs.
class ClinicDock final : public QWidget
{
public:
    ClinicDock(BranchShell *shell, QWidget *parent)
        : QWidget(parent)
        , m_shell(shell)
    {
        setObjectName(u"clinicDock"_s);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(4);
        const QList<NavItem> &items = ShellNavigation::dockItems();
        for (int i = 0; i < items.size(); ++i) {
            auto *tab = new DockTab(items[i], this);
            // The tab's position is its branch index; the second argument tells goBranch whether
            // the tab tapped is already the current one.
            connect(tab, &QAbstractButton::clicked, this, [this, i] {
                if (m_shell)
                    m_shell->goBranch(i, i == m_shell->currentIndex());
            });
            row->addWidget(tab);
            m_tabs.append(tab);
        }
        // The selection follows the branch shell, not the taps, so a change of branch from
        // anywhere moves it; the call after sets the first selection.
        connect(shell, &BranchShell::currentIndexChanged, this, &ClinicDock::select);
        select(shell->currentIndex());
    }

    const QList<DockTab *> &tabs() const { return m_tabs; }

    void retranslate(const S &s)
    {
        for (DockTab *tab : std::as_const(m_tabs)) {
            // Each label comes from the dock item at the tab's position, which matches because the
            // tabs were appended in the items' order.
            const QString label = s(ShellNavigation::dockItems().at(m_tabs.indexOf(tab)).labelKey);
            tab->setText(label);
            tab->setAccessibleName(label);
        }
    }

    void select(int index)
    {
        // An index outside the tabs is clamped: -1 selects the first tab, anything past the end
        // the last.
        const int current = std::clamp(index, 0, int(m_tabs.size()) - 1);
        for (int i = 0; i < m_tabs.size(); ++i)
            m_tabs[i]->setSelected(i == current);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(AppColors::isDark(this) ? darkSurface : white));
        p.fillRect(QRect(0, 0, width(), 2), withOpacity(gold, 0.85));
    }

private:
    QPointer<BranchShell> m_shell;
    QList<DockTab *> m_tabs;
};

} // namespace ShellParts

using namespace ShellParts;

MainShell::MainShell(BranchShell *shell, QWidget *parent)
    : QWidget(parent)
    , m_shell(shell)
{
    setObjectName(u"MainShell"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The branch shell takes all the stretch; the dock keeps its own height beneath it.
    column->addWidget(shell, 1);
    m_dock = new ClinicDock(shell, this);
    column->addWidget(m_dock);

    m_watcher = new DesktopWidthWatcher(this, DesktopWidthWatcher::Rule::WindowOnly);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, &MainShell::applyLayout);
    // The session is looked up from the parent when there is one, else from this frame; the labels
    // follow its language on every change, and without a session they are set once from S(true).
    if (SessionView *session = SessionView::of(parent ? parent : this)) {
        connect(session, &SessionView::changed, this, [this, session] {
            m_dock->retranslate(S(session->view().isAr));
        });
        m_dock->retranslate(S(session->view().isAr));
    } else {
        m_dock->retranslate(S(true));
    }
    // Run once here so the dock's visibility matches the width before any wideChanged arrives.
    applyLayout();
}

MainShell::~MainShell() = default;

bool MainShell::isWide() const
{
    return m_watcher->isWide();
}

void MainShell::applyLayout()
{
    m_dock->setVisible(!isWide());
}
