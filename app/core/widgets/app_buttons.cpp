/*
 * An application-wide filter makes Enter click the focused push or tool button, and PaintedButton
 * gives its subclasses hover, Enter, a busy spinner and one shared layout for icon and label.
 * setBusy disables the button and later restores the enabled state remembered before it, which
 * changeEvent keeps up to date only while the button is not busy. GoldButton, OutlineBtn and
 * DialogSaveButton each paint their own shape and colours and then call paintContent; GoldButton
 * also switches to gold whenever an ancestor is the dark sign-in pane.
 */
#include "core/widgets/app_buttons.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/theme/dark_pane.h"
#include "core/widgets/app_spinner.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimerEvent>
#include <QToolButton>

namespace {

class EnterPressesButtons final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every other event passes untouched.
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only the keypad modifier is allowed, because the keypad's Enter key carries it.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Check boxes and radio buttons keep Space; painted buttons take Enter themselves.
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // PaintedButton is neither a push nor a tool button, so this filter skips it and its own
        // keyPressEvent handles Enter.
        if (!button || !(qobject_cast<QToolButton *>(button) || qobject_cast<QPushButton *>(button))
            || !button->hasFocus() || !button->isEnabled())
            return false;
        // Shows the pressed state briefly, then clicks; returning true stops the key from also
        // reaching the button.
        button->animateClick();
        return true;
    }
};

} // namespace

void pressButtonsWithEnter(QObject *owner)
{
    // The filter is a child of owner and so lives exactly as long as owner; an application object
    // must already exist.
    QCoreApplication::instance()->installEventFilter(new EnterPressesButtons(owner));
}

using namespace AppPalette;

namespace {
// About 60 frames a second.
constexpr int spinnerFrameMs = 16;
} // namespace

PaintedButton::PaintedButton(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // The spinner's angle is taken from this clock's elapsed time, not from a count of frames.
    m_clock.start();
}

void PaintedButton::setBusy(bool busy)
{
    // Ignoring repeats keeps a second setBusy(true) from recording the already disabled state as
    // the state to restore.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        m_enabledBeforeBusy = isEnabled();
        setEnabled(false);
        // Each tick only repaints; the spinner's position comes from m_clock.
        m_spinTimer.start(spinnerFrameMs, this);
    } else {
        m_spinTimer.stop();
        setEnabled(m_enabledBeforeBusy);
    }
    update();
}

void PaintedButton::setIconKind(std::optional<AppIconKind> kind)
{
    m_iconKind = kind;
    // An icon changes the size hint, not just the picture.
    updateGeometry();
    update();
}

void PaintedButton::timerEvent(QTimerEvent *event)
{
    // Timers other than the spinner's go to the base class.
    if (event->timerId() == m_spinTimer.timerId())
        update();
    else
        QAbstractButton::timerEvent(event);
}

void PaintedButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PaintedButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PaintedButton::changeEvent(QEvent *event)
{
    // Only changes made while not busy are remembered, so setBusy's own setEnabled(false) is never
    // taken as the state to restore.
    if (event->type() == QEvent::EnabledChange && !m_busy)
        m_enabledBeforeBusy = isEnabled();
    QAbstractButton::changeEvent(event);
}

void PaintedButton::paintContent(QPainter &p,
                                 const QRectF &rect,
                                 const QColor &color,
                                 const QFont &font,
                                 int iconSize,
                                 int spinnerSize,
                                 bool showIconSlot)
{
    const QFontMetricsF fm(font);
    const qreal textWidth = fm.horizontalAdvance(text());
    // A busy button always shows the spinner in the icon slot, even where the caller asks for no
    // icon.
    const bool hasIcon = m_busy || (showIconSlot && (m_iconKind || !icon().isNull()));
    const int slot = m_busy ? spinnerSize : iconSize;
    const qreal gap = hasIcon && !text().isEmpty() ? 8 : 0;
    // With a 200-wide rect, a 16 icon, an 8 gap and 100 of text, total is 124 and starts 62 left
    // of centre; if the content is wider than the rect, total is capped and the label is elided.
    const qreal total = qMin(rect.width(), (hasIcon ? slot : 0) + gap + textWidth);
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    qreal x = rect.center().x() - total / 2;
    QRectF iconRect;
    QRectF textRect;
    if (hasIcon) {
        // Right to left the icon moves to the right end of the run and the text to its left.
        iconRect = QRectF(rtl ? x + total - slot : x, rect.center().y() - slot / 2.0, slot, slot);
        textRect = QRectF(rtl ? x : x + slot + gap, rect.top(), total - slot - gap, rect.height());
    } else {
        textRect = QRectF(x, rect.top(), total, rect.height());
    }

    if (m_busy) {
        paintSpinner(p, iconRect, color, 2, m_clock.elapsed());
    } else if (hasIcon) {
        if (m_iconKind)
            paintAppIcon(p, *m_iconKind, iconRect, color, rtl);
        else
            icon().paint(&p, iconRect.toAlignedRect());
    }
    p.setFont(font);
    p.setPen(color);
    // The 2 spare pixels keep a label that exactly fits from being elided through rounding.
    p.drawText(textRect,
               Qt::AlignCenter | Qt::TextSingleLine,
               fm.elidedText(text(), Qt::ElideRight, textRect.width() + 2));
}

// ---------------------------------------------------------------------------------------------

GoldButton::GoldButton(const QString &label, QWidget *parent)
    : PaintedButton(label, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(AppFont::cairo(15, 700));
    // A theme change can move the pane's property, so the colours are chosen again.
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, &GoldButton::followPane);
}

void GoldButton::followPane()
{
    const bool onPane = DarkPane::contains(this);
    // Repaints only when the answer changes.
    if (onPane == m_onDarkPane)
        return;
    m_onDarkPane = onPane;
    update();
}

bool GoldButton::event(QEvent *event)
{
    // Whether the button is on the pane depends on its ancestors, which are settled when it is
    // shown or moved to a new parent.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        followPane();
    return PaintedButton::event(event);
}

QSize GoldButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The label's width plus 74 of padding; the height is fixed at 48.
    return {fm.horizontalAdvance(text()) + 48 + 26, 48};
}

QSize GoldButton::minimumSizeHint() const
{
    return {96, 48};
}

void PaintedButton::keyPressEvent(QKeyEvent *event)
{
    // Only Enter with no modifier at all clicks here; anything else goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()
        && event->modifiers() == Qt::NoModifier) {
        animateClick();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void GoldButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, 12, 12);
    const bool active = isEnabled();
    // The dark sign-in pane's primary is gold in both app themes.
    const QColor primary = m_onDarkPane ? QColor::fromRgba(gold) : theme.scheme.primary;
    const QColor onPrimary = m_onDarkPane ? QColor::fromRgba(darkestGreen) : theme.scheme.onPrimary;
    // A disabled button is filled pale gold whatever the pane or theme.
    p.fillPath(shape, active ? primary : QColor::fromRgba(paleGold));
    // A white veil of 16% while pressed and 8% on hover.
    if (active && (isDown() || isHovered()))
        p.fillPath(shape, withOpacity(white, isDown() ? 0.16 : 0.08));
    // The focus ring in the label's colour, which stands out on the gold and on the green alike.
    if (hasFocus() && active) {
        p.setPen(QPen(onPrimary, 2));
        p.setBrush(Qt::NoBrush);
        // Inset 3 with radius 9 so that the ring follows the 12 radius of the outer corner.
        p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 9, 9);
    }
    // On the light theme's deep green the label takes the scheme's text-on-primary (white); on
    // the dark theme's gold that is the darkest green.
    const QColor label = active ? onPrimary : QColor::fromRgba(darkestGreen);
    // 16 of side padding, a 16 icon and an 18 spinner.
    paintContent(p, r.adjusted(16, 0, -16, 0), label, font(), 16, 18, true);
}

// ---------------------------------------------------------------------------------------------

OutlineBtn::OutlineBtn(const QString &label, std::optional<AppIconKind> icon, QWidget *parent)
    : PaintedButton(label, parent)
{
    setIconKind(icon);
    setFont(AppFont::cairo(14, 600));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize OutlineBtn::sizeHint() const
{
    const QFontMetrics fm(font());
    const int icon = iconKind() || !this->icon().isNull() ? 14 + 8 : 0;
    return {qMax(44, fm.horizontalAdvance(text()) + icon + 36), 44};
}

QSize OutlineBtn::minimumSizeHint() const
{
    return {44, 44};
}

void OutlineBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half the 1.5 outline, so the stroke stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QColor color = QColor::fromRgba(darkGold);
    // The disabled outline and label are the same dark gold at 45%.
    if (!isEnabled())
        color.setAlphaF(0.45f);
    if (isEnabled() && (isDown() || isHovered())) {
        QPainterPath shape;
        shape.addRoundedRect(r, 12, 12);
        p.fillPath(shape, withOpacity(darkGold, isDown() ? 0.14 : 0.07));
    }
    p.setPen(
        QPen(hasFocus() ? AppTheme::current().fields.focusedBorder : color, hasFocus() ? 2 : 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 12, 12);
    paintContent(p, r.adjusted(14, 0, -14, 0), color, font(), 14, 16, true);
}

// ---------------------------------------------------------------------------------------------

DialogSaveButton::DialogSaveButton(const QString &label,
                                   std::optional<QColor> color,
                                   QWidget *parent)
    : PaintedButton(label, parent)
    , m_color(color)
{
    // A button given its own colour gets the heavier 800 weight.
    setFont(AppFont::cairo(14, color ? 800 : 600));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize DialogSaveButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {qMax(64, fm.horizontalAdvance(text()) + 28), 40};
}

QSize DialogSaveButton::minimumSizeHint() const
{
    return {48, 40};
}

void DialogSaveButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Without a colour of its own the button uses the theme's primary.
    QColor color = m_color.value_or(theme.scheme.primary);
    // Focus is shown as the same faint fill as hover, with no ring.
    if (isEnabled() && (isDown() || isHovered() || hasFocus())) {
        QPainterPath shape;
        // Half the height as radius gives a pill shape.
        shape.addRoundedRect(r, r.height() / 2, r.height() / 2);
        QColor overlay = color;
        overlay.setAlphaF(isDown() ? 0.14f : 0.08f);
        p.fillPath(shape, overlay);
    }
    if (isBusy()) {
        // While busy only a 22 spinner is drawn in the centre, with no label.
        const QColor spin = m_color.value_or(QColor::fromRgba(darkGold));
        paintSpinner(p,
                     QRectF(r.center().x() - 11, r.center().y() - 11, 22, 22),
                     spin,
                     2,
                     animationTime());
        return;
    }
    if (!isEnabled())
        color.setAlphaF(0.38f);
    // No icon slot: only the spinner or the label is ever drawn on this button.
    paintContent(p, r.adjusted(12, 0, -12, 0), color, font(), 18, 22, false);
}
