#include "engine_project.h"
#include "engine_window.h"
#include "startup_utils.h"

#include <windows.h>

#include <objbase.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    // Started from a command prompt, the program writes to that prompt's console; otherwise it has
    // none, unless a debugger is attached.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        OpenDebugConsole();

    // Plugins and the engine that use COM on this thread find it initialised.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = EngineProject::FromDataFolder(L"data");
    project.entrypointArguments = ReadCommandLineArguments();

    EngineWindow window(project);
    if (!window.Open(L"Quillara", Win32Window::Point{10, 10}, Win32Window::Size{1440, 900}))
        return 1;
    window.SetQuitOnDestroy(true);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    ::CoUninitialize();
    return 0;
}
