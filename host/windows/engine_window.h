#pragma once

#include "engine_project.h"
#include "win32_window.h"

#include "embedding/engine_embedding.h"

#include <memory>

// The main window: once its native window exists it starts the UI engine on the application code,
// registers the native plugins, shows the engine's view as its only content, lets the engine see
// every window message first and shows itself only when the engine has rendered its first frame.
// Closing it shuts the engine down.
class EngineWindow final : public Win32Window
{
public:
    explicit EngineWindow(const EngineProject &project);
    ~EngineWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnOpened() override;
    void OnTeardown() override;

private:
    struct ControllerDeleter
    {
        void operator()(embedding::ViewController *controller) const
        {
            embedding::DestroyViewController(controller);
        }
    };
    using ViewControllerPointer = std::unique_ptr<embedding::ViewController, ControllerDeleter>;

    EngineProject m_project;
    ViewControllerPointer m_controller;
};
