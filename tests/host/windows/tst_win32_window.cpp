/*
 * Tests Win32Window on top of fake_win32, which keeps native windows, a registry value, monitor
 * DPI and a text log of Win32 calls. init() resets that state before every test. Each test sets
 * system values through fake::system(), opens a ProbeWindow, and compares either the logged calls,
 * filtered by prefix with seen(), or the native window's rectangle and visibility. ProbeWindow
 * makes the protected content-view members public and records whether the native window already
 * existed when OnOpened ran.
 */
#include "fake_win32.h"
#include "win32_window.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Name the window class is registered under; the class test looks it up by this name.
constexpr wchar_t kWindowClass[] = L"APP_HOST_WIN32_WINDOW";

class ProbeWindow final : public Win32Window
{
public:
    bool agree = true;
    int opened = 0;
    bool existedWhenOpened = false;

    using Win32Window::ClientArea;
    using Win32Window::SetContentView;

protected:
    bool OnOpened() override
    {
        ++opened;
        // True only if the native handle already exists when the hook runs.
        existedWhenOpened = fake::window(GetHandle()) != nullptr;
        return agree;
    }
    // Logged, so the hook's place among the recorded calls can be checked.
    void OnTeardown() override { fake::record("teardown hook"); }
};

bool open(ProbeWindow &window)
{
    return window.Open(L"Quillara", Win32Window::Point{10, 10}, Win32Window::Size{1440, 900});
}

// The recorded calls that start with one of the prefixes, in order.
QStringList seen(const std::vector<std::string> &prefixes)
{
    QStringList calls;
    for (const std::string &call : fake::callsStartingWith(prefixes))
        calls.append(QString::fromStdString(call));
    return calls;
}

} // namespace

class TstWin32Window final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts from a fresh fake system and an empty call log.
    void init() { fake::reset(); }

    void opensHiddenAtTheScaledRectangle_data();
    void opensHiddenAtTheScaledRectangle();
    void titleBarFollowsTheSystemTheme_data();
    void titleBarFollowsTheSystemTheme();
    void themeSwitchReachesTheOpenWindow();
    void nonClientScalingWhereTheSystemOffersIt_data();
    void nonClientScalingWhereTheSystemOffersIt();
    void openingFails_data();
    void openingFails();
    void contentViewFillsTheWindowAndTakesTheFocus();
    void closingEndsTheLoopOnlyWhenAsked_data();
    void closingEndsTheLoopOnlyWhenAsked();
    void windowClassLivesWhileAnyWindowObjectDoes();
    void openingAgainReplacesTheWindow();
};

void TstWin32Window::opensHiddenAtTheScaledRectangle_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("expected");

    const QPoint origin(10, 10);
    const QSize size(1440, 900);
    QTest::newRow("96 dpi") << 96 << origin << size << QRect(10, 10, 1440, 900);
    // Coordinates and sizes scale by dpi/96 and are cut toward zero: at 120 dpi the origin 10
    // becomes 12.5, cut to 12, and 1440x900 becomes 1800x1125.
    QTest::newRow("120 dpi, 12.5 cut to 12") << 120 << origin << size << QRect(12, 12, 1800, 1125);
    QTest::newRow("144 dpi") << 144 << origin << size << QRect(15, 15, 2160, 1350);
    QTest::newRow("192 dpi") << 192 << origin << size << QRect(20, 20, 2880, 1800);
    // At 120 dpi, 9 gives 11.25 and becomes 11, 3 gives 3.75 and becomes 3, 1001 gives 1251.25 and
    // becomes 1251, and 7 gives 8.75 and becomes 8; rounding would have given 4 and 9.
    QTest::newRow("fractions cut toward zero")
        << 120 << QPoint(9, 3) << QSize(1001, 7) << QRect(11, 3, 1251, 8);
}

void TstWin32Window::opensHiddenAtTheScaledRectangle()
{
    QFETCH(int, dpi);
    QFETCH(QPoint, origin);
    QFETCH(QSize, size);
    QFETCH(QRect, expected);
    fake::system().monitorDpi = static_cast<UINT>(dpi);

    ProbeWindow window;
    QVERIFY(window.Open(L"Quillara",
                        Win32Window::Point{origin.x(), origin.y()},
                        Win32Window::Size{size.width(), size.height()}));
    QCOMPARE(window.opened, 1);
    QVERIFY(window.existedWhenOpened);

    // The monitor is found by the unscaled origin, before the window exists.
    const QString created = u"CreateWindowExW Quillara %1,%2 %3x%4 hidden overlapped"_s
                                .arg(expected.x())
                                .arg(expected.y())
                                .arg(expected.width())
                                .arg(expected.height());
    QCOMPARE(seen({"MonitorFromPoint", "GetMonitorDpi", "CreateWindowExW"}),
             QStringList({u"MonitorFromPoint %1,%2 nearest"_s.arg(origin.x()).arg(origin.y()),
                          u"GetMonitorDpi"_s,
                          created}));
    const fake::Window *native = fake::window(window.GetHandle());
    QVERIFY(native);
    QCOMPARE(QRect(native->rect.left,
                   native->rect.top,
                   native->rect.right - native->rect.left,
                   native->rect.bottom - native->rect.top),
             expected);
    // The window is created hidden, and opening does not show it.
    QVERIFY(!native->visible);
}

void TstWin32Window::titleBarFollowsTheSystemTheme_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<uint>("lightTheme");
    QTest::addColumn<QString>("expected"); // the attribute call, or none

    const auto dword = int(fake::RegistryValue::Dword);
    // A registry value of 0 turns the attribute on (1), and any nonzero value turns it off (0), as
    // the row with 2 shows.
    QTest::newRow("dark applications") << dword << 0u << u"DwmSetWindowAttribute Quillara 20 1"_s;
    QTest::newRow("light applications") << dword << 1u << u"DwmSetWindowAttribute Quillara 20 0"_s;
    QTest::newRow("another value counts as light")
        << dword << 2u << u"DwmSetWindowAttribute Quillara 20 0"_s;
    // When the value is missing or is not a DWORD, no attribute call is made at all.
    QTest::newRow("value absent") << int(fake::RegistryValue::Absent) << 0u << QString();
    QTest::newRow("value of another type")
        << int(fake::RegistryValue::WrongType) << 0u << QString();
}

void TstWin32Window::titleBarFollowsTheSystemTheme()
{
    QFETCH(int, value);
    QFETCH(uint, lightTheme);
    QFETCH(QString, expected);
    fake::system().lightThemeValue = fake::RegistryValue(value);
    fake::system().lightTheme = lightTheme;

    ProbeWindow window;
    QVERIFY(open(window));
    // The theme is read from the current user's AppsUseLightTheme value, requested as a DWORD.
    QVERIFY(fake::called("RegGetValueW HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes"
                         "\\Personalize AppsUseLightTheme dword"));
    QCOMPARE(seen({"DwmSetWindowAttribute"}),
             expected.isEmpty() ? QStringList() : QStringList{expected});
}

void TstWin32Window::themeSwitchReachesTheOpenWindow()
{
    fake::system().lightThemeValue = fake::RegistryValue::Dword;
    fake::system().lightTheme = 0;
    ProbeWindow window;
    QVERIFY(open(window));

    // Back to light: the dark title bar is turned off again, not left on.
    fake::system().lightTheme = 1;
    // The colorization message makes the window read the theme again, and the window answers 0.
    QCOMPARE(fake::send(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED), LRESULT(0));
    // The first call came from opening under the dark theme; the second came from the message.
    QCOMPARE(seen({"DwmSetWindowAttribute"}),
             QStringList({u"DwmSetWindowAttribute Quillara 20 1"_s,
                          u"DwmSetWindowAttribute Quillara 20 0"_s}));
}

void TstWin32Window::nonClientScalingWhereTheSystemOffersIt_data()
{
    QTest::addColumn<bool>("offered");
    QTest::newRow("offered") << true;
    QTest::newRow("missing") << false;
}

void TstWin32Window::nonClientScalingWhereTheSystemOffersIt()
{
    QFETCH(bool, offered);
    fake::system().nonClientScaling = offered;

    ProbeWindow window;
    QVERIFY(open(window));
    // User32.dll is loaded and freed whether or not EnableNonClientDpiScaling is found in it, and
    // that call is made between the two only when it is offered.
    QStringList expected = {u"LoadLibraryA User32.dll"_s};
    if (offered)
        expected.append(u"EnableNonClientDpiScaling Quillara"_s);
    expected.append(u"FreeLibrary"_s);
    QCOMPARE(seen({"LoadLibraryA", "EnableNonClientDpiScaling", "FreeLibrary"}), expected);
}

void TstWin32Window::openingFails_data()
{
    QTest::addColumn<bool>("creationFails");
    QTest::addColumn<int>("opened");
    // When creation fails the hook never runs; when the hook refuses, it has run once. Either way
    // no top-level window is left visible.
    QTest::newRow("no window") << true << 0;
    QTest::newRow("the hook refuses") << false << 1;
}

void TstWin32Window::openingFails()
{
    QFETCH(bool, creationFails);
    QFETCH(int, opened);
    fake::system().createWindowFails = creationFails;

    ProbeWindow window;
    window.agree = false;
    QVERIFY(!open(window));
    QCOMPARE(window.opened, opened);
    QVERIFY(!fake::anyTopLevelWindowVisible());
}

void TstWin32Window::contentViewFillsTheWindowAndTakesTheFocus()
{
    ProbeWindow window;
    QVERIFY(open(window));
    // Registers a plain class for the child so the fake can create it with default message
    // handling.
    fake::registerSystemClass(L"CHILD", DefWindowProcW);
    // As in Win32, a child window needs a parent from the start: it waits in the message-only
    // space until the window adopts it.
    QVERIFY(!CreateWindowExW(
        0, L"CHILD", L"child", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    HWND child = CreateWindowExW(
        0, L"CHILD", L"child", WS_CHILD, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    QVERIFY(child);

    window.SetContentView(child);
    // SetContentView makes the window the child's parent.
    QCOMPARE(fake::window(child)->parent, window.GetHandle());
    // The client area, not the window with its frame.
    QVERIFY(fake::called("MoveWindow child 0,0 1424x861 repaint"));
    // Setting the content also gives it the keyboard focus.
    QCOMPARE(fake::focusedWindow(), child);

    // Dragged to a monitor of another DPI: the system's suggested rectangle, and the content
    // follows the new client area.
    RECT suggested{5, 6, 705, 506};
    // WM_DPICHANGED carries the suggested rectangle in lParam; the window answers 0.
    QCOMPARE(fake::send(window.GetHandle(),
                        WM_DPICHANGED,
                        0x00780078,
                        reinterpret_cast<LPARAM>(&suggested)),
             LRESULT(0));
    // The window moves to that rectangle, 700x500 at 5,6, without changing z-order or activation.
    QVERIFY(fake::called("SetWindowPos Quillara 5,6 700x500 no-z-order no-activate"));
    const RECT moved = fake::window(window.GetHandle())->rect;
    QCOMPARE(QRect(moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top),
             QRect(5, 6, 700, 500));
    const RECT content = fake::window(child)->rect;
    // The child fills the new client area: in the fake the frame takes 16 by 39, as 1440x900 gave
    // 1424x861, so 700x500 gives 684x461; left and top are 0, so right and bottom serve as width
    // and height.
    QCOMPARE(QRect(content.left, content.top, content.right, content.bottom), QRect(0, 0, 684, 461));

    SetFocus(nullptr);
    // After focus is cleared, activating the window gives it back to the content.
    QCOMPARE(fake::send(window.GetHandle(), WM_ACTIVATE, 1), LRESULT(0));
    QCOMPARE(fake::focusedWindow(), child);
}

void TstWin32Window::closingEndsTheLoopOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("quitOnDestroy");
    QTest::newRow("quit on destroy") << true;
    QTest::newRow("no quit") << false;
}

void TstWin32Window::closingEndsTheLoopOnlyWhenAsked()
{
    QFETCH(bool, quitOnDestroy);
    ProbeWindow window;
    QVERIFY(open(window));
    window.SetQuitOnDestroy(quitOnDestroy);
    const HWND handle = window.GetHandle();
    // Drops the calls made while opening, so only the closing ones are compared.
    fake::forgetCalls();

    // The user closes the window: the default handling destroys it.
    fake::send(handle, WM_CLOSE);
    QVERIFY(!fake::window(handle));
    // The object forgets its handle once the native window is destroyed.
    QCOMPARE(window.GetHandle(), nullptr);

    // Teardown runs after DestroyWindow, and the quit message with code 0 comes last, only when
    // asked for.
    QStringList expected = {u"DestroyWindow Quillara"_s, u"teardown hook"_s};
    if (quitOnDestroy)
        expected.append(u"PostQuitMessage 0"_s);
    QCOMPARE(seen({"DestroyWindow", "teardown hook", "PostQuitMessage"}), expected);
}

void TstWin32Window::windowClassLivesWhileAnyWindowObjectDoes()
{
    auto first = std::make_unique<ProbeWindow>();
    auto second = std::make_unique<ProbeWindow>();
    QVERIFY(open(*first));
    QVERIFY(open(*second));
    // Two windows but one registration: only the first window opened registers the class.
    QCOMPARE(seen({"RegisterClassExW"}), QStringList{u"RegisterClassExW APP_HOST_WIN32_WINDOW"_s});

    const std::optional<WNDCLASSEXW> windowClass = fake::registeredClass(kWindowClass);
    QVERIFY(windowClass);
    QCOMPARE(windowClass->style, UINT(CS_HREDRAW | CS_VREDRAW));
    QCOMPARE(windowClass->hCursor, LoadCursorW(nullptr, IDC_ARROW));
    QCOMPARE(windowClass->hIcon, LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101)));
    // No background brush and no menu are set.
    QCOMPARE(windowClass->hbrBackground, nullptr);
    QCOMPARE(windowClass->lpszMenuName, nullptr);

    first.reset();
    // Destroying one object leaves the class registered while another still exists, and that
    // other's native window survives.
    QVERIFY(fake::registeredClass(kWindowClass));
    QVERIFY(fake::window(second->GetHandle()));
    second.reset();
    // The class is unregistered when the last window object is destroyed.
    QVERIFY(!fake::registeredClass(kWindowClass));

    // A later window registers the class again.
    ProbeWindow third;
    QVERIFY(open(third));
    QVERIFY(fake::registeredClass(kWindowClass));
}

void TstWin32Window::openingAgainReplacesTheWindow()
{
    ProbeWindow window;
    QVERIFY(open(window));
    const HWND earlier = window.GetHandle();
    QVERIFY(open(window));
    // The earlier native window is gone and the new handle is live.
    QVERIFY(!fake::window(earlier));
    QVERIFY(fake::window(window.GetHandle()));
    const QString created = u"CreateWindowExW Quillara 10,10 1440x900 hidden overlapped"_s;
    // The earlier window is destroyed before the new one is created, with the same scaled
    // rectangle both times.
    QCOMPARE(seen({"CreateWindowExW", "DestroyWindow"}),
             QStringList({created, u"DestroyWindow Quillara"_s, created}));
}

// No Qt application object is created; everything runs against the fake Win32 layer.
QTEST_APPLESS_MAIN(TstWin32Window)
#include "tst_win32_window.moc"
