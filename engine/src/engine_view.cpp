#include "engine/engine_view.h"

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
    // Not on screen yet: the tree is polished and laid out, so the window can be shown with its
    // content in place; the frame itself is painted once, on screen (painting it into an image
    // first as well cost a whole second frame before anything was shown).
    ensurePolished();
    if (QLayout *l = layout())
        l->activate();
    frameRendered();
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
