#include "engine/engine_view.h"

#include <QImage>
#include <QLayout>
#include <QTimer>

EngineView::EngineView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("engineView"));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

EngineView::~EngineView() = default;

void EngineView::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame = std::move(callback);
}

void EngineView::forceRedraw()
{
    if (isVisible()) {
        repaint();
        return;
    }
    // Not on screen yet: lay the tree out and render it into an image, so the first frame exists
    // (styles polished, text shaped, glyphs cached) before the window is shown.
    ensurePolished();
    if (QLayout *l = layout())
        l->activate();
    QImage frame(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    render(&frame);
}

void EngineView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    frameRendered();
}

void EngineView::frameRendered()
{
    ++m_frameCount;
    if (!m_nextFrame)
        return;
    // After the paint has finished and the frame reached the window, not inside the paint.
    QTimer::singleShot(0, this, [callback = std::exchange(m_nextFrame, {})] { callback(); });
}
