#pragma once

#include "engine/engine_export.h"
#include "engine/engine_project.h"

#include "engine/engine_view.h"

#include <QPointer>

#include <functional>
#include <memory>

class Engine;
class QWidget;

// Creates the engine for the launch settings, runs the application's entry point on a new view of
// the given size and owns both. On any failure (library or entry symbol missing, entry failing)
// engine() and view() are both null and one line, "Failed to create view controller.", has been
// written to standard error. Deleting the controller shuts the engine down and destroys the view.
class QUILLARA_ENGINE_EXPORT EngineViewController final
{
public:
    EngineViewController(int width, int height, const EngineProject &project);
    ~EngineViewController();
    EngineViewController(const EngineViewController &) = delete;
    EngineViewController &operator=(const EngineViewController &) = delete;

    Engine *engine() const { return m_engine.get(); }
    // The view's widget; it is the native window of the view once the host parents it.
    QWidget *view() const;

    // Runs callback once, after the view has rendered its next frame.
    void setNextFrameCallback(std::function<void()> callback);
    // Renders a frame now, even while the view is not on screen yet.
    void forceRedraw();

private:
    std::unique_ptr<Engine> m_engine;
    QPointer<EngineView> m_view;
};
