/*
 * Wraps a page's form for the desktop sign-in screens. DesktopAuthFrame shows the form bare in a
 * narrow window and, in a wide one, inside a shadowed card centred over a gradient.
 * DesktopAuthSplit puts the form in a scrolling pane beside AuthBrandPanel, which paints a
 * photograph with a logo, a title and a body text. Both frames rebuild everything in arrange()
 * whenever their DesktopWidthWatcher reports a change of width class. Each rebuild first hands the
 * form back to the frame with rescue(), so that deleting the old containers does not delete the
 * form with them.
 */
#include "core/widgets/desktop_auth_frame.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/theme/dark_pane.h"
#include "core/widgets/desktop_assets.h"
#include "core/widgets/desktop_clamp_layout.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/paragraph_label.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QtMath>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace AppPalette;

namespace {

QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// Moves the page's form out of a container that is about to go, keeping whether it was shown.
void rescue(QWidget *child, QWidget *newParent)
{
    if (!child || child->parentWidget() == newParent)
        return;
    // Only a widget that was hidden on purpose counts as hidden here: a widget that was never
    // shown has no explicit show or hide, so it is shown again after the move.
    const bool explicitlyHidden = child->isHidden()
                                  && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
    child->setParent(newParent);
    // setParent() hides the widget, so the visibility found above has to be put back by hand.
    child->setVisible(!explicitlyHidden);
}

// A transparent vertical scroll area around one host widget.
QScrollArea *makeScroll(QWidget *parent, QWidget *host)
{
    auto *scroll = new QScrollArea(parent);
    // The form's fields are the tab stops; the area scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The host follows the viewport's width, so the clamp layout inside it can centre the content;
    // only vertical scrolling is left.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport does not fill its background, so the frame's own painting shows through behind
    // the form.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(host);
    // setWidget() turns the host's background filling on; the frame paints its own.
    host->setAutoFillBackground(false);
    return scroll;
}

// The card of the profile-completion frame: painted, so a theme switch recolours it in place.
class AuthCard final : public QWidget
{
public:
    explicit AuthCard(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"desktopAuthCard"_s);
        // Maximum vertically: the card never grows taller than its content inside the centring
        // layout.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        m_shadow = new QGraphicsDropShadowEffect(this);
        m_shadow->setOffset(0, 12);
        m_shadow->setBlurRadius(32);
        setGraphicsEffect(m_shadow);
        // Colours the shadow once here, then again on every theme change through the connection
        // below.
        restyle();
        QObject::connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, [this] {
            restyle();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The theme is read on each paint rather than stored, so update() alone recolours the
        // card.
        const bool dark = AppColors::isDark(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(rgba(dark ? darkLine : lightLine), 1));
        p.setBrush(rgba(dark ? darkSurface : white));
        // The half-pixel inset puts the 1-pixel border on pixel centres inside the widget; the
        // corners have a radius of 24.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    }

private:
    void restyle()
    {
        // The shadow is stronger on the dark theme (0.35 opacity) than on the light one (0.08).
        m_shadow->setColor(withOpacity(darkestGreen, AppColors::isDark(this) ? 0.35 : 0.08));
        update();
    }

    QGraphicsDropShadowEffect *m_shadow = nullptr;
};

// The dark arrow of the back button, pointing towards the start of the line.
QIcon backArrowIcon(bool rightToLeft)
{
    QIcon icon;
    // One pixmap at 1x and one at 2x, so QIcon can pick the sharper one for the screen.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(20, 20) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        if (rightToLeft) {
            // Mirrors the drawing about x = 10, so the arrow points right; for example, the
            // shaft's start at (4.5, 10) is drawn at (15.5, 10).
            p.translate(20, 0);
            p.scale(-1, 1);
        }
        p.setPen(QPen(rgba(darkestGreen), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(4.5, 10), QPointF(16, 10));
        QPainterPath head;
        // The head is a chevron whose tip sits at (4, 10), where the shaft begins.
        head.moveTo(10, 4);
        head.lineTo(4, 10);
        head.lineTo(10, 16);
        p.drawPath(head);
        // The painter has to finish with the pixmap before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

// --- DesktopAuthFrame ------------------------------------------------------------------------

DesktopAuthFrame::DesktopAuthFrame(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(u"desktopAuthFrame"_s);
    // The frame owns the form from the start, before any container exists.
    if (m_child)
        m_child->setParent(this);
    m_watcher = new DesktopWidthWatcher(this, DesktopWidthWatcher::Rule::WindowOnly);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, &DesktopAuthFrame::arrange);
    connect(ThemeNotifier::instance(),
            &ThemeNotifier::themeChanged,
            this,
            qOverload<>(&QWidget::update));
    // Builds the first arrangement now; later ones come only from wideChanged.
    arrange();
}

DesktopAuthFrame::~DesktopAuthFrame() = default;

bool DesktopAuthFrame::isWide() const
{
    return m_watcher->isWide();
}

void DesktopAuthFrame::arrange()
{
    // The old scroll area owns the host, the card and, through them, the form; without this step,
    // deleting it would destroy the form.
    rescue(m_child, this);
    delete m_scroll;
    // A widget holds only one layout, so the old one has to go before a new QVBoxLayout can be set
    // on the frame.
    delete layout();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Narrow: the form fills the frame, with no card and no gradient (paintEvent paints nothing in
    // this case).
    if (!isWide()) {
        if (m_child)
            outer->addWidget(m_child);
        updateGeometry();
        update();
        return;
    }

    // No parent yet; makeScroll() below gives the host to the scroll area.
    auto *host = new QWidget;
    auto *centre = new DesktopClampLayout(host);
    centre->setMaxWidth(cardMaxWidth);
    centre->setPlacement(DesktopClampLayout::Placement::Centre);
    // Room for the card's shadow, which falls 12 below it with a blur of 32.
    centre->setContentsMargins(32, 32, 32, 48);
    auto *card = new AuthCard(host);
    auto *inside = new QVBoxLayout(card);
    // The card's inner padding of 24 on each side.
    inside->setContentsMargins(24, 24, 24, 24);
    if (m_child)
        inside->addWidget(m_child);
    centre->addWidget(card);
    m_card = card;
    m_scroll = makeScroll(this, host);
    outer->addWidget(m_scroll);
    // Adding the form to the card's layout normally makes the card its parent already, in which
    // case this returns at once; otherwise it moves the form and keeps its visibility.
    rescue(m_child, card);
    updateGeometry();
    update();
}

void DesktopAuthFrame::paintEvent(QPaintEvent *)
{
    if (!isWide())
        return;
    QPainter p(this);
    // A diagonal gradient from the top-left to the bottom-right corner: two stops on the dark
    // theme, three on the light one.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    if (AppColors::isDark(this)) {
        gradient.setColorAt(0, rgba(0xFF06251C));
        gradient.setColorAt(1, rgba(0xFF0B3D2E));
    } else {
        gradient.setColorAt(0, rgba(0xFFF7F5EF));
        gradient.setColorAt(0.5, rgba(0xFFEEF3F0));
        gradient.setColorAt(1, rgba(0xFFF7F5EF));
    }
    p.fillRect(rect(), gradient);
}

// --- AuthBrandPanel --------------------------------------------------------------------------

AuthBrandPanel::AuthBrandPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"authBrandPanel"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumWidth(360);

    // Not placed in a layout: resizeEvent sets its geometry to the picture panel, so the text sits
    // over the photograph only.
    m_content = new QWidget(this);
    // Every label inside is white on a transparent background unless it sets its own style, as the
    // product name does below.
    m_content->setStyleSheet(u"QLabel { color: #FFFFFF; background: transparent; }"_s);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(0);

    auto *brandRow = new QHBoxLayout;
    brandRow->setSpacing(14);
    auto *logo = new QLabel(m_content);
    logo->setObjectName(u"authBrandLogo"_s);
    logo->setFixedSize(48, 48);
    logo->setPixmap(DesktopAssets::roundedPicture(u"assets/images/logo.png"_s,
                                                  QSize(48, 48),
                                                  14,
                                                  devicePixelRatioF()));
    auto *name = new QLabel(DesktopAssets::productName(), m_content);
    name->setObjectName(u"authBrandName"_s);
    name->setTextFormat(Qt::PlainText);
    name->setFont(DesktopAssets::brandFont(30));
    name->setStyleSheet(u"color: %1;"_s.arg(rgba(paleGold).name()));
    brandRow->addWidget(logo);
    brandRow->addWidget(name);
    brandRow->addStretch(1);
    column->addLayout(brandRow);

    // The stretches of 3 here and 2 at the end share the free height 3:2, which places the title
    // block a little below the middle.
    column->addStretch(3);
    auto *bar = new QWidget(m_content);
    bar->setObjectName(u"authBrandBar"_s);
    bar->setFixedSize(44, 3);
    bar->setStyleSheet(u"background: %1; border-radius: 1px;"_s.arg(rgba(gold).name()));
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    m_title = new QLabel(m_content);
    m_title->setObjectName(u"authBrandTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setFont(AppFont::cairo(22, 800));
    column->addWidget(m_title);
    column->addSpacing(10);

    m_body = new ParagraphLabel({}, m_content);
    m_body->setObjectName(u"authBrandBody"_s);
    m_body->setAlignment(Qt::AlignHCenter);
    m_body->setLineHeight(1.5);
    m_body->setFont(AppFont::cairo(13, 600));
    m_body->setColor(withOpacity(white, 0.9));
    // At most 280 wide and centred; a row with stretches (not an alignment flag) keeps the
    // wrapped height of the paragraph.
    m_body->setFixedWidth(280);
    auto *bodyRow = new QHBoxLayout;
    bodyRow->addStretch(1);
    bodyRow->addWidget(m_body);
    bodyRow->addStretch(1);
    column->addLayout(bodyRow);
    column->addStretch(2);

    retranslate();
}

AuthBrandPanel::~AuthBrandPanel() = default;

void AuthBrandPanel::retranslate()
{
    const S s(DesktopAssets::isArabic(this));
    m_title->setText(s(u"authBrandTitle"));
    m_body->setText(s(u"authBrandBody"));
    // Screen readers get the same text as the paragraph shows.
    m_body->setAccessibleName(m_body->text());
}

QRect AuthBrandPanel::picturePanelRect() const
{
    // The strip below the picture is 14% of the height, kept within 48..96. Height 800 gives 112,
    // clamped to 96, so the panel is 704 high; height 300 gives 42, raised to 48, so the panel is
    // 252 high.
    const int margin = std::clamp(qRound(height() * 0.14), 48, 96);
    return QRect(0, 0, width(), std::max(0, height() - margin));
}

bool AuthBrandPanel::formIsOnTheRight() const
{
    // In the split's row the form pane comes first, so a right-to-left layout puts it on the
    // right.
    return layoutDirection() == Qt::RightToLeft;
}

void AuthBrandPanel::resizeEvent(QResizeEvent *event)
{
    m_content->setGeometry(picturePanelRect());
    QWidget::resizeEvent(event);
    // The returned image is ignored here; the call only starts the decode.
    picture(); // the decode starts now, while the rest of the page is laid out and painted
}

QImage AuthBrandPanel::picture()
{
    const QRect panel = picturePanelRect();
    if (panel.isEmpty())
        return {};
    // Device pixels, rounded up. For example, a 500×704 panel at a ratio of 1.5 asks for 750×1056.
    const QSize cover(qCeil(panel.width() * devicePixelRatioF()),
                      qCeil(panel.height() * devicePixelRatioF()));
    // The page shows at once; the photograph joins it when it is decoded, a frame or two later.
    return DesktopAssets::imageCovering(u"assets/images/auth_side.jpg"_s, cover, this, [this] {
        update();
    });
}

void AuthBrandPanel::changeEvent(QEvent *event)
{
    // A direction change moves the rounded corner and the gold edge to the other side;
    // retranslate() also runs, since the language is judged from the layout direction.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::LanguageChange) {
        retranslate();
        update();
    }
    QWidget::changeEvent(event);
}

void AuthBrandPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The strip below the picture panel keeps this plain fill.
    p.fillRect(rect(), rgba(darkestGreen));

    const QRectF panel = picturePanelRect();
    if (panel.isEmpty())
        return;
    const bool formRight = formIsOnTheRight();
    // The radius is at most 140 and never more than the panel's shorter side.
    const qreal radius = std::min<qreal>(140, std::min(panel.width(), panel.height()));

    // Square corners everywhere but the lower one on the side of the form.
    QPainterPath shape;
    if (formRight) {
        shape.moveTo(panel.topLeft());
        shape.lineTo(panel.topRight());
        shape.lineTo(panel.right(), panel.bottom() - radius);
        // Qt measures angles anticlockwise from three o'clock, so a start of 0 with a sweep of −90
        // runs from the right side down to the bottom.
        shape.arcTo(QRectF(panel.right() - 2 * radius,
                           panel.bottom() - 2 * radius,
                           2 * radius,
                           2 * radius),
                    0,
                    -90);
        shape.lineTo(panel.bottomLeft());
    } else {
        shape.moveTo(panel.topRight());
        shape.lineTo(panel.topLeft());
        shape.lineTo(panel.left(), panel.bottom() - radius);
        // A start of 180 with a sweep of +90 runs from the left side down to the bottom, mirroring
        // the branch above.
        shape.arcTo(QRectF(panel.left(), panel.bottom() - 2 * radius, 2 * radius, 2 * radius),
                    180,
                    90);
        shape.lineTo(panel.bottomRight());
    }
    shape.closeSubpath();

    p.save();
    p.setClipPath(shape);
    if (const QImage picture = this->picture(); !picture.isNull()) {
        // Cover the panel, the picture's focus slightly right of centre (0.15 on -1..1).
        const QSizeF scaled = QSizeF(picture.size())
                                  .scaled(panel.size(), Qt::KeepAspectRatioByExpanding);
        // The difference is zero or negative, so the factor 0.575 in place of 0.5 pushes the
        // picture further left. For example, a 500-wide panel and an 800-wide picture give x =
        // −172.5 instead of −150, which shows more of the picture's right side.
        const qreal x = panel.left() + (panel.width() - scaled.width()) * (1 + 0.15) / 2;
        const qreal y = panel.top() + (panel.height() - scaled.height()) / 2;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(x, y), scaled), picture);
    } else {
        // Shown while the decode is running, or when the file cannot be read.
        p.fillPath(shape, rgba(deepGreen));
    }
    // A gold tint at the top darkens towards the bottom, behind the title and body text.
    QLinearGradient shade(panel.topLeft(), panel.bottomLeft());
    shade.setColorAt(0, withOpacity(gold, 0.42));
    shade.setColorAt(0.4, withOpacity(darkestGreen, 0.15));
    shade.setColorAt(1, withOpacity(darkestGreen, 0.78));
    p.fillPath(shape, shade);
    // Ends the clip, so the gold edge below is drawn in full.
    p.restore();

    // The gold line along the edge that faces the form, following the rounded corner.
    QPainterPath edge;
    // Half of the 3-pixel pen, so the line lies wholly inside the panel; the arc's rectangle is
    // moved by the same amount to stay parallel to the shape's corner.
    const qreal inset = 1.5;
    if (formRight) {
        const qreal x = panel.right() - inset;
        edge.moveTo(x, panel.top());
        edge.lineTo(x, panel.bottom() - radius);
        edge.arcTo(QRectF(x - 2 * radius,
                          panel.bottom() - inset - 2 * radius,
                          2 * radius,
                          2 * radius),
                   0,
                   -90);
    } else {
        const qreal x = panel.left() + inset;
        edge.moveTo(x, panel.top());
        edge.lineTo(x, panel.bottom() - radius);
        edge.arcTo(QRectF(x, panel.bottom() - inset - 2 * radius, 2 * radius, 2 * radius), 180, 90);
    }
    // The flat cap ends the line flush with the panel's top edge.
    p.setPen(QPen(withOpacity(gold, 0.55), 3, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(edge);
}

// --- DesktopAuthSplit ------------------------------------------------------------------------

DesktopAuthSplit::DesktopAuthSplit(QWidget *child, int formMaxWidth, bool showBack, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_formMaxWidth(formMaxWidth)
    , m_showBack(showBack)
{
    setObjectName(u"desktopAuthSplit"_s);
    if (m_child)
        m_child->setParent(this);
    m_watcher = new DesktopWidthWatcher(this, DesktopWidthWatcher::Rule::WindowOnly);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, &DesktopAuthSplit::arrange);
    arrange();
}

DesktopAuthSplit::~DesktopAuthSplit() = default;

bool DesktopAuthSplit::isWide() const
{
    return m_watcher->isWide();
}

void DesktopAuthSplit::arrange()
{
    rescue(m_child, this);
    // The pane owns the scroll area, the host and the back button; the form was moved out just
    // above, so it survives this.
    delete m_pane;
    delete m_brand;
    delete layout();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    if (!isWide()) {
        if (m_child)
            row->addWidget(m_child);
        updateGeometry();
        update();
        return;
    }

    auto *pane = new QWidget(this);
    pane->setObjectName(u"desktopAuthFormPane"_s);
    pane->setAttribute(Qt::WA_StyledBackground);
    pane->setAutoFillBackground(true);
    DarkPane::mark(pane);
    auto *paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);

    auto *host = new QWidget;
    auto *centre = new DesktopClampLayout(host);
    centre->setMaxWidth(m_formMaxWidth);
    centre->setPlacement(DesktopClampLayout::Placement::Centre);
    // The top margin of 72 keeps the form below the back button, which spans y = 20 to 64.
    centre->setContentsMargins(32, 72, 32, 40);
    if (m_child)
        centre->addWidget(m_child);
    paneLayout->addWidget(makeScroll(pane, host));
    rescue(m_child, host);

    if (m_showBack) {
        // A child of the pane but outside its layout: placeBack() positions it, and the pane's
        // event filter keeps it placed.
        auto *back = new QToolButton(pane);
        back->setObjectName(u"authBackButton"_s);
        back->setFixedSize(44, 44);
        back->setIcon(backArrowIcon(isRightToLeft()));
        back->setIconSize(QSize(20, 20));
        back->setCursor(Qt::PointingHandCursor);
        // Takes the text from Qt's own "QShortcut" translation context, so it follows the
        // installed Qt translation.
        const QString tip = QCoreApplication::translate("QShortcut", "Back");
        back->setToolTip(tip);
        back->setAccessibleName(tip);
        back->setStyleSheet(
            u"QToolButton { background: #D4AF37; border: none; border-radius: 12px; }"
            "QToolButton:hover { background: #DDBD52; }"
            "QToolButton:pressed { background: #BF9C2F; }"_s);
        connect(back, &QToolButton::clicked, this, &DesktopAuthSplit::goBack);
        m_back = back;
        pane->installEventFilter(this);
    }

    auto *brand = new AuthBrandPanel(this);
    // The pane gets 11 parts of the width and the brand panel 9. For example, 1400 pixels give 770
    // and 630, while the brand panel never goes below 360.
    row->addWidget(pane, 11);
    row->addWidget(brand, 9);
    m_pane = pane;
    m_brand = brand;
    placeBack();
    updateGeometry();
    update();
}

void DesktopAuthSplit::placeBack()
{
    if (!m_back || !m_pane)
        return;
    // The position is given from the top-left corner; visualRect() mirrors it in right-to-left
    // layouts. For a 770-wide pane, x becomes 770 − 20 − 44 = 706.
    const QRect logical(20, 20, 44, 44);
    m_back->setGeometry(QStyle::visualRect(layoutDirection(), m_pane->rect(), logical));
    // Raised above the scroll area, a sibling that was created earlier and would otherwise cover
    // it.
    m_back->raise();
}

bool DesktopAuthSplit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pane && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeBack();
    // Never consumes the event; the pane still handles its own resize and show.
    return QWidget::eventFilter(watched, event);
}

void DesktopAuthSplit::paintEvent(QPaintEvent *)
{
    if (!isWide())
        return;
    QPainter p(this);
    // With no spacing and no margins, this fill shows only where the two children leave pixels
    // unpainted.
    p.fillRect(rect(), rgba(darkestGreen));
}

void DesktopAuthSplit::goBack()
{
    // When a back handler is set, it replaces the router pop.
    if (m_onBack) {
        m_onBack();
        return;
    }
    // Does nothing when there is no router above, or no page to go back to.
    DesktopAssets::popRoute(this);
}
