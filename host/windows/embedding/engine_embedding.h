#pragma once

// The UI engine's Windows embedding library, as the host sees it: a view controller that owns the
// engine and its view, a registrar per plugin name, a next-frame callback and a hook that offers
// the engine every message of the top-level window.

#include "../engine_project.h"

#include <windows.h>

#include <functional>

namespace embedding {

struct ViewController;
struct Engine;
struct View;
struct PluginRegistrar;

// Creates the engine for the launch settings, runs it and creates its view of the given size.
// On failure the controller has no engine or no view, and "Failed to create view controller."
// has been written as one line to standard error. Never null.
ViewController *CreateViewController(int width, int height, const EngineProject &project);
// Shuts the engine down and destroys the view.
void DestroyViewController(ViewController *controller);

Engine *GetEngine(ViewController *controller);
View *GetView(ViewController *controller);
HWND GetViewWindow(View *view);

// Runs callback once, after the view has rendered its next frame.
void SetNextFrameCallback(ViewController *controller, std::function<void()> callback);
// Has the view render a frame now, even while it is not on screen.
void ForceRedraw(ViewController *controller);

// Offers a message of the top-level window to the engine and its plugins; true when one of them
// handled it, with its result in *result.
bool HandleTopLevelMessage(
    Engine *engine, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result);
// After the system's fonts changed.
void ReloadSystemFonts(Engine *engine);

// The registrar the engine gives the plugin of this name.
PluginRegistrar *GetPluginRegistrar(Engine *engine, const char *pluginName);

// The DPI of a monitor (96 at 100 % scaling).
UINT GetMonitorDpi(HMONITOR monitor);
// After the process's standard streams were reopened on a new console: the engine's own output
// streams follow them.
void ResyncOutputStreams();

} // namespace embedding
