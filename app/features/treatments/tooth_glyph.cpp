/*
 * Paints one tooth picture turned inside its box and turns presses, releases and keys into tap
 * calls. setOptions() works out whether the picture must change and only marks it due.
 * paintEvent() then reads it through ToothPixels and keeps a downscaled copy, making it again only
 * when the size has moved noticeably. place() sets the widget's geometry to the bounding rect of
 * the turned box and masks it to that box; outline() and contains() use the same transform for hit
 * tests. An accessibility factory, installed once, presents a tappable tooth as a checkable button
 * and any other tooth as a graphic.
 */
#include "features/treatments/tooth_glyph.h"

#include "core/theme/app_palette.h"
#include "features/treatments/tooth_pixels.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A tappable tooth is a checkable button; a read-only one is a picture.
class ToothGlyphAccessible final : public QAccessibleWidget
{
public:
    explicit ToothGlyphAccessible(ToothGlyph *glyph)
        : QAccessibleWidget(glyph, QAccessible::Graphic)
    {}

    QAccessible::Role role() const override
    {
        // Role, checkable flag and actions follow the tappable state on each query, so they change
        // as soon as the options change.
        return glyph()->isTappable() ? QAccessible::Button : QAccessible::Graphic;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = glyph()->isTappable();
        s.checked = glyph()->isSelected();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? ToothGlyph::accessibleNameFor(glyph()->number())
                                      : QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return glyph()->isTappable() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        // A press action is honoured only while the tooth is tappable, matching what actionNames
        // offered.
        if (name == pressAction() && glyph()->isTappable())
            glyph()->tap();
    }

private:
    ToothGlyph *glyph() const { return static_cast<ToothGlyph *>(widget()); }
};

QAccessibleInterface *glyphAccessibleFactory(const QString &className, QObject *object)
{
    // Matches by class name and only for widgets, so other objects fall through to the other
    // factories (nullptr).
    if (className == u"ToothGlyph"_s && object && object->isWidgetType())
        return new ToothGlyphAccessible(static_cast<ToothGlyph *>(object));
    return nullptr;
}

void installAccessibleFactory()
{
    // A function-local static runs the lambda only on the first call, so every glyph can call this
    // without installing the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(glyphAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Maps box coordinates (origin at the box's centre, turned by angle) to coordinates whose origin
// is `origin`. QPointF() gives the parent's coordinates and pos() gives the widget's own.
QTransform boxTransform(const QRectF &box, qreal angle, const QPointF &origin)
{
    QTransform t;
    t.translate(box.center().x() - origin.x(), box.center().y() - origin.y());
    t.rotateRadians(angle);
    return t;
}

} // namespace

ToothGlyph::ToothGlyph(const ToothGlyphOptions &options, QWidget *parent)
    : QWidget(parent)
{
    installAccessibleFactory();
    setOptions(options);
}

QString ToothGlyph::accessibleNameFor(int number)
{
    // The accessible name is a fixed word followed by the tooth number.
    return u"سن "_s + QString::number(number);
}

void ToothGlyph::setOptions(const ToothGlyphOptions &options)
{
    // The last term covers the first call, when there is no picture yet and none is due. It is
    // also false after a refresh that has not been painted yet, so repeated option steps do not
    // re-arm it.
    const bool pictureChanged = options.number != m_options.number || options.view != m_options.view
                                || options.selected != m_options.selected
                                || options.flipped != m_options.flipped
                                || options.color != m_options.color
                                || options.selectColor != m_options.selectColor
                                || (m_picture.isNull() && !m_pictureDue);
    const bool stateChanged = options.selected != m_options.selected;
    m_options = options;
    setAccessibleName(accessibleNameFor(m_options.number));
    setFocusPolicy(isTappable() ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(isTappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (pictureChanged)
        refreshPicture();
    // Only a change of `selected` is announced, and only while an assistive client is active.
    if (stateChanged && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// A chart takes its options in steps (made plain, then coloured): the picture is read when it
// is painted, not for every step before.
void ToothGlyph::refreshPicture()
{
    // Dropping the scaled copy forces paintEvent to rescale from the new picture instead of
    // reusing the old one.
    m_picture = QImage();
    m_scaled = QImage();
    m_pictureDue = true;
    update();
}

std::optional<ToothPixels::Wanted> ToothGlyph::wantedPicture() const
{
    if (!m_pictureDue)
        return std::nullopt;
    return ToothPixels::Wanted{.assetName = ToothCatalog::assetPath(m_options.number,
                                                                    m_options.view),
                               .tint = ToothPixels::modulateColor(m_options.selected,
                                                                  m_options.color,
                                                                  m_options.selectColor),
                               .flipped = m_options.flipped};
}

// Clears the due flag before reading so a second paint does not read again. It keeps the request
// in m_read, which later rescales use.
void ToothGlyph::readPicture()
{
    const std::optional<ToothPixels::Wanted> wanted = wantedPicture();
    if (!wanted)
        return;
    m_pictureDue = false;
    m_picture = ToothPixels::cached(wanted->assetName, wanted->tint, wanted->flipped);
    m_read = *wanted;
}

void ToothGlyph::place(const QRectF &box, qreal angle)
{
    // Returns early when nothing changed, so repeated layouts do not reset the geometry and mask
    // or repaint.
    if (box == m_box && angle == m_angle)
        return;
    m_box = box;
    m_angle = angle;
    // The widget covers the bounding rect of the turned box, in the parent's coordinates. Example:
    // a 40×40 box at a quarter-pi turn needs about a 57×57 area.
    const QRect covered = outline().boundingRect().toAlignedRect();
    setGeometry(covered);
    const QTransform t = boxTransform(m_box, m_angle, covered.topLeft());
    const QSizeF s = m_box.size();
    // The mask is the turned box in the widget's own coordinates, so the corners of the bounding
    // rect outside the box neither paint nor take the mouse.
    setMask(
        QRegion(t.map(QPolygonF(QRectF(QPointF(-s.width() / 2, -s.height() / 2), s))).toPolygon()));
    update();
}

QPolygonF ToothGlyph::outline() const
{
    const QSizeF s = m_box.size();
    return boxTransform(m_box, m_angle, QPointF())
        .map(QPolygonF(QRectF(QPointF(-s.width() / 2, -s.height() / 2), s)));
}

// The picture scaled to fit the box without cropping, centred, in the box's own coordinates.
QRectF ToothGlyph::pictureRect() const
{
    const QSizeF box = m_box.size();
    if (m_picture.isNull() || box.isEmpty())
        return {};
    // Example: a 100×200 picture in a 40×40 box fits as 20×40, placed at (-10, -20).
    const QSizeF fitted = QSizeF(m_picture.size()).scaled(box, Qt::KeepAspectRatio);
    return QRectF(QPointF(-fitted.width() / 2, -fitted.height() / 2), fitted);
}

bool ToothGlyph::contains(const QPointF &local) const
{
    // outline() is in the parent's coordinates, so the widget-local point is moved by pos() first.
    return outline().containsPoint(local + QPointF(pos()), Qt::OddEvenFill);
}

void ToothGlyph::tap()
{
    if (m_options.onTap)
        m_options.onTap();
}

void ToothGlyph::paintEvent(QPaintEvent *)
{
    // The picture is read here rather than in setOptions, so only the last of several option steps
    // before a paint does the work.
    readPicture();
    const QRectF target = pictureRect();
    if (target.isEmpty())
        return;
    // A good downscale is made again only when the size has moved by more than a few per cent,
    // so that resizing the window costs the geometry and a plain resample, not a rescale.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (target.size() * dpr).toSize();
    const auto far = [](int have, int want) {
        // Example: for a wanted width of 120 the tolerance is 10, so a copy 112 wide is kept and
        // one 108 wide is remade. The floor of 2 covers small sizes.
        return std::abs(have - want) > std::max(2, want / 12);
    };
    if (!pixels.isEmpty()
        && (m_scaled.isNull() || far(m_scaled.width(), pixels.width())
            || far(m_scaled.height(), pixels.height())))
        m_scaled = ToothPixels::scaled(m_read, pixels);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(boxTransform(m_box, m_angle, QPointF(pos())));
    // The copy is exact only with no turn, a scaled image of exactly the wanted size and a device
    // pixel ratio of 1.
    if (m_angle == 0 && m_scaled.size() == pixels && dpr == 1) {
        // Upright at its own size (the side view): a plain copy on whole pixels, no resampling.
        const QPointF topLeft = p.transform().map(target.topLeft());
        p.resetTransform();
        p.drawImage(topLeft.toPoint(), m_scaled);
        // The box transform is restored because the focus and press ring below is drawn in box
        // coordinates.
        p.setTransform(boxTransform(m_box, m_angle, QPointF(pos())));
    } else {
        p.drawImage(target, m_scaled);
    }
    // The ring is inset 2 from the box edge. Its pen is thicker when focused, and it gets a faint
    // fill while pressed.
    if (hasFocus() || m_pressed) {
        const QSizeF s = m_box.size();
        const QRectF ring = QRectF(QPointF(-s.width() / 2, -s.height() / 2), s)
                                .adjusted(2, 2, -2, -2);
        p.setPen(QPen(QColor::fromRgba(AppPalette::gold), hasFocus() ? 2 : 1.2, Qt::DashLine));
        p.setBrush(m_pressed ? AppPalette::withOpacity(AppPalette::gold, 0.14) : QBrush());
        p.drawRoundedRect(ring, 8, 8);
    }
}

void ToothGlyph::mousePressEvent(QMouseEvent *event)
{
    // Ignored presses go on to the parent. The outline test keeps clicks in the turned box's
    // neighbourhood from starting a press.
    if (!isTappable() || event->button() != Qt::LeftButton || !contains(event->position())) {
        event->ignore();
        return;
    }
    m_pressed = true;
    update();
}

void ToothGlyph::mouseReleaseEvent(QMouseEvent *event)
{
    // A release taps only after a press that began on this tooth, and only if the release is still
    // inside the outline; dragging off the tooth cancels the tap.
    if (!m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    update();
    if (event->button() == Qt::LeftButton && contains(event->position()))
        tap();
}

void ToothGlyph::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Keys are handled only while tappable; otherwise they go to QWidget's handler, which
        // passes them on.
        if (isTappable()) {
            tap();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void ToothGlyph::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Repaints so the focus ring appears or disappears with the focus.
    update();
}

void ToothGlyph::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
