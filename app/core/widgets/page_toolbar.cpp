/*
 * Paints and lays out the toolbar above a list page: a filled add button, filter menu buttons that
 * each pick one QVariant value, and PageToolbar, which holds those together with a caller's search
 * box and trailing widget. PageToolbar parents every part to itself once and rebuilds only its
 * layout in arrange(). arrange() runs at construction and again whenever its DesktopWidthWatcher
 * emits wideChanged. Both buttons paint in logical left-to-right coordinates and mirror each rect
 * through QStyle::visualRect, so right-to-left layouts flip the plus, icon, label and chevron. A
 * dropdown builds its menu afresh on each open, and the menu deletes itself when it closes.
 */
#include "core/widgets/page_toolbar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/flow_layout.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QStyle>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace AppPalette;

namespace {

// Height of both buttons, used by their size hints and minimum size hints.
constexpr int controlHeight = 44;
constexpr int controlRadius = 12;
// Cap on the search box width in the wide layout only; the narrow layout lifts it again.
constexpr int searchMaxWidth = 420;

QRectF iconRect(const QRectF &box, qreal x, qreal size)
{
    // A size by size square starting at x and centred vertically on box; a box 44 high inset by
    // half a pixel has its centre at 22, so size 14 gives y 15.
    return QRectF(x, box.center().y() - size / 2, size, size);
}

// Draws a caller's QIcon in one colour, keeping its shape.
void paintTinted(QPainter &painter,
                 const QIcon &icon,
                 const QRectF &rect,
                 const QColor &color,
                 qreal devicePixelRatio)
{
    const QSize logical = rect.size().toSize();
    // Asks for the pixmap at the logical size and the device pixel ratio, so on a 2x screen a 13
    // by 13 rect asks for 26 by 26 pixels, which drawImage fits back into rect.
    QPixmap source = icon.pixmap(logical, devicePixelRatio);
    // An icon that gives no pixmap at that size draws nothing.
    if (source.isNull())
        return;
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The tint painter lives in its own block so that it ends on the image before the image is
        // drawn.
        QPainter tint(&image);
        // SourceIn keeps each pixel's alpha from the icon and takes its colour from the fill, so
        // the shape stays and every visible pixel becomes color.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), color);
    }
    painter.drawImage(rect, image);
}

} // namespace

// --- PageAddButton ---------------------------------------------------------------------------

PageAddButton::PageAddButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
    , m_onPressed(std::move(onPressed))
{
    setObjectName(u"pageAddButton"_s);
    setText(label);
    setAccessibleName(label);
    setFont(AppFont::cairo(14, 800));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // clicked is relayed to the callback; an empty std::function makes a click do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

PageAddButton::~PageAddButton() = default;

QSize PageAddButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Left padding 18, plus sign 14, gap 8, the text, right padding 20: a 60 pixel label gives 120
    // by 44.
    return {18 + 14 + 8 + textWidth + 20, controlHeight};
}

QSize PageAddButton::minimumSizeHint() const
{
    // Lets a layout squeeze the button to a 44 pixel square, at which point the label is elided.
    return {controlHeight, controlHeight};
}

void PageAddButton::enterEvent(QEnterEvent *event)
{
    // Hover is tracked by hand because paintEvent reads it; both enter and leave schedule a
    // repaint.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PageAddButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PageAddButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    QColor fill = theme.scheme.primary;
    // Pressed wins over hover: pressing darkens the fill by 12%, and hovering lightens it, less on
    // dark themes.
    if (isDown())
        fill = fill.darker(112);
    else if (m_hovered)
        fill = fill.lighter(theme.isDark() ? 108 : 125);
    // The half pixel inset keeps the antialiased edge inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, controlRadius, controlRadius);
    // The focus ring sits 1px inside the fill with a radius one smaller, so it follows the rounded
    // corners.
    if (hasFocus()) {
        p.setPen(QPen(QColor::fromRgba(theme.isDark() ? paleGold : gold), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), controlRadius - 1, controlRadius - 1);
    }

    // The content is centred as one group: plus, gap, label.
    const QColor ink = theme.scheme.onPrimary;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const qreal groupWidth = 14 + 8 + textWidth;
    // Centres the plus-and-label group but never starts it before 18: width 200 with a 60 pixel
    // label gives a group of 82 and a start of 59; on a narrow button start stays at 18 and the
    // label is elided instead.
    const qreal start = std::max<qreal>(18, (width() - groupWidth) / 2);
    const QRectF logicalPlus = iconRect(box, start, 14);
    // The label begins after the plus and its gap; its width leaves out those 22 pixels and 18
    // more on the far side, e.g. 200 - 59 - 40 = 101.
    const QRectF logicalText(start + 14 + 8,
                             0,
                             std::max<qreal>(0, width() - start - 22 - 18),
                             height());
    // Mirrored about the widget in right-to-left layouts, so the plus still comes first in reading
    // order.
    const QRectF plus = QStyle::visualRect(layoutDirection(), rect(), logicalPlus.toRect());
    const QRect label = QStyle::visualRect(layoutDirection(), rect(), logicalText.toRect());

    QPen pen(ink, 2.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QPointF c = plus.center();
    // Each arm reaches 6 px from the centre, 12 across inside the 14 pixel square.
    p.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));

    p.setFont(font());
    // Elided against the mirrored rect's width; AlignLeading keeps the text on the side of the
    // plus.
    p.drawText(label,
               Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
}

// --- PageFilterDropdown ----------------------------------------------------------------------

PageFilterDropdown::PageFilterDropdown(QVariant selected,
                                       QVariantList options,
                                       LabelFn label,
                                       ChangedFn onChanged,
                                       QIcon icon,
                                       const QString &title,
                                       QWidget *parent)
    : QAbstractButton(parent)
    , m_selected(std::move(selected))
    , m_options(std::move(options))
    , m_label(std::move(label))
    , m_onChanged(std::move(onChanged))
    , m_icon(std::move(icon))
{
    setObjectName(u"pageFilterDropdown"_s);
    setToolTip(title);
    setFont(AppFont::cairo(13, 700));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Sets text, accessible name and geometry from the initial selection; the tooltip is set first
    // because refreshText reads it as the title.
    refreshText();
    // Every click builds a new menu rather than toggling an existing one.
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
}

PageFilterDropdown::~PageFilterDropdown() = default;

QString PageFilterDropdown::labelOf(const QVariant &value) const
{
    // Without a label function, the QVariant's own string conversion is shown.
    return m_label ? m_label(value) : value.toString();
}

void PageFilterDropdown::setSelected(const QVariant &value)
{
    // Setting a value this way neither calls onChanged nor emits changed; only choosing a menu
    // item does.
    m_selected = value;
    refreshText();
}

void PageFilterDropdown::setOptions(const QVariantList &options)
{
    // Replacing the options keeps the selection, even when it is no longer among them.
    m_options = options;
    refreshText();
}

void PageFilterDropdown::refreshText()
{
    setText(labelOf(m_selected));
    // Named by what it filters and what it shows, so that a screen reader tells it from the
    // page's filter button whose label is the same word.
    const QString title = toolTip();
    // Title "Status" with text "All" gives "Status: All"; an empty title, or one equal to the
    // text, gives just the text.
    setAccessibleName(title.isEmpty() || title == text() ? text() : title + u": "_s + text());
    // The text width feeds sizeHint, so the layout is told to ask again.
    updateGeometry();
    update();
}

void PageFilterDropdown::choose(const QVariant &value)
{
    // Stored first, so the callback and any listener reading selected() already see the new value.
    setSelected(value);
    if (m_onChanged)
        m_onChanged(value);
    Q_EMIT changed(value);
}

QMenu *PageFilterDropdown::openMenu()
{
    // A menu still open from an earlier click is closed; with WA_DeleteOnClose it deletes itself,
    // and m_menu, a QPointer, drops to null.
    if (m_menu)
        m_menu->close();

    const AppTheme &theme = AppTheme::current();
    const bool dark = theme.isDark();
    auto *menu = new AppMenu(this);
    menu->setObjectName(u"pageFilterMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Translucent, frameless and without the system shadow, so the style sheet's rounded border is
    // the menu's only outline.
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setWindowFlag(Qt::FramelessWindowHint);
    menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    menu->setStyleSheet(
        uR"(QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 14px;
                    padding: 6px; }
            QMenu::item { padding: 0px 18px 0px 12px; height: 48px; border-radius: 10px; }
            QMenu::item:selected { background: %4; }
            QMenu::icon { padding-left: 8px; })"_s
            .arg(theme.scheme.surface.name(QColor::HexArgb),
                 AppColors::fg(this).name(),
                 QColor::fromRgba(dark ? darkLine : lightLine).name(),
                 withOpacity(gold, dark ? 0.16 : 0.14).name(QColor::HexArgb)));

    const QIcon check = appIcon(AppIconKind::Check, QColor::fromRgba(darkGold), 12);
    // Unselected items get a transparent icon the size of the check mark, so every label starts at
    // the same x.
    QPixmap blank(QSize(12, 12) * devicePixelRatio());
    blank.setDevicePixelRatio(devicePixelRatio());
    blank.fill(Qt::transparent);
    const QIcon none(blank);

    QAction *current = nullptr;
    for (const QVariant &option : std::as_const(m_options)) {
        // Compared with QVariant equality; a selection that is not among the options checks no
        // item.
        const bool isSelected = option == m_selected;
        QAction *action = menu->addAction(isSelected ? check : none, labelOf(option));
        action->setFont(AppFont::cairo(14, isSelected ? 800 : 600));
        action->setIconVisibleInMenu(true);
        // The option is captured by value, and triggering it goes through choose(), so menu picks
        // keep choose's order of steps.
        connect(action, &QAction::triggered, this, [this, option] { choose(option); });
        // With equal options, every match shows the check, but only the first becomes the active
        // item.
        if (isSelected && !current)
            current = action;
    }

    m_menu = menu;
    popupAtButton(menu, this, MenuEdge::Start);
    // Making the selected item active puts the keyboard on it when the menu opens.
    if (current)
        menu->setActiveAction(current);
    return menu;
}

QSize PageFilterDropdown::sizeHint() const
{
    // Left padding 12, optional icon, the text, 4 slack, gap 6, chevron 18, right padding 10: a 50
    // pixel label with an icon gives 12+21+50+4+6+18+10 = 121.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // The icon adds 13 plus an 8 pixel gap, and only when one was given.
    const int iconWidth = m_icon.isNull() ? 0 : 13 + 8;
    // A few pixels of slack so that rounding never elides a label that fits.
    return {12 + iconWidth + textWidth + 4 + 6 + 18 + 10, controlHeight};
}

QSize PageFilterDropdown::minimumSizeHint() const
{
    // 68 by 44 is as small as a layout may squeeze the box.
    return {controlHeight + 24, controlHeight};
}

void PageFilterDropdown::changeEvent(QEvent *event)
{
    // Both events change the text's width or where it is drawn, so the layout asks for the size
    // hint again.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void PageFilterDropdown::paintEvent(QPaintEvent *)
{
    const bool dark = AppColors::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF box = QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7);
    QColor border = dark ? withOpacity(gold, 0.35) : QColor::fromRgba(lightLine);
    // A gold border marks focus and press; hovering only adds a faint gold wash over the fill.
    if (hasFocus() || isDown())
        border = QColor::fromRgba(gold);
    p.setPen(QPen(border, 1.4));
    p.setBrush(QColor::fromRgba(dark ? darkField : white));
    p.drawRoundedRect(box, controlRadius, controlRadius);
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(gold, 0.06));
        p.drawRoundedRect(box, controlRadius, controlRadius);
    }

    const Qt::LayoutDirection dir = layoutDirection();
    qreal x = 12;
    // Without an icon, the text starts at 12.
    if (!m_icon.isNull()) {
        const QRect logical = iconRect(box, x, 13).toRect();
        paintTinted(p,
                    m_icon,
                    QStyle::visualRect(dir, rect(), logical),
                    QColor::fromRgba(darkGold),
                    devicePixelRatioF());
        // The icon and its gap move the text start to 33.
        x += 13 + 8;
    }
    // The chevron square sits 10 pixels from the far edge; the text ends 6 pixels before it, and
    // its width is clamped at zero.
    const QRect arrowLogical = iconRect(box, width() - 10 - 18, 18).toRect();
    const QRect textLogical(int(x), 0, std::max(0, arrowLogical.left() - 6 - int(x)), height());

    p.setFont(font());
    p.setPen(QColor::fromRgba(dark ? white : ink));
    // Each logical rect is mirrored for right-to-left layouts, the same way as the icon and the
    // chevron.
    const QRect textRect = QStyle::visualRect(dir, rect(), textLogical);
    p.drawText(textRect,
               Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));

    paintAppIcon(p,
                 AppIconKind::ChevronDown,
                 QStyle::visualRect(dir, rect(), arrowLogical),
                 QColor::fromRgba(dark ? 0xFFE8EEEB : greyGreen));
}

// --- PageToolbar -----------------------------------------------------------------------------

PageToolbar::PageToolbar(Parts parts, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"pageToolbar"_s);
    // The button needs both a non-empty label and a callback; otherwise m_addButton stays null and
    // arrange skips it.
    if (!parts.addLabel.isEmpty() && parts.onAdd)
        m_addButton = new PageAddButton(parts.addLabel, std::move(parts.onAdd), this);
    m_search = parts.search;
    m_trailing = parts.trailing;
    // Null filters are dropped here, so every stored filter starts non-null; one deleted later
    // reads null through its QPointer, which arrange checks.
    for (QWidget *filter : std::as_const(parts.filters)) {
        if (filter)
            m_filters.append(filter);
    }
    // Every part is a child of the toolbar for good, so switching layouts never reparents (and
    // never hides) them.
    if (m_search)
        m_search->setParent(this);
    if (m_trailing)
        m_trailing->setParent(this);
    for (const QPointer<QWidget> &filter : std::as_const(m_filters))
        filter->setParent(this);

    // wideChanged rebuilds the layout; the first arrange is called by hand because no change has
    // fired yet.
    m_watcher = new DesktopWidthWatcher(this);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, &PageToolbar::arrange);
    arrange();
}

PageToolbar::~PageToolbar() = default;

bool PageToolbar::isWide() const
{
    return m_watcher->isWide();
}

void PageToolbar::arrange()
{
    // The parent's layout keeps the toolbar's size hints until told they changed.
    const auto hintsChanged = qScopeGuard([this] { updateGeometry(); });
    // The old layout is deleted before the new one is set on the toolbar; deleting a layout leaves
    // its widgets alive as children of the toolbar.
    delete layout();
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);

    if (isWide()) {
        // Wide: no side margins, 16 pixels below.
        column->setContentsMargins(0, 0, 0, 16);
        // The top row exists only when there is an add button, a filter or a trailing widget; a
        // search box alone gets only its own row.
        const bool hasRow = m_addButton || !m_filters.isEmpty() || m_trailing;
        if (hasRow) {
            auto *row = new QHBoxLayout;
            row->setSpacing(0);
            if (m_addButton) {
                // Maximum holds the button at its hint in the wide row; the narrow branch switches
                // it to Expanding, so every arrange sets it again.
                m_addButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
                row->addWidget(m_addButton);
            }
            // The stretch pushes filters and the trailing widget to the far end while the add
            // button stays at the start.
            row->addStretch(1);
            bool first = true;
            for (const QPointer<QWidget> &filter : std::as_const(m_filters)) {
                if (!filter)
                    continue;
                // 8 pixels go only between filters, never before the first.
                if (!first)
                    row->addSpacing(8);
                row->addWidget(filter);
                first = false;
            }
            if (m_trailing) {
                if (!m_filters.isEmpty())
                    row->addSpacing(8);
                row->addWidget(m_trailing);
            }
            column->addLayout(row);
        }
        if (m_search) {
            // Capped at 420 pixels; the empty stretch after it takes the remaining width.
            m_search->setMaximumWidth(searchMaxWidth);
            // 10 pixels separate the top row from the search box, but only when that row exists.
            if (hasRow)
                column->addSpacing(10);
            auto *searchRow = new QHBoxLayout;
            searchRow->setSpacing(0);
            searchRow->addWidget(m_search, 1);
            searchRow->addStretch(0);
            column->addLayout(searchRow);
        }
        return;
    }

    column->setContentsMargins(16, 8, 16, 8);
    // any records whether something sits above, so spacing is put only between parts, never at the
    // top.
    bool any = false;
    if (m_addButton) {
        // Expanding makes the add button span the whole column.
        m_addButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(m_addButton);
        any = true;
    }
    if (m_search) {
        // The wide cap is lifted so the search box spans the column too.
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
        if (m_addButton)
            column->addSpacing(10);
        column->addWidget(m_search);
        any = true;
    }
    if (!m_filters.isEmpty()) {
        if (any)
            column->addSpacing(10);
        // Filters wrap in a flow layout with 8 pixels of spacing both ways; it is created without
        // a parent and becomes owned by the column once added.
        auto *flow = new FlowLayout(nullptr, 8, 8);
        column->addLayout(flow);
        for (const QPointer<QWidget> &filter : std::as_const(m_filters)) {
            if (filter)
                flow->addWidget(filter);
        }
        any = true;
    }
    if (m_trailing) {
        if (any)
            column->addSpacing(8);
        column->addWidget(m_trailing);
    }
}
