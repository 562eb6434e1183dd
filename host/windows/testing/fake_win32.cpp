/*
 * Replaces the Win32, DWM, COM, registry and CRT calls the host makes with an in-memory model, so
 * host code can run under test. A single process-wide State holds the configurable System
 * settings, the engine record, a log of calls, the window and class tables and a queue of posted
 * messages. send delivers window messages synchronously by calling the class procedure directly.
 * PostMessageW and PostQuitMessage append to the queue, and GetMessageW drains it, running
 * configured idle steps whenever the queue is empty. Most calls add a readable line to the log,
 * which calls, callsStartingWith and called inspect. reset replaces the whole State, while
 * forgetCalls clears only the log.
 */
#include "fake_win32.h"

#include <dwmapi.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>

namespace fake {
namespace {

// The frame of an overlapped window in the fake: the client area is the window less these.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 39;

struct State
{
    System system;
    EngineRecord engine;
    std::vector<std::string> calls;
    std::map<HWND, Window> windows;
    std::map<std::wstring, WNDCLASSEXW> classes;
    std::map<std::wstring, WNDCLASSEXW> systemClasses;
    std::deque<MSG> queue;
    // Index of the next entry of system.idleSteps to run. It only moves forward, so each step runs
    // at most once until reset.
    std::size_t nextIdleStep = 0;
    // Handles are issued by counting up from here and are not reused before reset, so a destroyed
    // window's handle stays unknown afterwards.
    UINT_PTR nextHandle = 0x100;
    HWND focus = nullptr;
    // Set only by failures in WideCharToMultiByte and read by GetLastError. Nothing else clears
    // it.
    DWORD lastError = 0;
    // Parallel to argumentPointers: entry i holds the strings that the pointer array at i points
    // into, so LocalFree erases both at the same index.
    std::vector<std::unique_ptr<std::vector<std::wstring>>> argumentBlocks;
    std::vector<std::unique_ptr<wchar_t *[]>> argumentPointers;
};

State &state()
{
    // A function-local static, built on first use and kept for the life of the process; reset only
    // reassigns its contents.
    static State s;
    return s;
}

// Used in log lines. It prefers the title, falls back to the class name, and gives "(gone)" for an
// unknown handle and "(none)" for null.
std::string name(HWND handle)
{
    const Window *w = window(handle);
    if (!w)
        return handle ? "(gone)" : "(none)";
    return narrow(w->title.empty() ? w->className : w->title);
}

std::string rectText(int x, int y, int width, int height)
{
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x"
           + std::to_string(height);
}

LPARAM sizeParameter(const RECT &client)
{
    // Packs client width into the low word and height into the high word, like WM_SIZE's lParam.
    // For example, 784x561 gives 0x02310310.
    return static_cast<LPARAM>(((client.bottom & 0xffff) << 16) | (client.right & 0xffff));
}

void moveTo(HWND handle, int x, int y, int width, int height)
{
    auto it = state().windows.find(handle);
    if (it == state().windows.end())
        return;
    const RECT old = it->second.rect;
    it->second.rect = RECT{x, y, x + width, y + height};
    // WM_SIZE is sent, synchronously and with the client size, only when the size changes; a pure
    // move sends nothing.
    if (old.right - old.left != width || old.bottom - old.top != height) {
        RECT client{};
        GetClientRect(handle, &client);
        send(handle, WM_SIZE, 0, sizeParameter(client));
    }
}

// GetProcAddress hands this out when nonClientScaling is set, and each call logs the window it was
// called for.
BOOL WINAPI fakeEnableNonClientDpiScaling(HWND handle)
{
    record("EnableNonClientDpiScaling " + name(handle));
    return TRUE;
}

// Classes the program registered take precedence over system classes of the same name.
const WNDCLASSEXW *findClass(const std::wstring &className)
{
    if (auto it = state().classes.find(className); it != state().classes.end())
        return &it->second;
    if (auto it = state().systemClasses.find(className); it != state().systemClasses.end())
        return &it->second;
    return nullptr;
}

} // namespace

void reset()
{
    State &s = state();
    // Assigning a fresh State drops all windows, classes, queued messages, argument blocks and
    // configuration.
    s = State{};
}

System &system()
{
    return state().system;
}

EngineRecord &engine()
{
    return state().engine;
}

const std::vector<std::string> &calls()
{
    return state().calls;
}

std::vector<std::string> callsStartingWith(const std::vector<std::string> &prefixes)
{
    std::vector<std::string> matching;
    for (const std::string &call : state().calls) {
        for (const std::string &prefix : prefixes) {
            // rfind(prefix, 0) == 0 is a starts-with test. The break keeps each call listed once
            // even when several prefixes match, and the log order is kept.
            if (call.rfind(prefix, 0) == 0) {
                matching.push_back(call);
                break;
            }
        }
    }
    return matching;
}

bool called(const std::string &call)
{
    const auto &all = state().calls;
    return std::find(all.begin(), all.end(), call) != all.end();
}

void record(const std::string &call)
{
    state().calls.push_back(call);
}

void forgetCalls()
{
    state().calls.clear();
}

const Window *window(HWND handle)
{
    auto it = state().windows.find(handle);
    return it == state().windows.end() ? nullptr : &it->second;
}

HWND findWindow(const std::wstring &title)
{
    // The map is ordered by handle, and handles count up, so the earliest-created window with that
    // title wins.
    for (const auto &[handle, w] : state().windows) {
        if (w.title == title)
            return handle;
    }
    return nullptr;
}

HWND focusedWindow()
{
    return state().focus;
}

bool anyTopLevelWindowVisible()
{
    for (const auto &[handle, w] : state().windows) {
        // A window with a parent or WS_CHILD never counts, so a view parked under HWND_MESSAGE is
        // ignored.
        if (!w.parent && !(w.style & WS_CHILD) && w.visible)
            return true;
    }
    return false;
}

std::optional<WNDCLASSEXW> registeredClass(const std::wstring &className)
{
    // Looks only at classes the program registered, not at system classes.
    auto it = state().classes.find(className);
    if (it == state().classes.end())
        return std::nullopt;
    return it->second;
}

LRESULT send(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
{
    const Window *w = window(handle);
    // Messages to an unknown handle, such as a destroyed window, or to a window with no procedure
    // are dropped and yield 0.
    if (!w || !w->procedure)
        return 0;
    return w->procedure(handle, message, wparam, lparam);
}

void closeMainWindow()
{
    // The close goes through the queue. If no window is titled "Quillara", PostMessageW gets null,
    // refuses it and nothing is posted.
    PostMessageW(findWindow(L"Quillara"), WM_CLOSE, 0, 0);
}

void registerSystemClass(const std::wstring &className, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.lpfnWndProc = procedure;
    // A repeated registration simply replaces the procedure for that name.
    state().systemClasses[className] = windowClass;
}

std::string narrow(const std::wstring &text)
{
    std::string ascii;
    for (wchar_t c : text)
        ascii += c < 0x80 ? static_cast<char>(c) : '?';
    return ascii;
}

std::string messageName(UINT message)
{
    switch (message) {
    case WM_CREATE:
        return "WM_CREATE";
    case WM_DESTROY:
        return "WM_DESTROY";
    case WM_SIZE:
        return "WM_SIZE";
    case WM_ACTIVATE:
        return "WM_ACTIVATE";
    case WM_CLOSE:
        return "WM_CLOSE";
    case WM_QUIT:
        return "WM_QUIT";
    case WM_FONTCHANGE:
        return "WM_FONTCHANGE";
    case WM_DPICHANGED:
        return "WM_DPICHANGED";
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        return "WM_DWMCOLORIZATIONCOLORCHANGED";
    default:
        // Unlisted messages are shown by number; WM_PAINT, for example, appears as "message 15".
        return "message " + std::to_string(message);
    }
}

} // namespace fake

using fake::record;
using fake::state;
using fake::State;

ATOM RegisterClassExW(const WNDCLASSEXW *windowClass)
{
    const std::wstring className = windowClass->lpszClassName;
    record("RegisterClassExW " + fake::narrow(className));
    // A second registration of the same name fails with 0 and keeps the first class, though the
    // attempt is still logged.
    if (state().classes.count(className))
        return 0;
    state().classes[className] = *windowClass;
    return 1;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    record("UnregisterClassW " + fake::narrow(className));
    // Any live window of the class blocks unregistering it.
    for (const auto &[handle, w] : state().windows) {
        if (w.className == className)
            return FALSE; // a class with windows stays
    }
    return state().classes.erase(className) ? TRUE : FALSE;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    // Only the null query for the program's own module gets a handle; every named module reads as
    // not loaded.
    return moduleName ? nullptr : reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(0x400000));
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    const auto id = reinterpret_cast<UINT_PTR>(name);
    // The log shows whether the icon came from the program's module. The returned handle is
    // derived from the id, so id 101 gives 0x10065.
    record("LoadIconW " + std::string(instance == GetModuleHandleW(nullptr) ? "program " : "other ")
           + std::to_string(id));
    return reinterpret_cast<HICON>(static_cast<UINT_PTR>(0x10000 + id));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    // Only cursors asked for with a null instance resolve, each to 0x20000 plus its id; any other
    // instance gets null.
    if (instance)
        return nullptr;
    return reinterpret_cast<HCURSOR>(static_cast<UINT_PTR>(0x20000)
                                     + reinterpret_cast<UINT_PTR>(name));
}

HWND CreateWindowExW(DWORD,
                     LPCWSTR className,
                     LPCWSTR windowName,
                     DWORD style,
                     int x,
                     int y,
                     int width,
                     int height,
                     HWND parent,
                     HMENU,
                     HINSTANCE instance,
                     LPVOID parameter)
{
    const std::wstring title = windowName ? windowName : L"";
    // "overlapped" is logged only when every WS_OVERLAPPEDWINDOW bit is set.
    record("CreateWindowExW " + fake::narrow(title) + " " + fake::rectText(x, y, width, height)
           + ((style & WS_VISIBLE) ? " visible" : " hidden")
           + ((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW ? " overlapped" : ""));
    const WNDCLASSEXW *windowClass = fake::findClass(className);
    // Failures come after the log line, so a refused attempt still appears in the calls.
    if (fake::system().createWindowFails || !windowClass)
        return nullptr;
    // Win32 makes no child window without a parent (ERROR_TLW_WITH_WSCHILD).
    if ((style & WS_CHILD) && !parent) {
        fake::record("CreateWindowExW refused: a child window without a parent");
        return nullptr;
    }

    // The window enters the table before WM_NCCREATE, so its procedure can already use
    // SetWindowLongPtrW and GetClientRect during creation.
    HWND handle = reinterpret_cast<HWND>(state().nextHandle++);
    fake::Window w;
    w.className = className;
    w.title = title;
    w.style = style;
    w.rect = RECT{x, y, x + width, y + height};
    w.parent = parent;
    w.visible = (style & WS_VISIBLE) != 0;
    w.procedure = windowClass->lpfnWndProc;
    state().windows[handle] = w;

    CREATESTRUCTW create{};
    create.lpCreateParams = parameter;
    create.hInstance = instance;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    // A FALSE from WM_NCCREATE removes the entry without WM_DESTROY and returns null. The result
    // of WM_CREATE is not checked.
    if (!fake::send(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        state().windows.erase(handle);
        return nullptr;
    }
    fake::send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    return handle;
}

BOOL DestroyWindow(HWND handle)
{
    if (!fake::window(handle))
        return FALSE;
    record("DestroyWindow " + fake::name(handle));
    // The order is WM_DESTROY to this window, then each child destroyed depth-first, then
    // WM_NCDESTROY, then removal from the table.
    fake::send(handle, WM_DESTROY);
    // Children are collected first because destroying them erases entries from the map being
    // walked.
    std::vector<HWND> children;
    for (const auto &[child, w] : state().windows) {
        if (w.parent == handle)
            children.push_back(child);
    }
    for (HWND child : children)
        DestroyWindow(child);
    fake::send(handle, WM_NCDESTROY);
    state().windows.erase(handle);
    // Focus is cleared only for this handle; a focused child clears it in its own recursive call.
    if (state().focus == handle)
        state().focus = nullptr;
    return TRUE;
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM, LPARAM)
{
    // WM_NCCREATE returns TRUE so creation goes on for procedures that defer to this. WM_CLOSE
    // destroys the window, and any other message returns 0.
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value)
{
    auto it = state().windows.find(handle);
    // Only GWLP_USERDATA is modelled; any other index returns 0 and changes nothing.
    if (it == state().windows.end() || index != GWLP_USERDATA)
        return 0;
    const LONG_PTR old = it->second.userData;
    it->second.userData = value;
    return old;
}

LONG_PTR GetWindowLongPtrW(HWND handle, int index)
{
    const fake::Window *w = fake::window(handle);
    return w && index == GWLP_USERDATA ? w->userData : 0;
}

BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags)
{
    // The log line is written even for an unknown handle. The insert-after window is ignored, and
    // the flags only change the log line.
    record("SetWindowPos " + fake::name(handle) + " " + fake::rectText(x, y, width, height)
           + ((flags & SWP_NOZORDER) ? " no-z-order" : "")
           + ((flags & SWP_NOACTIVATE) ? " no-activate" : ""));
    if (!fake::window(handle))
        return FALSE;
    fake::moveTo(handle, x, y, width, height);
    return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint)
{
    record("MoveWindow " + fake::name(handle) + " " + fake::rectText(x, y, width, height)
           + (repaint ? " repaint" : ""));
    if (!fake::window(handle))
        return FALSE;
    fake::moveTo(handle, x, y, width, height);
    return TRUE;
}

BOOL GetClientRect(HWND handle, RECT *rect)
{
    const fake::Window *w = fake::window(handle);
    if (!w)
        return FALSE;
    // Only windows with every WS_OVERLAPPEDWINDOW bit lose the frame: an 800x600 overlapped window
    // has a 784x561 client area, and anything smaller than the frame clamps to 0.
    const bool framed = (w->style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW;
    const LONG width = w->rect.right - w->rect.left - (framed ? fake::kFrameWidth : 0);
    const LONG height = w->rect.bottom - w->rect.top - (framed ? fake::kFrameHeight : 0);
    *rect = RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
    return TRUE;
}

HWND SetParent(HWND child, HWND parent)
{
    // The new parent is not checked. A parent set here makes the window count as non-top-level in
    // anyTopLevelWindowVisible and ShowWindow.
    record("SetParent " + fake::name(child) + " " + fake::name(parent));
    auto it = state().windows.find(child);
    if (it == state().windows.end())
        return nullptr;
    const HWND old = it->second.parent;
    it->second.parent = parent;
    return old;
}

HWND SetFocus(HWND handle)
{
    record("SetFocus " + fake::name(handle));
    const HWND old = state().focus;
    // Any handle is accepted, even null or unknown, and no focus messages are sent.
    state().focus = handle;
    return old;
}

BOOL ShowWindow(HWND handle, int command)
{
    record("ShowWindow " + fake::name(handle)
           + (command == SW_SHOWNORMAL ? " normal" : " " + std::to_string(command)));
    auto it = state().windows.find(handle);
    if (it == state().windows.end())
        return FALSE;
    const bool wasVisible = it->second.visible;
    // Hiding only clears the flag and sends no messages.
    if (command == SW_HIDE) {
        it->second.visible = false;
        return wasVisible ? TRUE : FALSE;
    }
    it->second.visible = true;
    const bool topLevel = !it->second.parent && !(it->second.style & WS_CHILD);
    // Messages are sent only when a hidden top-level window becomes shown. Showing it again, or
    // showing a child, only sets the flag.
    if (!wasVisible && topLevel) {
        // A top-level window coming into view is activated (unless the command says not to),
        // then told its size, as Win32 does through WM_WINDOWPOSCHANGED.
        if (command != SW_SHOWNOACTIVATE && command != SW_SHOWNA)
            fake::send(handle, WM_ACTIVATE, WA_ACTIVE, 0);
        RECT client{};
        GetClientRect(handle, &client);
        fake::send(handle, WM_SIZE, SIZE_RESTORED, fake::sizeParameter(client));
    }
    // Returns the previous visibility, for both showing and hiding.
    return wasVisible ? TRUE : FALSE;
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    record("MonitorFromPoint " + std::to_string(point.x) + "," + std::to_string(point.y)
           + (flags == MONITOR_DEFAULTTONEAREST ? " nearest" : " other"));
    // Every point maps to the same monitor handle.
    return reinterpret_cast<HMONITOR>(static_cast<UINT_PTR>(0x30000));
}

BOOL GetMessageW(MSG *message, HWND, UINT, UINT)
{
    State &s = state();
    // Idle steps run one at a time and only while the queue is empty, so a message a step posts is
    // delivered before the next step runs.
    while (s.queue.empty() && s.nextIdleStep < s.system.idleSteps.size())
        s.system.idleSteps[s.nextIdleStep++]();
    // When no messages and no idle steps remain, the call logs the starvation and returns -1
    // instead of blocking forever.
    if (s.queue.empty()) {
        record("GetMessageW starved");
        return -1;
    }
    *message = s.queue.front();
    s.queue.pop_front();
    // A WM_QUIT is still copied out, so its wParam carries the exit code while FALSE ends the
    // loop.
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG *)
{
    // No keyboard translation is modelled.
    return FALSE;
}

LRESULT DispatchMessageW(const MSG *message)
{
    // Dispatch goes through send, so the quit message, which has no window, is dropped here.
    return fake::send(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageW(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Posting to an unknown window queues nothing. PostQuitMessage skips this check because its
    // message has no window.
    if (!fake::window(handle))
        return FALSE;
    state().queue.push_back(MSG{handle, message, wparam, lparam, 0, POINT{0, 0}});
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    record("PostQuitMessage " + std::to_string(exitCode));
    state().queue.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, 0, POINT{0, 0}});
}

HMODULE LoadLibraryA(LPCSTR fileName)
{
    record(std::string("LoadLibraryA ") + fileName);
    // Every library name loads and gets the same handle; FreeLibrary accepts any handle.
    return reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(0x50000));
}

FARPROC GetProcAddress(HMODULE, LPCSTR procName)
{
    // Only EnableNonClientDpiScaling resolves, and only when nonClientScaling is set, so both a
    // present and a missing entry point can be exercised.
    if (std::strcmp(procName, "EnableNonClientDpiScaling") != 0 || !fake::system().nonClientScaling)
        return nullptr;
    return reinterpret_cast<FARPROC>(
        reinterpret_cast<void (*)()>(&fake::fakeEnableNonClientDpiScaling));
}

BOOL FreeLibrary(HMODULE)
{
    record("FreeLibrary");
    return TRUE;
}

BOOL AttachConsole(DWORD processId)
{
    record(processId == ATTACH_PARENT_PROCESS ? "AttachConsole parent" : "AttachConsole other");
    // Whether a parent console exists comes from the configuration, whatever process id is passed.
    return fake::system().parentConsole ? TRUE : FALSE;
}

BOOL AllocConsole()
{
    record("AllocConsole");
    return fake::system().allocConsoleWorks ? TRUE : FALSE;
}

BOOL IsDebuggerPresent()
{
    return fake::system().debuggerAttached ? TRUE : FALSE;
}

LPWSTR GetCommandLineW()
{
    // The text here is never parsed, because CommandLineToArgvW takes its list from
    // system().arguments.
    static wchar_t commandLine[] = L"quillara.exe";
    return commandLine;
}

LPWSTR *CommandLineToArgvW(LPCWSTR, int *argc)
{
    record("CommandLineToArgvW");
    State &s = state();
    // Unset arguments model a failed split: argc is 0 and the result is null.
    if (!s.system.arguments) {
        *argc = 0;
        return nullptr;
    }
    // The configured list is used whole, so its first entry plays the program path that
    // ReadCommandLineArguments skips.
    auto block = std::make_unique<std::vector<std::wstring>>(*s.system.arguments);
    // One extra slot stays null after the last pointer, ending the array the way argv ends. The
    // strings live in the heap block, so the pointers stay valid until LocalFree.
    auto pointers = std::make_unique<wchar_t *[]>(block->size() + 1);
    for (std::size_t i = 0; i < block->size(); ++i)
        pointers[i] = (*block)[i].data();
    *argc = static_cast<int>(block->size());
    LPWSTR *argv = pointers.get();
    s.argumentBlocks.push_back(std::move(block));
    s.argumentPointers.push_back(std::move(pointers));
    return argv;
}

HLOCAL LocalFree(HLOCAL memory)
{
    State &s = state();
    // Only pointer arrays handed out by CommandLineToArgvW are released, which returns null.
    // Anything else is logged and returned as it came.
    for (std::size_t i = 0; i < s.argumentPointers.size(); ++i) {
        if (s.argumentPointers[i].get() == memory) {
            record("LocalFree arguments");
            s.argumentPointers.erase(s.argumentPointers.begin() + static_cast<long>(i));
            s.argumentBlocks.erase(s.argumentBlocks.begin() + static_cast<long>(i));
            return nullptr;
        }
    }
    record("LocalFree unknown");
    return memory;
}

DWORD GetLastError()
{
    return state().lastError;
}

int WideCharToMultiByte(UINT codePage,
                        DWORD flags,
                        LPCWSTR wide,
                        int wideLength,
                        LPSTR multiByte,
                        int multiByteLength,
                        LPCSTR,
                        LPBOOL)
{
    // Another code page, a non-strict call or a null text fails with 0 and leaves lastError
    // unchanged.
    if (codePage != CP_UTF8 || !(flags & WC_ERR_INVALID_CHARS) || !wide)
        return 0; // the host asks only for strict UTF-8
    // A negative length means the text is null-terminated and includes the terminator, which is
    // encoded too, so L"ab" needs 3 bytes.
    const std::size_t length = wideLength < 0 ? std::wcslen(wide) + 1
                                              : static_cast<std::size_t>(wideLength);
    std::string utf8;
    for (std::size_t i = 0; i < length; ++i) {
        // Masking to 16 bits makes each element act as one UTF-16 code unit, even where wchar_t is
        // wider.
        char32_t c = static_cast<char32_t>(wide[i]) & 0xffff;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs a low one inside the length. A missing one reads as 0 and
            // fails with ERROR_NO_UNICODE_TRANSLATION.
            const char32_t low = i + 1 < length ? (static_cast<char32_t>(wide[i + 1]) & 0xffff) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                state().lastError = ERROR_NO_UNICODE_TRANSLATION;
                return 0;
            }
            // Joins the pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, which is then encoded in 4 bytes.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            state().lastError = ERROR_NO_UNICODE_TRANSLATION;
            return 0;
        }
        // The code point's range picks 1 to 4 bytes; U+00E9 falls in the two-byte case and becomes
        // C3 A9.
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    const int needed = static_cast<int>(utf8.size());
    // A zero buffer length is a size query that returns the byte count without writing anything.
    if (multiByteLength == 0)
        return needed;
    // A buffer that is too small gets nothing written, and the call fails with
    // ERROR_INSUFFICIENT_BUFFER.
    if (multiByteLength < needed) {
        state().lastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    // Only the counted bytes are copied; with a length of -1 the terminator is among them.
    std::memcpy(multiByte, utf8.data(), utf8.size());
    return needed;
}

LSTATUS RegGetValueW(
    HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, LPDWORD type, PVOID data, LPDWORD dataSize)
{
    record("RegGetValueW " + std::string(key == HKEY_CURRENT_USER ? "HKCU\\" : "other\\")
           + fake::narrow(subKey) + " " + fake::narrow(value)
           + ((flags & RRF_RT_REG_DWORD) == RRF_RT_REG_DWORD ? " dword" : " any"));
    const fake::System &s = fake::system();
    // lightThemeValue decides the result, whatever key, subkey or value name was asked for.
    switch (s.lightThemeValue) {
    case fake::RegistryValue::Absent:
        return ERROR_FILE_NOT_FOUND;
    case fake::RegistryValue::WrongType:
        return ERROR_UNSUPPORTED_TYPE; // a text value asked for as a DWORD
    case fake::RegistryValue::Dword:
        break;
    }
    // 4 is the value of REG_DWORD.
    if (type)
        *type = 4;
    // A null or too-small size gets ERROR_MORE_DATA with the needed size written back, and data is
    // left untouched.
    if (!dataSize || *dataSize < sizeof(DWORD)) {
        if (dataSize)
            *dataSize = sizeof(DWORD);
        return ERROR_MORE_DATA;
    }
    // data must be non-null once the size is large enough.
    std::memcpy(data, &s.lightTheme, sizeof(DWORD));
    *dataSize = sizeof(DWORD);
    return ERROR_SUCCESS;
}

HRESULT DwmSetWindowAttribute(HWND handle, DWORD attribute, LPCVOID value, DWORD size)
{
    std::string shown = "size " + std::to_string(size);
    // A 4-byte value is logged as a signed integer, so TRUE logs as 1; any other size is logged
    // only by its size.
    if (size == 4) {
        std::int32_t flag = 0;
        std::memcpy(&flag, value, sizeof flag);
        shown = std::to_string(flag);
    }
    record("DwmSetWindowAttribute " + fake::name(handle) + " " + std::to_string(attribute) + " "
           + shown);
    return S_OK;
}

HRESULT CoInitializeEx(LPVOID, DWORD coInit)
{
    record(coInit == COINIT_APARTMENTTHREADED ? "CoInitializeEx apartment-threaded"
                                              : "CoInitializeEx other");
    return S_OK;
}

void CoUninitialize()
{
    record("CoUninitialize");
}

int freopen_s(FILE **stream, const char *fileName, const char *mode, FILE *oldStream)
{
    // Any stream other than stdout uses reopenStderrWorks.
    const bool isOut = oldStream == stdout;
    record(std::string("freopen_s ") + fileName + " " + mode + " "
           + (isOut                 ? "stdout"
              : oldStream == stderr ? "stderr"
                                    : "other"));
    const bool works = isOut ? fake::system().reopenStdoutWorks : fake::system().reopenStderrWorks;
    *stream = works ? oldStream : nullptr;
    return works ? 0 : EBADF;
}

int _fileno(FILE *stream)
{
    // Streams other than stdout and stderr map to descriptor 0.
    return stream == stdout ? 1 : stream == stderr ? 2 : 0;
}

int _dup2(int from, int to)
{
    record("_dup2 " + std::to_string(from) + " " + std::to_string(to));
    // The call is only logged and always reports success.
    return 0;
}
