#pragma once

#include "features/treatments/tooth_catalog.h"
#include "features/treatments/tooth_pixels.h"

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QWidget>

#include <functional>
#include <optional>

// What one tooth picture shows and does.
struct ToothGlyphOptions
{
    int number = 0;
    ToothView view = ToothView::occlusal;
    bool selected = false;
    bool flipped = false; // mirrored top to bottom (the lower row of the side view)
    std::optional<QColor> color;
    std::optional<QColor> selectColor;
    std::function<void()> onTap; // absent: the tooth is only a picture
};

// One tooth picture in its square (occlusal) or tall (lateral) box, possibly turned. The widget
// covers the turned box and takes clicks only inside it, so where two boxes overlap the tooth
// painted later gets the click. A tooth with a tap action is a button for the keyboard (Space,
// Enter) and for assistive tools, named "سن <number>" in both languages, with its selection as
// its checked state.
class ToothGlyph final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToothGlyph)

public:
    explicit ToothGlyph(const ToothGlyphOptions &options, QWidget *parent = nullptr);

    void setOptions(const ToothGlyphOptions &options);
    const ToothGlyphOptions &options() const { return m_options; }
    int number() const { return m_options.number; }
    bool isSelected() const { return m_options.selected; }
    bool isTappable() const { return bool(m_options.onTap); }

    // Puts the picture's box (in the parent's coordinates) turned by `angle` radians about its
    // centre.
    void place(const QRectF &box, qreal angle);
    QRectF box() const { return m_box; }
    qreal angle() const { return m_angle; }
    // The turned box in the parent's coordinates.
    QPolygonF outline() const;

    void tap();
    // The picture the next paint reads, while it is not read yet.
    std::optional<ToothPixels::Wanted> wantedPicture() const;

    static QString accessibleNameFor(int number);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void refreshPicture();
    void readPicture();
    QRectF pictureRect() const;
    bool contains(const QPointF &local) const;

    ToothGlyphOptions m_options;
    QImage m_picture;           // processed, at the file's size
    QImage m_scaled;            // the same at the size it is painted
    bool m_pictureDue = false;  // the options changed the picture since it was read
    ToothPixels::Wanted m_read; // what m_picture is
    QRectF m_box;
    qreal m_angle = 0;
    bool m_pressed = false;
};
