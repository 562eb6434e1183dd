#pragma once

// Steers the recording fake of the Windows interface (windows.h and its neighbours in this
// folder) and of the engine's embedding library (fake_embedding.cpp), and reads what the host
// did with them. Usage in a test:
//
//     fake::reset();                          // a fresh process: no windows, nothing recorded
//     fake::system().monitorDpi = 144;        // inject what the system answers
//     fake::system().idleSteps.push_back([] { fake::closeMainWindow(); });
//     QCOMPARE(wWinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT), 0);
//     QVERIFY(fake::called("ShowWindow Quillara normal"));
//
// Every call is recorded as one line of text ("CreateWindowExW Quillara 15,15 2160x1350 hidden");
// windows are named by their title. Messages go to the window procedures in the order Windows
// delivers them: sent ones at once, posted ones when the message loop takes them.

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fake {

enum class RegistryValue { Absent, Dword, WrongType };

// What the fake system answers. Reset by reset().
struct System
{
    // The console of the process that started the program, and a debugger.
    bool parentConsole = false;
    bool debuggerAttached = false;
    bool allocConsoleWorks = true;
    bool reopenStdoutWorks = true;
    bool reopenStderrWorks = true;

    // The split command line; nullopt: the split fails.
    std::optional<std::vector<std::wstring>> arguments = std::vector<std::wstring>{
        L"C:\\Program Files\\Quillara\\quillara.exe"};

    // HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize, AppsUseLightTheme.
    RegistryValue lightThemeValue = RegistryValue::Absent;
    DWORD lightTheme = 1;

    // Whether User32.dll offers EnableNonClientDpiScaling.
    bool nonClientScaling = true;
    bool createWindowFails = false;

    // The embedding library: the monitor's DPI, and what creating the view controller gives.
    UINT monitorDpi = 96;
    bool engineFails = false;
    bool viewFails = false;
    // Messages of the top-level window that the engine (a plugin) handles, with their results.
    std::map<UINT, LRESULT> engineHandles;

    // Run one by one whenever the message loop finds the queue empty, as a user acting on the
    // program; when none is left the loop gets an error (recorded as "GetMessageW starved").
    std::vector<std::function<void()>> idleSteps;
};

struct Window
{
    std::wstring className;
    std::wstring title;
    DWORD style = 0;
    RECT rect{};
    HWND parent = nullptr;
    bool visible = false;
    LONG_PTR userData = 0;
    WNDPROC procedure = nullptr;
};

void reset();
System &system();

// Every call so far, in order; the ones starting with one of the prefixes; whether one was made.
const std::vector<std::string> &calls();
std::vector<std::string> callsStartingWith(const std::vector<std::string> &prefixes);
bool called(const std::string &call);
void record(const std::string &call);
// Drops what was recorded so far, so a test looks only at what follows.
void forgetCalls();

// The windows that exist now.
const Window *window(HWND handle);
HWND findWindow(const std::wstring &title);
HWND focusedWindow();
bool anyTopLevelWindowVisible();
std::optional<WNDCLASSEXW> registeredClass(const std::wstring &name);

// Delivers a message now, as SendMessage would; the procedure's result.
LRESULT send(HWND handle, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
// What a user closing the main window does: posts WM_CLOSE to the window titled "Quillara".
void closeMainWindow();

// A window class that is there without the host registering it (the engine's view), unrecorded.
void registerSystemClass(const std::wstring &name, WNDPROC procedure);

std::string narrow(const std::wstring &text);
std::string messageName(UINT message);

// The last launch settings the view controller was created with, and how many controllers live.
struct EngineRecord
{
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring applicationLibraryPath;
    std::string entrypoint;
    std::vector<std::string> entrypointArguments;
    int liveControllers = 0;
};
EngineRecord &engine();

} // namespace fake
