#pragma once

#include <windows.h>

#include <string>

// The host's top-level window: registers its window class once per process, opens a DPI-scaled
// overlapped window (hidden), gives its title bar the system's light or dark look, keeps one
// child window (the content view) filling its client area and turns the window's messages into
// calls of the virtual hooks below.
class Win32Window
{
public:
    struct Point
    {
        int x = 0;
        int y = 0;
    };
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window hidden, at origin with size (both in 96-DPI units, scaled by the DPI of
    // the monitor nearest to origin). True when the window exists and OnOpened agreed. Opening an
    // open window first destroys the earlier one.
    bool Open(const std::wstring &title, const Point &origin, const Size &size);

    // When set, the window's destruction posts the quit message that ends the message loop.
    void SetQuitOnDestroy(bool quitOnDestroy) { m_quitOnDestroy = quitOnDestroy; }

    HWND GetHandle() const { return m_window; }

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // Runs once the native window exists; false makes Open fail.
    virtual bool OnOpened() { return true; }
    // Runs when the window is destroyed and when the object is.
    virtual void OnTeardown() {}

    // Makes child the only content: parented, filling the client area, focused.
    void SetContentView(HWND child);
    // Shows the window in its normal state; returns whether it was visible before.
    bool Reveal();
    RECT ClientArea() const;

private:
    static LRESULT CALLBACK StaticWindowProc(HWND window,
                                             UINT message,
                                             WPARAM wparam,
                                             LPARAM lparam);
    static Win32Window *FromHandle(HWND window);
    void Teardown();

    bool m_quitOnDestroy = false;
    HWND m_window = nullptr;
    HWND m_content = nullptr;
};

// Gives the window's title bar the dark look when the user chose dark applications, the light one
// otherwise; changes nothing when the choice cannot be read.
void ApplyTitleBarTheme(HWND window);
