/*
 * A fixed-height page bar with an optional back arrow, a centred plain-text title and a row of
 * icon buttons at the end. applyLook reads the current theme into the title and resizes a spacer
 * beside the back arrow and the actions area, so the two sides of the title get about the same
 * room. It runs again on each theme signal, on palette, style or direction changes, whenever the
 * back arrow is shown or hidden, and after each added action.
 */
#include "core/widgets/page_title_bar.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int barHeight = 56;
constexpr int buttonSide = 40;

// Builds a 40 by 40 flat tool button whose tooltip also serves as its accessible name; the caller
// sets the icon and puts it in a layout.
QToolButton *barButton(QWidget *parent, const QString &tip, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(buttonSide, buttonSide);
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// The back arrow, painted here so that it points to the start of the line in either direction
// (an icon set on a tool button is flipped by the style in right-to-left layouts).
class BackButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The wash shows on hover, focus or press, stronger while pressed (0.16 against 0.08);
        // hover repaints need the WA_Hover attribute set in the constructor.
        if (underMouse() || hasFocus() || isDown()) {
            QColor wash = AppTheme::current().appBar.foreground;
            wash.setAlphaF(isDown() ? 0.16f : 0.08f);
            p.setPen(Qt::NoPen);
            p.setBrush(wash);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
        }
        // The 20 by 20 icon sits in the button's centre; the last argument mirrors the chevron in
        // right-to-left layouts.
        const QRectF icon(QPointF(width() / 2.0 - 10, height() / 2.0 - 10), QSizeF(20, 20));
        paintAppIcon(p,
                     AppIconKind::ChevronStart,
                     icon,
                     AppTheme::current().appBar.foreground,
                     layoutDirection() == Qt::RightToLeft);
    }
};

} // namespace

PageTitleBar::PageTitleBar(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"pageTitleBar"_s);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_row = new QHBoxLayout(this);
    // With 8 above and below, a 40-high button fills the 56-high bar exactly.
    m_row->setContentsMargins(8, 8, 8, 8);
    m_row->setSpacing(4);

    m_back = new BackButton(this);
    m_back->setObjectName(u"titleBarBack"_s);
    m_back->setFixedSize(buttonSide, buttonSide);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setFocusPolicy(Qt::StrongFocus);
    m_back->setAttribute(Qt::WA_Hover);
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, &PageTitleBar::backRequested);

    m_title = new QLabel(title, this);
    m_title->setObjectName(u"titleBarTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);

    m_actions = new QWidget(this);
    m_actionRow = new QHBoxLayout(m_actions);
    m_actionRow->setContentsMargins(0, 0, 0, 0);
    m_actionRow->setSpacing(4);

    // The title stays centred on the bar: both sides are as wide as the wider of the two.
    m_lead = new QWidget(this);
    // Starts at zero width; applyLook gives it its real width.
    m_lead->setFixedWidth(0);
    m_row->addWidget(m_back);
    m_row->addWidget(m_lead);
    m_row->addWidget(m_title, 1);
    m_row->addWidget(m_actions);
    // The background is read from the theme on every paint, so update() is enough for it; fonts
    // and colours of the title need applyLook.
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, [this] {
        applyLook();
        update();
    });
    applyLook();
}

PageTitleBar::~PageTitleBar() = default;

void PageTitleBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString PageTitleBar::title() const
{
    return m_title->text();
}

void PageTitleBar::setBackVisible(bool visible, const QString &tip)
{
    // The arrow takes room at the start, so the side widths are worked out again.
    m_back->setVisible(visible);
    m_back->setToolTip(tip);
    m_back->setAccessibleName(tip);
    applyLook();
}

QToolButton *PageTitleBar::addAction(const QIcon &icon,
                                     const QString &tip,
                                     const QString &objectName)
{
    // Parented to the actions container, so each button counts in the action row that applyLook
    // measures.
    QToolButton *button = barButton(m_actions, tip, objectName);
    button->setIcon(icon);
    m_actionRow->addWidget(button);
    applyLook();
    return button;
}

void PageTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::current().appBar.background);
}

void PageTitleBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::LayoutDirectionChange) {
        applyLook();
    }
    QWidget::changeEvent(event);
}

void PageTitleBar::applyLook()
{
    const AppTheme &theme = AppTheme::current();
    QFont font = AppFont::cairo(theme.appBar.titlePx, theme.appBar.titleWeight);
    m_title->setFont(font);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, theme.appBar.title);
    m_title->setPalette(palette);
    m_title->setStyleSheet(u"QLabel { color: %1; }"_s.arg(theme.appBar.title.name(QColor::HexArgb)));
    m_back->update();

    // Equal room on both sides of the title.
    const int actions = m_actionRow->count();
    // isVisibleTo is used so the count is right before the bar itself is shown. Example: back
    // arrow shown and two actions give side = max(40, 2*40 + 4) = 84, so the actions area is at
    // least 84 wide and the lead spacer 84 - 40 = 44; no arrow and one action gives side 40 and a
    // 40-wide spacer.
    const int side = qMax(m_back->isVisibleTo(this) ? buttonSide : 0,
                          actions * buttonSide + qMax(0, actions - 1) * 4);
    m_actions->setMinimumWidth(side);
    m_lead->setFixedWidth(side - (m_back->isVisibleTo(this) ? buttonSide : 0));
}
