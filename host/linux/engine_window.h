#pragma once

#include "host_window.h"

#include "engine/engine_project.h"

#include <memory>

class EngineViewController;

// The main window: once it exists it starts the engine on the application code, registers the
// native plugins, shows the engine's view as its only content, lets the engine see its events
// first and shows itself only when the engine has rendered its first frame. Closing it shuts the
// engine down.
class EngineWindow final : public HostWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineWindow)

public:
    explicit EngineWindow(const EngineProject &project);
    ~EngineWindow() override;

    EngineViewController *viewController() const { return m_controller.get(); }

protected:
    bool onOpened() override;
    void onTeardown() override;
    bool event(QEvent *event) override;

private:
    void firstFrameRendered();

    EngineProject m_project;
    std::unique_ptr<EngineViewController> m_controller;
};
