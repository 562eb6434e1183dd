/*
 * Opens the host's top-level window and routes its messages to a Win32Window object. Open
 * registers the window class on first use through the WindowClassRegistrar singleton, scales the
 * origin and size by the DPI of the nearest monitor, and passes the object as the creation
 * parameter. StaticWindowProc stores that pointer in the window's user data on WM_NCCREATE, and
 * every later message reaches the object's virtual HandleMessage through FromHandle. A global
 * count of live objects lets Teardown unregister the class once the last object is gone.
 * ApplyTitleBarTheme reads the user's app-theme choice from the registry and sets the dark title
 * bar to match.
 */
#include "win32_window.h"

#include "embedding/engine_embedding.h"
#include "resource.h"

#include <dwmapi.h>

namespace {

// A single class name shared by every Win32Window object, so the class is registered once and not
// once per window.
constexpr wchar_t kWindowClassName[] = L"APP_HOST_WIN32_WINDOW";

constexpr wchar_t kPersonalizeKey[]
    = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
// The desktop window manager's immersive dark mode attribute; older SDK headers lack its name.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

using EnableNonClientDpiScalingFunction = BOOL(WINAPI *)(HWND);

// Every Win32Window object alive; the window class goes when the last one does.
int g_activeWindowCount = 0;

// The window class, registered on first use and kept until no window object is left.
class WindowClassRegistrar
{
public:
    // A function-local static, created on the first call and shared after that.
    static WindowClassRegistrar &Instance()
    {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    // Only the first call registers, so the procedure passed then is the one the class keeps;
    // later calls ignore their argument and return the name.
    const wchar_t *GetWindowClass(WNDPROC procedure)
    {
        if (!m_registered) {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof(windowClass);
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = procedure;
            windowClass.cbClsExtra = 0;
            windowClass.cbWndExtra = 0;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpszClassName = kWindowClassName;
            // A failed registration shows up as a failed window creation.
            ::RegisterClassExW(&windowClass);
            // Set even when the registration failed, so no further attempt is made until
            // UnregisterWindowClass runs.
            m_registered = true;
        }
        return kWindowClassName;
    }

    // Clears the flag, so the next GetWindowClass registers the class again.
    void UnregisterWindowClass()
    {
        ::UnregisterClassW(kWindowClassName, nullptr);
        m_registered = false;
    }

private:
    bool m_registered = false;
};

// Scales the title bar and frame with the DPI where the system offers it (older systems lack the
// call; per-monitor awareness of the second version does it on its own).
void EnableFullDpiSupportIfAvailable(HWND window)
{
    // Each load is balanced by the FreeLibrary below, and the function is called before that.
    HMODULE user32 = ::LoadLibraryA("User32.dll");
    if (!user32)
        return;
    // The detour through void(*)() is the one function pointer cast that no compiler warns about.
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
        reinterpret_cast<void (*)()>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    // Null when User32.dll lacks the export.
    if (enable)
        enable(window);
    ::FreeLibrary(user32);
}

// Truncates toward zero. For example, at 144 DPI the factor is 1.5, so an origin of 10 gives 15, a
// width of 1440 gives 2160, and 7 gives 10.
int Scale(int source, double scaleFactor)
{
    return static_cast<int>(source * scaleFactor);
}

} // namespace

Win32Window::Win32Window()
{
    ++g_activeWindowCount;
}

// The count drops before Teardown, so that when the last object dies Teardown sees zero and
// unregisters the class. Inside the destructor, OnTeardown runs Win32Window's own version, because
// the derived part is already gone.
Win32Window::~Win32Window()
{
    --g_activeWindowCount;
    Teardown();
}

bool Win32Window::Open(const std::wstring &title, const Point &origin, const Size &size)
{
    // Destroys any earlier window. The class stays registered, because this object is still
    // counted.
    Teardown();

    const wchar_t *windowClass = WindowClassRegistrar::Instance().GetWindowClass(StaticWindowProc);

    // The unscaled origin is the one used to pick the monitor.
    const POINT target = {static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // For example, 144 DPI gives 1.5, and 96 DPI gives 1.0, which leaves the sizes as they are.
    const double scaleFactor = embedding::GetMonitorDpi(monitor) / 96.0;

    // Without WS_VISIBLE the window starts hidden, and Reveal shows it later. Passing this is what
    // lets StaticWindowProc find the object.
    HWND window = ::CreateWindowExW(0,
                                    windowClass,
                                    title.c_str(),
                                    WS_OVERLAPPEDWINDOW,
                                    Scale(origin.x, scaleFactor),
                                    Scale(origin.y, scaleFactor),
                                    Scale(size.width, scaleFactor),
                                    Scale(size.height, scaleFactor),
                                    nullptr,
                                    nullptr,
                                    ::GetModuleHandleW(nullptr),
                                    this);
    if (!window)
        return false;

    // The title bar gets its theme before OnOpened runs, so a window shown from that hook already
    // has the right look.
    ApplyTitleBarTheme(window);
    return OnOpened();
}

LRESULT CALLBACK Win32Window::StaticWindowProc(HWND window,
                                               UINT message,
                                               WPARAM wparam,
                                               LPARAM lparam)
{
    // The first message that carries the object pointer. Earlier messages find no user data and go
    // to DefWindowProcW. Setting m_window here makes it valid for messages such as WM_SIZE that
    // arrive before CreateWindowExW returns. This message then falls through to DefWindowProcW,
    // which lets creation go on.
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        ::SetWindowLongPtrW(window,
                            GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        EnableFullDpiSupportIfAvailable(window);
        static_cast<Win32Window *>(create->lpCreateParams)->m_window = window;
    } else if (Win32Window *that = FromHandle(window)) {
        return that->HandleMessage(window, message, wparam, lparam);
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

// Reads the stored pointer back; a window without user data gives nullptr.
Win32Window *Win32Window::FromHandle(HWND window)
{
    return reinterpret_cast<Win32Window *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so that the teardown destroys no window a second time.
        m_window = nullptr;
        // Runs OnTeardown. Unregistration cannot happen here, because this object still counts as
        // live.
        Teardown();
        // PostQuitMessage(0) makes the message loop's GetMessageW return zero, with exit code 0.
        if (m_quitOnDestroy)
            ::PostQuitMessage(0);
        return 0;
    // The suggested rectangle is applied as given, in the pixels of the new DPI.
    case WM_DPICHANGED: {
        const RECT *suggested = reinterpret_cast<const RECT *>(lparam);
        ::SetWindowPos(window,
                       nullptr,
                       suggested->left,
                       suggested->top,
                       suggested->right - suggested->left,
                       suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    // GetClientRect gives left and top of zero, so the content view fills the whole client area.
    case WM_SIZE: {
        const RECT area = ClientArea();
        if (m_content) {
            ::MoveWindow(m_content,
                         area.left,
                         area.top,
                         area.right - area.left,
                         area.bottom - area.top,
                         TRUE);
        }
        return 0;
    }
    // wparam is not checked, so focus moves to the content on deactivation as well as activation.
    case WM_ACTIVATE:
        if (m_content)
            ::SetFocus(m_content);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyTitleBarTheme(window);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

// Needs an open window. A previous content view is replaced but not destroyed.
void Win32Window::SetContentView(HWND child)
{
    m_content = child;
    ::SetParent(child, m_window);
    const RECT area = ClientArea();
    ::MoveWindow(child, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    ::SetFocus(child);
}

// The result reports earlier visibility, so the first reveal of a freshly opened window returns
// false.
bool Win32Window::Reveal()
{
    return ::ShowWindow(m_window, SW_SHOWNORMAL) != 0;
}

// Stays all zeros when GetClientRect fails, because its result is ignored.
RECT Win32Window::ClientArea() const
{
    RECT area{};
    ::GetClientRect(m_window, &area);
    return area;
}

// OnTeardown runs on every call, even when there is no window. The class is unregistered only from
// the destructor of the last live object, since every other caller is itself still counted.
void Win32Window::Teardown()
{
    OnTeardown();
    if (m_window) {
        ::DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (g_activeWindowCount == 0)
        WindowClassRegistrar::Instance().UnregisterWindowClass();
}

void ApplyTitleBarTheme(HWND window)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    const LONG status = ::RegGetValueW(HKEY_CURRENT_USER,
                                       kPersonalizeKey,
                                       kLightThemeValue,
                                       RRF_RT_REG_DWORD,
                                       nullptr,
                                       &lightTheme,
                                       &size);
    // A missing value, or one that is not a DWORD (RRF_RT_REG_DWORD restricts the type), leaves
    // the title bar unchanged.
    if (status != ERROR_SUCCESS)
        return;
    // Zero means the user chose dark apps; any nonzero value passes FALSE explicitly, so switching
    // back to light also takes effect.
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}
