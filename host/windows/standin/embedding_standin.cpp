// A small Windows stand-in for the UI engine's embedding library, so that the host can be built
// and run on Windows (and under wine) without the engine. It checks that the application code is
// where the launch settings say, creates a view window that "renders" a frame when asked, and
// hands out registrars by plugin name.
//
//   QUILLARA_TEST_TRACE=1     print what the host did, one step per line, on standard output;
//                             once the main window has been shown, tell it the fonts changed
//                             and close it
//   QUILLARA_SCREENSHOT=path  with the trace: save the main window as on screen to path (BMP)
//                             before closing it
//   QUILLARA_STANDIN_FAIL=1   fail to create the view controller, as a missing engine would
#include "standin_trace.h"

#include "embedding/embedding_handles.h"
#include "embedding/engine_embedding.h"

#include <windows.h>

#include <shellscalingapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kViewClassName[] = L"QUILLARA_STANDIN_VIEW";
// The view posts this private message to itself to act out rendering a frame; message numbers from
// WM_APP upward are free for an application's own use.
constexpr UINT kRenderFrameMessage = WM_APP + 1;
// This is the id of the one timer, set and killed on the view window, that ends a traced run.
constexpr UINT_PTR kFinishTimer = 1;

// Grows the buffer until the module path fits. A result equal to the buffer size means the path
// was cut, so the size doubles (260, 520, ...). A result of zero gives an empty string.
std::wstring ExecutableFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr,
                                                  path.data(),
                                                  static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // This keeps everything before the last backslash or slash; with neither present, substr(0,
    // npos) keeps the whole path.
    return path.substr(0, path.find_last_of(L"\\/"));
}

// Relative paths of the launch settings resolve against the executable's folder, never against
// the current folder.
std::wstring ResolvePath(const std::wstring &path)
{
    // A path counts as absolute only with a drive letter (C:...) or a leading double backslash. So
    // data\app.so becomes <exe folder>\data\app.so, and \x counts as relative.
    const bool absolute = (path.size() > 1 && path[1] == L':') || path.rfind(L"\\\\", 0) == 0;
    return absolute ? path : ExecutableFolder() + L"\\" + path;
}

// Only the quote and the backslash are escaped, so a"b becomes "a\"b"; every other byte passes
// through unchanged.
std::string JsonString(const std::string &text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

void TraceResources()
{
    HMODULE module = ::GetModuleHandleW(nullptr);
    // 101 is the number resource.h gives IDI_APP_ICON.
    const bool icon = ::FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON) != nullptr;
    bool perMonitorV2 = false;
    if (HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const char *text = static_cast<const char *>(::LockResource(::LoadResource(module, found)));
        const std::string manifest(text, ::SizeofResource(module, found));
        // The manifest only needs to contain the word PerMonitorV2 somewhere in its text.
        perMonitorV2 = manifest.find("PerMonitorV2") != std::string::npos;
    }
    std::string version = "none";
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A size of zero means there is no version resource, and version stays none.
    if (const DWORD size = ::GetFileVersionInfoSizeW(path, nullptr)) {
        std::vector<char> block(size);
        void *value = nullptr;
        UINT length = 0;
        if (::GetFileVersionInfoW(path, 0, size, block.data())
            && ::VerQueryValueW(block.data(),
                                L"\\StringFileInfo\\040904b0\\ProductVersion",
                                &value,
                                &length)
            && length > 0) {
            const auto *wide = static_cast<const wchar_t *>(value);
            version.assign(wide, wide + std::wcslen(wide)); // ASCII by construction
        }
    }
    // std::to_string of a bool prints 1 or 0, for example: resources icon=1
    // manifest-per-monitor-v2=0 product-version=none.
    StandinTrace("resources icon=" + std::to_string(icon) + " manifest-per-monitor-v2="
                 + std::to_string(perMonitorV2) + " product-version=" + version);
}

// The position comes first, then the size: left 10, top 10, right 1450 and bottom 910 give 10,10
// 1440x900.
std::string RectText(const RECT &rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " "
           + std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);
}

// The window's title in UTF-8.
std::string WindowTitle(HWND window)
{
    wchar_t title[256] = {};
    // At most 255 characters are read, so longer titles are cut.
    const int length = ::GetWindowTextW(window, title, 256);
    if (length <= 0)
        return {};
    // The first call measures the UTF-8 byte count and the second fills the string. Passing length
    // rather than -1 leaves the terminator out.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, title, length, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size : 0, '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, title, length, text.data(), size, nullptr, nullptr);
    return text;
}

void TraceShown(HWND view)
{
    // GA_ROOT walks up from the view to its top-level window.
    HWND root = ::GetAncestor(view, GA_ROOT);
    RECT window{};
    RECT client{};
    RECT content{};
    ::GetWindowRect(root, &window);
    ::GetClientRect(root, &client);
    ::GetClientRect(view, &content);
    // view-is-child is 1 only when the view's direct parent is that top-level window.
    StandinTrace("shown visible=" + std::to_string(::IsWindowVisible(root) ? 1 : 0) + " window="
                 + RectText(window) + " client=" + RectText(client) + " view=" + RectText(content)
                 + " view-is-child=" + std::to_string(::GetParent(view) == root ? 1 : 0)
                 + " title=" + WindowTitle(root));
}

// The window with its frame, as on screen, as a 32-bit BMP file.
void SaveScreenshot(HWND window, const char *path)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    // The size includes the frame, because it comes from the window rectangle.
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as BMP files keep their rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *pixels = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::GdiFlush();
    // At 32 bits a row needs no padding, so 100x50 gives 20,000 bytes.
    const DWORD size = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    // The pixels start right after the two headers; 32-bit BI_RGB needs no colour table.
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + size;
    if (FILE *out = std::fopen(path, "wb")) {
        std::fwrite(&file, sizeof(file), 1, out);
        std::fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, out);
        std::fwrite(pixels, size, 1, out);
        std::fclose(out);
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // CreateViewWindow stores the controller here; the value is zero until then.
    auto *controller = reinterpret_cast<embedding::ViewController *>(
        ::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case kRenderFrameMessage:
        // A render request counts as a frame only while a callback is pending; otherwise it is
        // ignored.
        if (controller && controller->nextFrame) {
            StandinTrace("first-frame visible=" + std::to_string(StandinAnyWindowVisible() ? 1 : 0));
            // The callback is moved out and then cleared explicitly, so it runs once and may set a
            // new callback for the next frame.
            std::function<void()> callback = std::move(controller->nextFrame);
            controller->nextFrame = nullptr;
            callback();
            // The timer is only set when tracing is on, so the finishing step below runs only in a
            // traced run.
            if (StandinTraceEnabled()) {
                TraceShown(window);
                // Once the window has painted (timers come after painting).
                ::SetTimer(window, kFinishTimer, 100, nullptr);
            }
        }
        return 0;
    // There is only one timer, so its id is not checked.
    case WM_TIMER: {
        ::KillTimer(window, kFinishTimer);
        HWND root = ::GetAncestor(window, GA_ROOT);
        if (const char *path = std::getenv("QUILLARA_SCREENSHOT"))
            SaveScreenshot(root, path);
        // The system's fonts change, then the run ends the way a user ends it: the main window
        // is closed.
        ::PostMessageW(root, WM_FONTCHANGE, 0, 0);
        ::PostMessageW(root, WM_CLOSE, 0, 0);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        // The damaged area is filled with one solid colour; the brush is made and deleted on every
        // paint.
        HBRUSH brush = ::CreateSolidBrush(RGB(0x0f, 0x4c, 0x5c));
        ::FillRect(dc, &paint.rcPaint, brush);
        ::DeleteObject(brush);
        ::EndPaint(window, &paint);
        return 0;
    }
    default:
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

HWND CreateViewWindow(int width, int height, embedding::ViewController *controller)
{
    // The class is registered once per process; a failed registration is tried again on the next
    // call.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW viewClass{};
        viewClass.cbSize = sizeof(viewClass);
        viewClass.lpfnWndProc = ViewProc;
        viewClass.hInstance = ::GetModuleHandleW(nullptr);
        viewClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        viewClass.lpszClassName = kViewClassName;
        registered = ::RegisterClassExW(&viewClass) != 0;
    }
    // Its parent is HWND_MESSAGE, which makes it a message-only window; it cannot appear on screen
    // while that is its parent.
    HWND window = ::CreateWindowExW(0,
                                    kViewClassName,
                                    L"",
                                    WS_CHILD | WS_VISIBLE,
                                    0,
                                    0,
                                    width,
                                    height,
                                    HWND_MESSAGE,
                                    nullptr,
                                    ::GetModuleHandleW(nullptr),
                                    nullptr);
    // The pointer lets ViewProc find the controller. DestroyViewController destroys this window
    // before it deletes the controller.
    if (window)
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
    return window;
}

bool StandinShouldFail()
{
    const char *fail = std::getenv("QUILLARA_STANDIN_FAIL");
    // Only exactly "1" forces the failure.
    return fail && std::strcmp(fail, "1") == 0;
}

} // namespace

namespace embedding {

ViewController *CreateViewController(int width, int height, const EngineProject &project)
{
    // The unique_ptr owns the controller until release, and every return releases it, so the
    // result is never null.
    auto controller = std::make_unique<ViewController>();
    std::string arguments;
    // The arguments a and b give the list "a","b", traced as arguments ["a","b"].
    for (const std::string &argument : project.entrypointArguments) {
        if (!arguments.empty())
            arguments += ',';
        arguments += JsonString(argument);
    }
    StandinTrace("arguments [" + arguments + "]");
    TraceResources();

    const std::wstring library = ResolvePath(project.applicationLibraryPath);
    const bool present = ::GetFileAttributesW(library.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (StandinShouldFail() || !present) {
        std::fputs("Failed to create view controller.\n", stderr);
        std::fflush(stderr);
        // The controller is handed back with neither engine nor view, so the host sees the failure
        // through GetEngine and GetView returning null.
        return controller.release();
    }
    StandinTrace("engine-started size=" + std::to_string(width) + "x" + std::to_string(height));
    // The engine exists before the view; if the window cannot be made, the controller has an
    // engine but no view.
    controller->engine = std::make_unique<Engine>();
    HWND window = CreateViewWindow(width, height, controller.get());
    if (window) {
        controller->view = std::make_unique<View>();
        controller->view->window = window;
    }
    return controller.release();
}

void DestroyViewController(ViewController *controller)
{
    if (!controller)
        return;
    // engine-shutdown is traced only for a controller that got an engine.
    if (controller->engine)
        StandinTrace("engine-shutdown");
    // IsWindow skips a view window that is already gone, such as a child destroyed along with its
    // parent.
    if (controller->view && ::IsWindow(controller->view->window))
        ::DestroyWindow(controller->view->window);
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
    // controller is used unchecked; any callback still pending is replaced.
    controller->nextFrame = std::move(callback);
}

void ForceRedraw(ViewController *controller)
{
    // The frame is posted, so it happens on a later turn of the message loop, after OnOpened has
    // returned. Without a view nothing is posted and the callback never runs.
    if (controller->view)
        ::PostMessageW(controller->view->window, kRenderFrameMessage, 0, 0);
}

bool HandleTopLevelMessage(Engine *, HWND, UINT, WPARAM, LPARAM, LRESULT *)
{
    // No message is claimed, so every message reaches the host's own handling.
    return false;
}

void ReloadSystemFonts(Engine *)
{
    StandinTrace("fonts-reloaded");
}

PluginRegistrar *GetPluginRegistrar(Engine *engine, const char *pluginName)
{
    // Each call adds a new registrar, even for a name asked for before. The engine owns them, and
    // each pointer stays valid while the engine lives.
    engine->registrars.push_back(std::make_unique<PluginRegistrar>(PluginRegistrar{pluginName}));
    return engine->registrars.back().get();
}

UINT GetMonitorDpi(HMONITOR monitor)
{
    UINT x = 0;
    UINT y = 0;
    // 96 is returned when the query fails or reports zero; otherwise only the horizontal DPI is
    // used.
    if (FAILED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0)
        return 96;
    return x;
}

void ResyncOutputStreams() {}

} // namespace embedding

// The native plugins' stand-ins: each notes the registrar it was given.
namespace {
void NotePlugin(const char *entry, embedding::PluginRegistrar *registrar)
{
    // This prints, for example: plugin connectivity registrar=connectivity visible=0.
    StandinTrace(std::string("plugin ") + entry + " registrar=" + registrar->pluginName
                 + " visible=" + std::to_string(StandinAnyWindowVisible() ? 1 : 0));
}
} // namespace

void ConnectivityPluginRegister(embedding::PluginRegistrar *registrar)
{
    NotePlugin("connectivity", registrar);
}

void FileSelectorPluginRegister(embedding::PluginRegistrar *registrar)
{
    NotePlugin("file_selector", registrar);
}

void FirebaseCorePluginRegister(embedding::PluginRegistrar *registrar)
{
    NotePlugin("firebase_core", registrar);
}

void UrlLauncherPluginRegister(embedding::PluginRegistrar *registrar)
{
    NotePlugin("url_launcher", registrar);
}
