/*
 * Paints and drives a themed chip button whose colours come from the current theme's chip section.
 * The constructor makes choice and filter chips checkable and removable ones not. sizeHint and
 * paintEvent add up the same pieces (padding, check mark, label, secondary text, close mark), so
 * the painted pieces fill the hinted width. Pieces are laid out left to right and then mirrored
 * for right-to-left layouts. closeRect is used by both painting and mouseReleaseEvent, so the
 * click target matches the drawn close mark.
 */
#include "core/widgets/app_chip.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {
// Geometry shared by sizeHint, closeRect and paintEvent: a change here moves both the hinted width
// and the painted layout.
constexpr int chipHeight = 32;
constexpr int padH = 12;
constexpr int markSize = 16;
constexpr int markGap = 6;
} // namespace

AppChip::AppChip(const QString &label, Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setText(label);
    setObjectName(u"appChip"_s);
    // A removable chip is not checkable, so a click away from its close mark emits clicked but
    // never toggled.
    setCheckable(kind != Kind::Removable);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFont(AppFont::cairo(13, AppTheme::current().chips.labelWeight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppChip::setSecondaryLabel(const QString &text)
{
    m_secondary = text;
    updateGeometry();
    update();
}

bool AppChip::showsCheck() const
{
    return m_kind == Kind::Filter && isChecked();
}

QSize AppChip::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(text()) + 2 * padH;
    if (!m_secondary.isEmpty())
        w += 6 + QFontMetrics(AppFont::cairo(13, 400)).horizontalAdvance(m_secondary);
    // The mark adds its 16 plus the 6 gap, less the 4 it borrows from the leading padding
    // (paintEvent's x -= 4): 18 px in all.
    if (showsCheck())
        w += markSize + markGap - 4;
    if (m_kind == Kind::Removable)
        w += markSize + markGap - 4;
    return {w, chipHeight};
}

QRect AppChip::closeRect() const
{
    // A 24 px square ending 4 px before the trailing edge and centred vertically. On a 100 px chip
    // it spans x 72 to 96 and y 4 to 28, wider than the 16 px mark it surrounds; visualRect moves
    // it to the left end in right-to-left.
    const QRect logical(width() - padH + 4 - markSize - 4,
                        (height() - markSize - 8) / 2,
                        markSize + 8,
                        markSize + 8);
    return QStyle::visualRect(layoutDirection(), rect(), logical);
}

void AppChip::paintEvent(QPaintEvent *)
{
    const AppTheme::Chips &c = AppTheme::current().chips;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 8, 8);
    p.fillPath(shape, c.background);
    if (isChecked())
        p.fillPath(shape, c.selectedBackground);
    // The hover and press tint is the label colour at 5 % and 10 % alpha, so it follows the theme.
    if (isEnabled() && (m_hovered || isDown())) {
        QColor overlay = c.label;
        overlay.setAlphaF(isDown() ? 0.10f : 0.05f);
        p.fillPath(shape, overlay);
    }
    p.setPen(
        QPen(hasFocus() ? AppTheme::current().fields.focusedBorder : c.border, hasFocus() ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    QColor fg = c.label;
    if (!isEnabled())
        fg.setAlphaF(0.38f);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Lay out in logical (left-to-right) terms, then mirror each piece.
    int x = padH;
    // Hands out consecutive logical slots starting at x and returns each one mirrored, so the
    // check, label and secondary text keep their order from the leading edge.
    auto place = [&](int w) {
        const QRect logical(x, 0, w, height());
        x += w;
        return QStyle::visualRect(layoutDirection(), rect(), logical);
    };
    if (showsCheck()) {
        x -= 4;
        const QRect mark = place(markSize);
        paintAppIcon(p,
                     AppIconKind::Check,
                     QRectF(mark).adjusted(0,
                                           (height() - markSize) / 2.0,
                                           0,
                                           -(height() - markSize) / 2.0),
                     fg);
        x += markGap;
    }
    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(fg);
    p.drawText(place(fm.horizontalAdvance(text()) + 1), Qt::AlignCenter, text());
    if (!m_secondary.isEmpty()) {
        // The same 6 px gap that sizeHint adds before the secondary text.
        x += 6;
        const QFont secondary = AppFont::cairo(13, 400);
        p.setFont(secondary);
        QColor sc = c.secondaryLabel;
        // The secondary text is drawn at 80 % of the theme's own alpha for that colour.
        sc.setAlphaF(sc.alphaF() * 0.8f);
        p.setPen(sc);
        p.drawText(place(QFontMetrics(secondary).horizontalAdvance(m_secondary) + 1),
                   Qt::AlignCenter,
                   m_secondary);
    }
    if (m_kind == Kind::Removable) {
        const QRect close = closeRect();
        paintAppIcon(p,
                     AppIconKind::Close,
                     QRectF(close.center().x() - markSize / 2.0 + 0.5,
                            close.center().y() - markSize / 2.0 + 0.5,
                            markSize,
                            markSize),
                     fg,
                     rtl);
    }
}

void AppChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release that follows a press on this chip (isDown) and lands on the close
    // mark removes it. Returning before the base handler means no clicked is emitted.
    if (m_kind == Kind::Removable && event->button() == Qt::LeftButton && isDown()
        && closeRect().contains(event->position().toPoint())) {
        setDown(false);
        Q_EMIT removeRequested();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void AppChip::keyPressEvent(QKeyEvent *event)
{
    // Delete and Backspace remove a focused removable chip; other keys, Space included, reach the
    // base button.
    if (m_kind == Kind::Removable
        && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        Q_EMIT removeRequested();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void AppChip::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AppChip::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
