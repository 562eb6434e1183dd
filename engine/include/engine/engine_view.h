#pragma once

#include "engine/engine_export.h"

#include <QWidget>

#include <functional>

// The engine's view: the root widget the application builds into. It tells the engine when it
// has rendered a frame, also when that frame was rendered before the view went on screen.
class QUILLARA_ENGINE_EXPORT EngineView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineView)

public:
    explicit EngineView(QWidget *parent = nullptr);
    ~EngineView() override;

    void setNextFrameCallback(std::function<void()> callback);
    // Renders the whole view now. While the view is hidden it is made ready instead (polished and
    // laid out) and that counts as its frame: the window shows it and paints it once, on screen.
    void forceRedraw();

    // Frames rendered so far (on or off screen).
    int frameCount() const { return m_frameCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void frameRendered();

    std::function<void()> m_nextFrame;
    int m_frameCount = 0;
};
