#include "engine_window.h"

#include "plugin_registrant.h"

#include <utility>

EngineWindow::EngineWindow(const EngineProject &project)
    : m_project(project)
{}

EngineWindow::~EngineWindow()
{
    // The base destructor's teardown no longer reaches OnTeardown of this class.
    m_controller.reset();
}

bool EngineWindow::OnOpened()
{
    if (!Win32Window::OnOpened())
        return false;

    const RECT area = ClientArea();
    // A controller left from an earlier opening goes when the new one takes its place.
    m_controller.reset(
        embedding::CreateViewController(area.right - area.left, area.bottom - area.top, m_project));
    embedding::Engine *engine = embedding::GetEngine(m_controller.get());
    embedding::View *view = embedding::GetView(m_controller.get());
    if (!engine || !view)
        return false; // the controller has printed the error line

    RegisterNativePlugins(engine);
    SetContentView(embedding::GetViewWindow(view));

    // The window was created hidden and is shown with the first rendered frame, so it never shows
    // an empty frame.
    embedding::SetNextFrameCallback(m_controller.get(), [this] { Reveal(); });
    embedding::ForceRedraw(m_controller.get());
    return true;
}

void EngineWindow::OnTeardown()
{
    // The field is cleared first, so that nothing reaches the engine while it shuts down.
    ViewControllerPointer controller = std::move(m_controller);
    controller.reset();
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // A controller whose engine failed to start is left until the window object goes; there is
    // nothing to offer messages to then.
    embedding::Engine *engine = m_controller ? embedding::GetEngine(m_controller.get()) : nullptr;
    if (engine) {
        LRESULT result = 0;
        const bool handled
            = embedding::HandleTopLevelMessage(engine, window, message, wparam, lparam, &result);
        // Closing and destroying always take their course: a plugin that claimed them would keep
        // the engine running and the message loop waiting for a quit message that never comes.
        if (handled && message != WM_CLOSE && message != WM_DESTROY)
            return result;
    }

    if (message == WM_FONTCHANGE && engine)
        embedding::ReloadSystemFonts(engine);

    return Win32Window::HandleMessage(window, message, wparam, lparam);
}
