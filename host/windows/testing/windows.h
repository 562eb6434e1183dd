/*
 * Declares, with the Windows names and signatures, the integer aliases, handle types, structures,
 * constants and calls that the host's sources name, so that they compile unchanged against this
 * header. Each handle kind is a pointer to its own incomplete struct, so an HWND and an HKEY are
 * different types that never convert into one another without a cast. Calling-convention words
 * such as WINAPI and CALLBACK expand to nothing. Only declarations appear here; fake_win32.h
 * describes how the recorded behaviour of the calls is steered and read.
 */
#pragma once

// A recording stand-in for the part of the Windows interface that the host uses, so that the
// host's sources compile and run in tests on Linux. Written from what the host needs: the types,
// constants and calls below, nothing more. fake_win32.h steers it and reads what was called.
//
// wchar_t is 32 bits wide on Linux; the fake treats each wchar_t as one UTF-16 code unit.

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using LSTATUS = LONG;
using HRESULT = std::int32_t;
using ATOM = WORD;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using WCHAR = wchar_t;
using LPWSTR = wchar_t *;
using PWSTR = wchar_t *;
using LPCWSTR = const wchar_t *;
using LPSTR = char *;
using LPCSTR = const char *;
using LPBOOL = BOOL *;
using LPVOID = void *;
using LPCVOID = const void *;
using LPDWORD = DWORD *;
using PVOID = void *;

// FAKE_WIN32_HANDLE(HWND) expands to "struct HWND__; using HWND = HWND__ *". The struct is
// declared and never defined, so a handle can be stored, compared and cast but never dereferenced.
#define FAKE_WIN32_HANDLE(name) \
    struct name##__; \
    using name = name##__ *
FAKE_WIN32_HANDLE(HWND);
FAKE_WIN32_HANDLE(HINSTANCE);
FAKE_WIN32_HANDLE(HMONITOR);
FAKE_WIN32_HANDLE(HICON);
FAKE_WIN32_HANDLE(HBRUSH);
FAKE_WIN32_HANDLE(HMENU);
FAKE_WIN32_HANDLE(HKEY);
#undef FAKE_WIN32_HANDLE
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HLOCAL = void *;

#define WINAPI
#define CALLBACK
#define APIENTRY
#define TRUE 1
#define FALSE 0

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using FARPROC = INT_PTR (*)();

// LONG is 32 bits here as on Windows, so POINT and RECT keep the Windows field widths.
struct POINT
{
    LONG x;
    LONG y;
};

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSEXW
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

// The fields keep the Windows order, with cy before cx and y before x. The host reads only
// lpCreateParams, during WM_NCCREATE.
struct CREATESTRUCTW
{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

// Truncates the id to 16 bits and carries it as a pointer value, so a resource number fits where a
// name string is expected. For example, 32512 becomes a pointer whose value is 32512.
#define MAKEINTRESOURCEW(id) \
    (reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(static_cast<WORD>(id))))
#define IDC_ARROW MAKEINTRESOURCEW(32512)

// Messages
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_FONTCHANGE 0x001D
// Comes before WM_CREATE; the host's window procedure uses it to attach its object to the new
// window.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
// lParam points to the RECT that the system suggests for the new DPI.
#define WM_DPICHANGED 0x02E0
#define WM_DWMCOLORIZATIONCOLORCHANGED 0x0320
// The first message number of the range that Windows leaves to applications.
#define WM_APP 0x8000

// Window and class styles, window positions, showing
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define WS_OVERLAPPED 0x00000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// WS_OVERLAPPED is zero, so the combination is 0x00C00000 | 0x00080000 | 0x00040000 | 0x00020000 |
// 0x00010000 = 0x00CF0000.
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8
#define SW_SHOWDEFAULT 10
#define WA_ACTIVE 1
#define SIZE_RESTORED 0
// The value -3 turned into a handle; given as a parent, it makes a message-only window.
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3)))
// A negative index that selects the per-window value which Window::userData in fake_win32.h holds.
#define GWLP_USERDATA (-21)
#define MONITOR_DEFAULTTONEAREST 0x00000002

// Consoles, text conversion, the registry, errors
#define ATTACH_PARENT_PROCESS (static_cast<DWORD>(-1))
#define CP_UTF8 65001
#define WC_ERR_INVALID_CHARS 0x00000080
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<UINT_PTR>(0x80000001)))
#define RRF_RT_REG_DWORD 0x00000010
// The LSTATUS that the registry calls return on success; ApplyTitleBarTheme compares against it.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_MORE_DATA 234L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_UNSUPPORTED_TYPE 1630L
#define S_OK 0

// Windows and their classes
ATOM RegisterClassExW(const WNDCLASSEXW *windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
HMODULE GetModuleHandleW(LPCWSTR moduleName);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// The last argument reaches the window procedure as CREATESTRUCTW::lpCreateParams while the window
// is being created, before this call returns.
HWND CreateWindowExW(DWORD exStyle,
                     LPCWSTR className,
                     LPCWSTR windowName,
                     DWORD style,
                     int x,
                     int y,
                     int width,
                     int height,
                     HWND parent,
                     HMENU menu,
                     HINSTANCE instance,
                     LPVOID parameter);
BOOL DestroyWindow(HWND window);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Returns the value that was stored before.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetClientRect(HWND window, RECT *rect);
HWND SetParent(HWND child, HWND parent);
HWND SetFocus(HWND window);
// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL ShowWindow(HWND window, int command);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);

// Messages
BOOL GetMessageW(MSG *message, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG *message);
LRESULT DispatchMessageW(const MSG *message);
BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exitCode);

// Libraries
HMODULE LoadLibraryA(LPCSTR fileName);
// Callers must cast the FARPROC to the real signature before they call it.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// The process: consoles, the debugger, the command line, memory
BOOL AttachConsole(DWORD processId);
BOOL AllocConsole();
BOOL IsDebuggerPresent();
LPWSTR GetCommandLineW();
HLOCAL LocalFree(HLOCAL memory);
DWORD GetLastError();

// With a zero output length, returns the number of bytes that the conversion needs.
int WideCharToMultiByte(UINT codePage,
                        DWORD flags,
                        LPCWSTR wide,
                        int wideLength,
                        LPSTR multiByte,
                        int multiByteLength,
                        LPCSTR defaultChar,
                        LPBOOL usedDefaultChar);

// The registry
LSTATUS RegGetValueW(HKEY key,
                     LPCWSTR subKey,
                     LPCWSTR value,
                     DWORD flags,
                     LPDWORD type,
                     PVOID data,
                     LPDWORD dataSize);
