#pragma once

#include <QMargins>
#include <QVariantAnimation>
#include <QWidget>

class QVBoxLayout;

// A themed card: surface colour, radius 18, no shadow. Put the content in contentLayout() (or
// setChild()); the default padding is 16 on every side. A tappable card (setTappable(true))
// emits `tapped` on a click or on Space/Enter, with a ripple clipped to the card; screen readers
// see it as a button named by its accessible name.
class SoftCard : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoftCard)

public:
    explicit SoftCard(QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_layout; }
    void setChild(QWidget *child);
    void setPadding(const QMargins &padding);
    void setTappable(bool tappable);
    bool isTappable() const { return m_tappable; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    bool m_tappable = false;
    bool m_hovered = false;
    bool m_pressed = false;
    QPointF m_rippleCentre;
    QVariantAnimation m_ripple;
};
