#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

#include <optional>

class QPainter;

// The circular busy indicator: an arc that turns and breathes. It animates only while shown.
// Without a colour of its own it is gold, the spinner colour of both themes.
class AppSpinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSpinner)

public:
    explicit AppSpinner(int diameter = 36, qreal strokeWidth = 4, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const;
    void setDiameter(int diameter);
    int diameter() const { return m_diameter; }
    void setStrokeWidth(qreal width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_diameter = 36;
    qreal m_strokeWidth = 4;
    std::optional<QColor> m_color;
    QBasicTimer m_timer;
    QElapsedTimer m_clock;
};

// Paints one frame of the spinner; for components that draw a spinner inside themselves (the
// busy buttons). `phaseMs` is the animation time.
void paintSpinner(
    QPainter &painter, const QRectF &rect, const QColor &color, qreal strokeWidth, qint64 phaseMs);
