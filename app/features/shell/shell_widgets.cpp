/*
 * Paints the shell's shared parts: the navigation glyphs and fonts in ShellPaint, the side bar's
 * navigation and action tiles, the powered-by badge and the top bar's profile chip with its menu.
 * Each tile keeps a fill colour that animateFill moves towards a target chosen from selection and
 * hover, and every animation step writes the colour back and repaints. Boxes are given in
 * left-to-right terms and passed through QStyle::visualRect, so they mirror in right-to-left
 * layouts. The profile chip builds a new menu on every click; the menu deletes itself when closed
 * and calls the chip's stored callbacks.
 */
#include "features/shell/shell_widgets_p.h"

#include "core/l10n/app_strings.h"
#include "core/network/external_link.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/desktop_assets.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/patient_avatar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QUrl>
#include <QVariantMap>
#include <QWidgetAction>

using namespace Qt::StringLiterals;
using namespace AppPalette;

namespace {

QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

constexpr QRgb paleGlyph = 0xFFCBD8D2;
constexpr QRgb dangerText = 0xFFFFB4B4;
constexpr int tileRadius = 14;

// Moves `fill` towards `target` over `ms`: it returns at once when already there and idle;
// otherwise it stops any running step and either jumps (no animation wanted, effects off, or no
// valid fill yet) or animates from the current colour, so a hover that ends halfway reverses from
// where it is. The caller's valueChanged handler writes each step back into `fill`.
void animateFill(QVariantAnimation &animation,
                 QColor &fill,
                 const QColor &target,
                 int ms,
                 bool animated,
                 QWidget *widget)
{
    // Skipped only while idle: a running animation heading to another colour must still be stopped
    // and sent to `target`.
    if (fill == target && animation.state() != QAbstractAnimation::Running)
        return;
    animation.stop();
    // An invalid fill has no colour to start from, so it takes the target directly.
    if (!animated || !ShellPaint::animationsEnabled() || !fill.isValid()) {
        fill = target;
        widget->update();
        return;
    }
    animation.setDuration(ms);
    animation.setEasingCurve(QEasingCurve::OutCubic);
    animation.setStartValue(fill);
    animation.setEndValue(target);
    animation.start();
}

} // namespace

// --- painting --------------------------------------------------------------------------------

namespace ShellPaint {

// The pixel size is rounded, so 13.6 becomes 14; the weight is the numeric one, for example 800
// for selected labels.
QFont cairo(qreal pixelSize, int weight)
{
    QFont font(u"Cairo"_s);
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(QFont::Weight(weight));
    return font;
}

bool animationsEnabled()
{
    // Follows the application's general UI effects switch; when it is off, the tiles and dock tabs
    // jump straight to their end state.
    return QApplication::isEffectEnabled(Qt::UI_General);
}

void fontGlyph(QPainter &p, Glyph glyph, QPointF centre, qreal size, const QColor &color)
{
    // The box reaches `size` out from the centre on each side: size 18 at (30, 23) gives a 36
    // square from (12, 5).
    const QRectF box(centre.x() - size, centre.y() - size, 2 * size, 2 * size);
    paintGlyph(p, glyph, box, size, color);
}

void navGlyph(QPainter &p, const NavItem &item, QPointF centre, const QColor &color)
{
    // Tried in this order: a font glyph at 18, an SVG at 20 by 20 tinted to the colour, a toolkit
    // icon at 22; an item with none of them draws nothing.
    if (item.fontGlyph) {
        fontGlyph(p, *item.fontGlyph, centre, 18, color);
    } else if (item.svgAsset) {
        // The device's pixel ratio keeps the SVG sharp on high-density screens; with no device it
        // is 1.
        const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const QPixmap picture = DesktopAssets::tintedSvg(*item.svgAsset,
                                                         QSize(20, 20),
                                                         color,
                                                         ratio);
        if (!picture.isNull()) {
            // Offset by half of 20 so the picture centres on `centre`.
            p.drawPixmap(QPointF(centre.x() - 10, centre.y() - 10), picture);
        } else {
            // A picture missing from the assets must not leave a blank tile: the toolkit's own
            // icon of the same meaning stands in.
            const Glyph standIn = item.path == u"/home"           ? Glyph{0xE88A}  // home
                                  : item.path == u"/appointments" ? Glyph{0xE878}  // event
                                                                  : Glyph{0xE850}; // wallet
            fontGlyph(p, standIn, centre, 22, color);
        }
    } else if (item.toolkitIcon) {
        fontGlyph(p, *item.toolkitIcon, centre, 22, color);
    }
}

} // namespace ShellPaint

QString shellVersionLine(bool isAr, const QString &appVersion)
{
    // The "version" text of S(isAr), a space, then appVersion unchanged; an empty version leaves a
    // trailing space.
    return S(isAr)(u"version") + u' ' + appVersion;
}

// --- SidebarNavTile --------------------------------------------------------------------------

SidebarNavTile::SidebarNavTile(NavItem item, bool animated, QWidget *parent)
    : QAbstractButton(parent)
    , m_item(std::move(item))
    , m_animated(animated)
{
    // Named by path, for example "navTile:/settings".
    setObjectName(u"navTile:"_s + m_item.path.toString());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The fill starts at its target with no animation.
    m_fill = targetFill();
    connect(&m_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fill = v.value<QColor>();
        update();
    });
}

QSize SidebarNavTile::sizeHint() const
{
    return {200, 46};
}

QColor SidebarNavTile::targetFill() const
{
    if (m_selected)
        return rgba(gold);
    // Selection wins over hover: gold; hovered: white at 8% opacity; otherwise transparent white,
    // so blending towards white or gold stays light.
    return m_hovered ? withOpacity(white, 0.08) : QColor(255, 255, 255, 0);
}

void SidebarNavTile::moveFill()
{
    // 220 ms, unless the tile was built with `animated` false, in which case it jumps.
    animateFill(m_fillAnimation, m_fill, targetFill(), 220, m_animated, this);
}

void SidebarNavTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Screen readers hear "current" only on the selected tile.
    setAccessibleDescription(selected ? u"current"_s : QString());
    moveFill();
    update();
}

void SidebarNavTile::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    moveFill();
    QAbstractButton::enterEvent(event);
}

void SidebarNavTile::leaveEvent(QEvent *event)
{
    m_hovered = false;
    moveFill();
    QAbstractButton::leaveEvent(event);
}

void SidebarNavTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (m_selected) {
        // A soft gold glow under the selected tile.
        for (int i = 3; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(gold, 0.07 * (4 - i)));
            p.drawRoundedRect(box.adjusted(-i + 1, -i + 3, i - 1, i),
                              tileRadius + i,
                              tileRadius + i);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(box, tileRadius, tileRadius);
    // A focused tile gets a thin pale-gold ring, but the selected one does not.
    if (hasFocus() && !m_selected) {
        p.setPen(QPen(withOpacity(paleGold, 0.5), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), tileRadius, tileRadius);
    }

    const QColor glyphColor = m_selected ? rgba(darkestGreen) : rgba(paleGlyph);
    const QColor labelColor = m_selected ? rgba(darkestGreen) : rgba(paleGold);
    const Qt::LayoutDirection dir = layoutDirection();
    // The glyph's 22-wide slot starts 14 from the leading edge; visualRect moves it to the right
    // side in right-to-left layouts.
    const QRect glyphBox = QStyle::visualRect(dir, rect(), QRect(14, 0, 22, height()));
    ShellPaint::navGlyph(p, m_item, QRectF(glyphBox).center(), glyphColor);

    // The text starts at 48 (14 + 22 + 12) and keeps 14 at the trailing end, 20 when selected to
    // leave room for the 6-wide dot, plus 4: a selected 200-wide tile gets 200 − 48 − 20 − 4 = 128
    // for its label.
    const int dotSpace = m_selected ? 6 + 14 : 14;
    const QRect textLogical(14 + 22 + 12,
                            0,
                            std::max(0, width() - (14 + 22 + 12) - dotSpace - 4),
                            height());
    const QRect textBox = QStyle::visualRect(dir, rect(), textLogical);
    const QFont font = ShellPaint::cairo(14, m_selected ? 800 : 600);
    p.setFont(font);
    p.setPen(labelColor);
    p.drawText(textBox,
               Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));

    if (m_selected) {
        // The 6-round dot sits 14 from the trailing edge, centred vertically.
        const QRect dot = QStyle::visualRect(dir,
                                             rect(),
                                             QRect(width() - 14 - 6, height() / 2 - 3, 6, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(rgba(darkestGreen));
        p.drawEllipse(dot);
    }
}

// --- SidebarActionTile -----------------------------------------------------------------------

SidebarActionTile::SidebarActionTile(Glyph glyph, bool danger, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_danger(danger)
    , m_fill(255, 255, 255, 0)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fill = v.value<QColor>();
        update();
    });
}

QSize SidebarActionTile::sizeHint() const
{
    return {200, 44};
}

void SidebarActionTile::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    // Hover fades in white at 7% over 160 ms; only the effects switch makes it jump.
    animateFill(m_fillAnimation, m_fill, withOpacity(white, 0.07), 160, true, this);
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarActionTile::leaveEvent(QEvent *event)
{
    m_hovered = false;
    animateFill(m_fillAnimation, m_fill, QColor(255, 255, 255, 0), 160, true, this);
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarActionTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(box, tileRadius, tileRadius);
    if (hasFocus()) {
        p.setPen(QPen(withOpacity(paleGold, 0.5), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), tileRadius, tileRadius);
    }
    // The danger tile keeps its colour on hover; the others turn pale gold while hovered.
    const QColor color = m_danger ? rgba(dangerText) : m_hovered ? rgba(paleGold) : rgba(paleGlyph);
    const Qt::LayoutDirection dir = layoutDirection();
    const QRect glyphBox = QStyle::visualRect(dir, rect(), QRect(14, 0, 22, height()));
    ShellPaint::fontGlyph(p, m_glyph, QRectF(glyphBox).center(), 16, color);
    // The text starts at 48, as on the navigation tiles, and ends 14 from the trailing edge.
    const QRect textBox = QStyle::visualRect(dir,
                                             rect(),
                                             QRect(14 + 22 + 12, 0, width() - 48 - 14, height()));
    const QFont font = ShellPaint::cairo(14, 600);
    p.setFont(font);
    p.setPen(color);
    p.drawText(textBox,
               Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
}

// --- PoweredByBrenvik ------------------------------------------------------------------------

PoweredByBrenvik::PoweredByBrenvik(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(u"poweredByBadge"_s);
    setText(u"Brenvik"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &PoweredByBrenvik::launch);
}

// The badge's address, made once on first use.
const QUrl &PoweredByBrenvik::uri()
{
    static const QUrl address(u"https://brenvik.com"_s);
    return address;
}

void PoweredByBrenvik::setPrefix(const QString &poweredBy)
{
    m_prefix = poweredBy;
    // The accessible name is the prefix, a space and the button's text.
    setAccessibleName(poweredBy + u' ' + text());
    // The width follows the prefix, so the layout is told to ask for the size hint again.
    updateGeometry();
    update();
}

QSize PoweredByBrenvik::sizeHint() const
{
    const QFontMetrics prefix(ShellPaint::cairo(10, 400));
    const QFontMetrics name(ShellPaint::cairo(10, 800));
    // The width is the prefix with its space in regular 10 plus the name in extra-bold 10, with 8
    // to spare; the height is the taller of the two fonts plus 4.
    return {prefix.horizontalAdvance(m_prefix + u' ') + name.horizontalAdvance(text()) + 8,
            std::max(prefix.height(), name.height()) + 4};
}

void PoweredByBrenvik::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFont prefixFont = ShellPaint::cairo(10, 400);
    QFont nameFont = ShellPaint::cairo(10, 800);
    nameFont.setUnderline(true);
    const QString prefix = m_prefix + u' ';
    const int prefixWidth = QFontMetrics(prefixFont).horizontalAdvance(prefix);
    const int nameWidth = QFontMetrics(nameFont).horizontalAdvance(text());
    // The prefix and the name are centred as one run; `start` is where that run begins in logical
    // terms.
    const int start = (width() - prefixWidth - nameWidth) / 2;
    // The two pieces read in the direction of the prefix's own script: an English "Powered by"
    // keeps the maker's name after it also in the Arabic layout.
    const Qt::LayoutDirection dir = m_prefix.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const QRect prefixBox = QStyle::visualRect(dir, rect(), QRect(start, 0, prefixWidth, height()));
    const QRect nameBox = QStyle::visualRect(dir,
                                             rect(),
                                             QRect(start + prefixWidth, 0, nameWidth, height()));
    // The painter takes the same direction, so each piece's text is laid out the same way as its
    // box.
    p.setLayoutDirection(dir);
    p.setFont(prefixFont);
    p.setPen(withOpacity(paleGold, 0.55));
    p.drawText(prefixBox, Qt::AlignCenter | Qt::TextSingleLine, prefix);
    p.setFont(nameFont);
    p.setPen(withOpacity(paleGold, 0.9));
    p.drawText(nameBox, Qt::AlignCenter | Qt::TextSingleLine, text());
}

void PoweredByBrenvik::launch()
{
    openExternalLink(uri().toString(), this);
}

// --- TopBarProfileMenu -----------------------------------------------------------------------

TopBarProfileMenu::TopBarProfileMenu(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(u"profileMenuChip"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(ShellPaint::cairo(13, 700));
    // The avatar takes no mouse events, so clicks on it reach the chip and open the menu.
    m_avatar = new PatientAvatar(QString(), 34, this);
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
    // Starts with no user, no clinic and true as the language flag until setUser is called.
    setUser(std::nullopt, {}, true);
}

void TopBarProfileMenu::setUser(const std::optional<QString> &name,
                                const QString &clinicName,
                                bool isAr)
{
    // Without a name the fixed text "D" is shown and given to the avatar; the clinic name is
    // trimmed, so one made only of spaces hides the menu's clinic line.
    m_name = name ? *name : u"D"_s;
    m_clinic = clinicName.trimmed();
    m_isAr = isAr;
    m_avatar->setName(m_name);
    const QString tip = S(isAr)(u"profile");
    setToolTip(tip);
    setAccessibleName(tip);
    setAccessibleDescription(m_name);
    // The chip's width follows the name, so the layout is told to ask for the size hint again.
    updateGeometry();
    update();
}

QSize TopBarProfileMenu::sizeHint() const
{
    const int nameWidth = std::min(120, fontMetrics().horizontalAdvance(m_name));
    // The avatar 34 with 6 before and 8 after it, the name capped at 120, then 6, the 18-wide
    // arrow and 10 at the end: a 90-wide name gives 6 + 34 + 8 + 90 + 6 + 18 + 10 = 172 by 44.
    return {6 + 34 + 8 + nameWidth + 6 + 18 + 10, 44};
}

void TopBarProfileMenu::paintEvent(QPaintEvent *)
{
    const bool dark = AppColors::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(rgba(dark ? darkLine : lightLine), 1));
    QColor fill = rgba(dark ? darkField : white);
    if (underMouse() || isDown())
        fill = dark ? fill.lighter(125) : rgba(sand);
    p.setBrush(fill);
    // A corner radius of half the height makes both ends fully round.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);

    const Qt::LayoutDirection dir = layoutDirection();
    // The avatar child is placed on every paint, 5 from the leading edge and centred vertically,
    // mirrored with the direction.
    m_avatar->setGeometry(QStyle::visualRect(dir, rect(), QRect(5, (height() - 34) / 2, 34, 34)));
    const int nameX = 5 + 34 + 8;
    const QRect arrowLogical(width() - 10 - 18, 0, 18, height());
    // The name runs from 47 to 4 before the arrow, 0 wide when the chip is too narrow; elision is
    // capped at 120, as in the size hint.
    const QRect nameBox = QStyle::visualRect(dir,
                                             rect(),
                                             QRect(nameX,
                                                   0,
                                                   std::max(0, arrowLogical.left() - 4 - nameX),
                                                   height()));
    p.setPen(AppColors::fg(this));
    p.setFont(font());
    p.drawText(nameBox,
               Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
               fontMetrics().elidedText(m_name, Qt::ElideRight, std::min(120, nameBox.width())));
    ShellPaint::fontGlyph(p,
                          ShellNavigation::arrowDownIcon,
                          QRectF(QStyle::visualRect(dir, rect(), arrowLogical)).center(),
                          18,
                          AppColors::fgMuted(this));
}

QMenu *TopBarProfileMenu::openMenu()
{
    const S s(m_isAr);
    auto *menu = new AppMenu(this);
    menu->setObjectName(u"profileMenu"_s);
    // Each click makes a new menu; WA_DeleteOnClose frees it once closed, and the caller also gets
    // it back.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(240);

    // The header: who is signed in, and where. It cannot be chosen.
    auto *header = new QWidget(menu);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 10, 14, 10);
    headerRow->setSpacing(10);
    headerRow->addWidget(new PatientAvatar(m_name, 36, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = new QLabel(m_name, header);
    name->setTextFormat(Qt::PlainText);
    name->setFont(ShellPaint::cairo(14, 800));
    name->setStyleSheet(u"color: %1;"_s.arg(AppColors::fg(this).name()));
    texts->addWidget(name);
    if (!m_clinic.isEmpty()) {
        auto *clinic = new QLabel(m_clinic, header);
        clinic->setObjectName(u"profileMenuClinic"_s);
        clinic->setTextFormat(Qt::PlainText);
        clinic->setFont(ShellPaint::cairo(12, 700));
        clinic->setStyleSheet(u"color: #8B6914;"_s);
        texts->addWidget(clinic);
    }
    headerRow->addLayout(texts, 1);
    auto *headerAction = new QWidgetAction(menu);
    headerAction->setDefaultWidget(header);
    headerAction->setEnabled(false);
    menu->addAction(headerAction);
    menu->addSeparator();

    // Plain menu entries: screen readers see them, the arrow keys move between them and Enter
    // takes the highlighted one.
    auto addRow = [menu](Glyph glyph,
                         QColor glyphColor,
                         const QString &label,
                         const QString &objectName,
                         const std::function<void()> *callback) {
        QAction *action = menu->addAction(glyphIcon(glyph, glyphColor, 18, {.pixelSize = 15}),
                                          label);
        action->setObjectName(objectName);
        action->setFont(ShellPaint::cairo(14, 700));
        // The callbacks belong to the chip, which outlives its menu.
        QObject::connect(action, &QAction::triggered, menu, [callback] {
            if (*callback)
                (*callback)();
        });
        return action;
    };
    addRow(ShellNavigation::profileGlyph,
           rgba(gold),
           s(u"profile"),
           u"profileMenuProfile"_s,
           &m_onProfile);
    // The logout row is added with a red glyph and then passed to markDestructive.
    AppMenu::markDestructive(addRow(ShellNavigation::logoutGlyph,
                                    rgba(red),
                                    s(u"logout"),
                                    u"profileMenuLogout"_s,
                                    &m_onLogout));

    // 48 below the chip's top, aligned with its end edge.
    popupAtButton(menu, this, MenuEdge::End, 48 - height());
    return menu;
}
