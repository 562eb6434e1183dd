/*
 * Implements SoftCard, a rounded themed card whose vertical layout holds its content and which can
 * be made tappable. When it is tappable, a left click released inside the card, or Space, Return
 * or Enter, emits tapped. A 350 ms animation repaints a ripple that grows from the press point, or
 * from the centre for keys. A factory installed when the application starts gives screen readers a
 * CardAccessible whose role and press action follow isTappable at each query. paintEvent reads the
 * hover, focus and press state that the event handlers store.
 */
#include "core/widgets/soft_card.h"

#include "core/theme/app_theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

// The layout is made with the card as its parent, so it becomes the card's own layout.
SoftCard::SoftCard(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(8);
    m_ripple.setStartValue(0.0);
    m_ripple.setEndValue(1.0);
    m_ripple.setDuration(350);
    // Each animation step schedules a repaint, and the ripple is drawn from the animation's
    // current value.
    connect(&m_ripple, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void SoftCard::setChild(QWidget *child)
{
    m_layout->addWidget(child);
}

void SoftCard::setPadding(const QMargins &padding)
{
    m_layout->setContentsMargins(padding);
}

namespace {

// A tappable card is a button to screen readers, pressed through its action; any other card is
// a plain grouping of what it holds.
class CardAccessible final : public QAccessibleWidget
{
public:
    // The constructor's role is only a starting value; role() is asked again each time, so it
    // follows later setTappable calls.
    explicit CardAccessible(SoftCard *card)
        : QAccessibleWidget(card, QAccessible::Grouping)
    {}

    QAccessible::Role role() const override
    {
        return card()->isTappable() ? QAccessible::Button : QAccessible::Grouping;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (card()->isTappable())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &name) override
    {
        // The press action acts only on an enabled, tappable card; any other action name goes to
        // the base class.
        if (name == pressAction() && card()->isTappable() && card()->isEnabled())
            Q_EMIT card()->tapped();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    SoftCard *card() const { return static_cast<SoftCard *>(widget()); }
};

// Returning null for objects that are not SoftCards leaves them to other factories and to Qt's
// defaults.
QAccessibleInterface *cardFactory(const QString &, QObject *object)
{
    if (auto *card = qobject_cast<SoftCard *>(object))
        return new CardAccessible(card);
    return nullptr;
}

void installCardFactory()
{
    QAccessible::installFactory(cardFactory);
}
// Registers installCardFactory to run when the QCoreApplication is constructed, before any card is
// asked for its interface.
Q_COREAPP_STARTUP_FUNCTION(installCardFactory)

} // namespace

// Turning tapping off also removes the hand cursor, keyboard focus and hover events, so the card
// no longer gets focus or hover repaints.
void SoftCard::setTappable(bool tappable)
{
    m_tappable = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_Hover, tappable);
}

void SoftCard::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), theme.cards.radius, theme.cards.radius);
    p.fillPath(shape, theme.cards.background);
    // A card that is not tappable paints only its filled shape: no hover overlay and no ripple.
    if (!m_tappable)
        return;
    QColor overlay = theme.fg();
    if (m_hovered || hasFocus()) {
        overlay.setAlphaF(0.04f);
        p.fillPath(shape, overlay);
    }
    const qreal progress = m_ripple.currentValue().toReal();
    if (m_ripple.state() == QAbstractAnimation::Running || m_pressed) {
        // The ripple's largest radius is the card's diagonal, so the circle covers the card from
        // any centre. For example, a 300 by 400 card gives 500.
        const qreal maxRadius = std::hypot(width(), height());
        // While held, the ripple stays at alpha 0.10 and grows with progress from at least 0.3 of
        // the diagonal. After release it is drawn at full size and fades: at progress 0.5 the
        // alpha is 0.05.
        overlay.setAlphaF(float(0.10 * (m_pressed ? 1.0 : 1.0 - progress)));
        p.setClipPath(shape);
        p.setPen(Qt::NoPen);
        p.setBrush(overlay);
        const qreal radius = maxRadius * (m_pressed ? qMax(progress, 0.3) : 1.0);
        p.drawEllipse(m_rippleCentre, radius, radius);
    }
}

void SoftCard::mousePressEvent(QMouseEvent *event)
{
    if (!m_tappable || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Only a left press on a tappable card sets the press state; other buttons go to the base
    // class.
    m_pressed = true;
    m_rippleCentre = event->position();
    m_ripple.start();
}

void SoftCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tappable || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // Restarting on release runs progress from 0 to 1 again, which now drives the fade-out.
    m_ripple.start();
    // A release outside the card still ends the press and fades the ripple, but emits nothing, so
    // dragging off the card cancels the tap.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void SoftCard::keyPressEvent(QKeyEvent *event)
{
    if (m_tappable
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Enter)) {
        // A key tap never sets m_pressed, so it shows only the fading full-size ripple from the
        // centre.
        m_rippleCentre = QRectF(rect()).center();
        m_ripple.start();
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SoftCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void SoftCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}
