// The recording fake of the engine's embedding library and of the native plugins' registration
// entries, for the host's tests. Its view is a window of the fake system; a forced redraw posts
// the "frame rendered" to it, so the first frame arrives through the message loop as it would.
#include "fake_win32.h"

#include "embedding/embedding_handles.h"
#include "embedding/engine_embedding.h"
#include "embedding/native_plugins.h"

#include <memory>

namespace {

constexpr wchar_t kViewClass[] = L"FAKE_ENGINE_VIEW";
constexpr UINT kFrameMessage = WM_APP + 7;

// Only the frame message is handled here. Everything else goes to DefWindowProcW, so WM_NCCREATE
// succeeds and WM_CLOSE destroys the view.
LRESULT viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message != kFrameMessage)
        return DefWindowProcW(window, message, wparam, lparam);
    // CreateViewController stored the controller pointer here; it reads as 0 before that.
    auto *controller = reinterpret_cast<embedding::ViewController *>(
        GetWindowLongPtrW(window, GWLP_USERDATA));
    fake::record("frame rendered");
    if (controller && controller->nextFrame) {
        // The callback is moved out and its slot cleared before the call. Each callback therefore
        // runs once, and it can set the next one without that being wiped.
        std::function<void()> callback = std::move(controller->nextFrame);
        controller->nextFrame = nullptr;
        callback();
    }
    return 0;
}

void notePlugin(const char *entry, embedding::PluginRegistrar *registrar)
{
    // The visible flag shows whether any top-level window was already shown when the plugin
    // registered.
    fake::record(std::string("plugin ") + entry + " registrar=" + registrar->pluginName
                 + " visible=" + (fake::anyTopLevelWindowVisible() ? "1" : "0"));
}

} // namespace

namespace embedding {

ViewController *CreateViewController(int width, int height, const EngineProject &project)
{
    fake::record("CreateViewController " + std::to_string(width) + "x" + std::to_string(height));
    fake::EngineRecord &record = fake::engine();
    record.assetsPath = project.assetsPath;
    record.icuDataPath = project.icuDataPath;
    record.applicationLibraryPath = project.applicationLibraryPath;
    record.entrypoint = project.entrypoint;
    record.entrypointArguments = project.entrypointArguments;
    // This count rises before any failure is known, matching the unconditional decrement in
    // DestroyViewController, so a failed controller still counts until it is destroyed.
    ++record.liveControllers;

    auto controller = std::make_unique<ViewController>();
    const fake::System &system = fake::system();
    // engineFails leaves the engine null and skips the view; viewFails keeps the engine but makes
    // no view.
    if (!system.engineFails)
        controller->engine = std::make_unique<Engine>();
    if (controller->engine && !system.viewFails) {
        fake::registerSystemClass(kViewClass, viewProcedure);
        // HWND_MESSAGE is a non-null parent, so this child style passes the parent check in
        // CreateWindowExW.
        HWND window = CreateWindowExW(0,
                                      kViewClass,
                                      L"view",
                                      WS_CHILD | WS_VISIBLE,
                                      0,
                                      0,
                                      width,
                                      height,
                                      HWND_MESSAGE, // parked until the host adopts it
                                      nullptr,
                                      nullptr,
                                      nullptr);
        // Links the window back to its controller for viewProcedure.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller.get()));
        controller->view = std::make_unique<View>(View{window});
    }
    if (!controller->engine || !controller->view)
        fake::record("Failed to create view controller.");
    // An incomplete controller is still returned, and its failure shows as null from GetEngine or
    // GetView.
    return controller.release();
}

void DestroyViewController(ViewController *controller)
{
    fake::record("DestroyViewController");
    // DestroyWindow sends WM_DESTROY and drops the view window before the controller it points
    // back to is deleted.
    if (controller && controller->view)
        DestroyWindow(controller->view->window);
    --fake::engine().liveControllers;
    delete controller;
}

Engine *GetEngine(ViewController *controller)
{
    return controller ? controller->engine.get() : nullptr;
}

View *GetView(ViewController *controller)
{
    return controller ? controller->view.get() : nullptr;
}

HWND GetViewWindow(View *view)
{
    return view ? view->window : nullptr;
}

void SetNextFrameCallback(ViewController *controller, std::function<void()> callback)
{
    fake::record("SetNextFrameCallback");
    // Requires a non-null controller; a later call replaces a callback that is still pending.
    controller->nextFrame = std::move(callback);
}

void ForceRedraw(ViewController *controller)
{
    fake::record("ForceRedraw");
    // Requires a controller with a view. The message is queued, so the frame callback runs only
    // when the message loop dispatches it.
    PostMessageW(controller->view->window, kFrameMessage, 0, 0);
}

bool HandleTopLevelMessage(Engine *engine, HWND, UINT message, WPARAM, LPARAM, LRESULT *result)
{
    if (!engine)
        return false;
    // Only messages listed in engineHandles are claimed, each with its listed result; all others
    // return false and are left to the caller.
    const auto &handles = fake::system().engineHandles;
    const auto it = handles.find(message);
    if (it == handles.end())
        return false;
    fake::record("engine handled " + fake::messageName(message));
    *result = it->second;
    return true;
}

void ReloadSystemFonts(Engine *engine)
{
    fake::record(engine ? "ReloadSystemFonts" : "ReloadSystemFonts without an engine");
}

PluginRegistrar *GetPluginRegistrar(Engine *engine, const char *pluginName)
{
    // Each call adds a new registrar owned by the engine, even for a repeated name, and the
    // pointer stays valid while the engine lives.
    engine->registrars.push_back(std::make_unique<PluginRegistrar>(PluginRegistrar{pluginName}));
    return engine->registrars.back().get();
}

UINT GetMonitorDpi(HMONITOR)
{
    fake::record("GetMonitorDpi");
    // Every monitor reports the same configured DPI.
    return fake::system().monitorDpi;
}

void ResyncOutputStreams()
{
    fake::record("ResyncOutputStreams");
}

} // namespace embedding

void ConnectivityPluginRegister(embedding::PluginRegistrar *registrar)
{
    notePlugin("connectivity", registrar);
}

void FileSelectorPluginRegister(embedding::PluginRegistrar *registrar)
{
    notePlugin("file_selector", registrar);
}

void FirebaseCorePluginRegister(embedding::PluginRegistrar *registrar)
{
    notePlugin("firebase_core", registrar);
}

void UrlLauncherPluginRegister(embedding::PluginRegistrar *registrar)
{
    notePlugin("url_launcher", registrar);
}
