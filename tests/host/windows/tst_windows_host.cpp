/*
 * Runs the Windows host's entry point and its EngineWindow against a fake of Win32 and the engine
 * that records each call as text, then checks which calls were made and in what order. init()
 * calls fake::reset() before every test and data row, and each test then sets flags on
 * fake::system() to choose how the fake system behaves, for example a failing engine, a missing
 * parent console or a command line that cannot be split. A test either runs wWinMain through
 * runProgram() or opens an EngineWindow directly and sends it messages with fake::send(). seen()
 * filters the call log by prefix for the comparison. fake::engine(), findWindow() and
 * registeredClass() then confirm that controllers, windows and the window class are gone.
 */
#include "engine_window.h"
#include "fake_win32.h"
#include "startup_utils.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Declared without a body so the tests can call the host's entry point directly, as Windows would.
int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int);

namespace {

// The class name the host registers; the tests check that it is unregistered again when the run
// ends, whether it succeeded or failed.
constexpr wchar_t kWindowClass[] = L"APP_HOST_WIN32_WINDOW";

int runProgram()
{
    // No instance handles and no command line are passed; the arguments the host reads come from
    // fake::system().arguments through the fake CommandLineToArgvW.
    return wWinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
}

// Keeps only the logged calls that start with one of the prefixes, in the order they were made, as
// a QStringList so QCOMPARE can print both lists when they differ.
QStringList seen(const std::vector<std::string> &prefixes)
{
    QStringList calls;
    for (const std::string &call : fake::callsStartingWith(prefixes))
        calls.append(QString::fromStdString(call));
    return calls;
}

// A QString's UTF-16 code units one by one, unpaired surrogates included.
std::wstring units(const QString &text)
{
    // Copying unit by unit, with no conversion, keeps lone surrogates such as 0xD800 that the
    // argument rows feed to the host.
    std::wstring wide;
    for (QChar c : text)
        wide += static_cast<wchar_t>(c.unicode());
    return wide;
}

// Turns std::string results into QByteArrays so that QCOMPARE can compare and print the UTF-8
// bytes.
QList<QByteArray> bytes(const std::vector<std::string> &texts)
{
    QList<QByteArray> list;
    for (const std::string &text : texts)
        list.append(QByteArray::fromStdString(text));
    return list;
}

} // namespace

class TstWindowsHost final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and every data row, so flags, idle steps and the call log never carry
    // over from one row to the next.
    void init() { fake::reset(); }

    void startsAndClosesInOrder();
    void consoleAtStart_data();
    void consoleAtStart();
    void failsWhenTheEngineCannotStart_data();
    void failsWhenTheEngineCannotStart();
    void argumentsWithoutTheProgramPath_data();
    void argumentsWithoutTheProgramPath();
    void absentTextIsEmpty();
    void engineSeesMessagesFirst_data();
    void engineSeesMessagesFirst();
    void closingIsNeverSwallowed_data();
    void closingIsNeverSwallowed();
    void failedEngineGetsNoMessages();
};

void TstWindowsHost::startsAndClosesInOrder()
{
    // A DWORD registry value of 0 for the light theme is what leads to the DWM attribute call with
    // the value 1 in the expected list.
    fake::system().lightThemeValue = fake::RegistryValue::Dword;
    fake::system().lightTheme = 0;
    // The only idle step closes the main window, which ends the run after the first frame is
    // shown.
    fake::system().idleSteps.push_back([] { fake::closeMainWindow(); });

    QCOMPARE(runProgram(), 0);

    // The client area of 1440 x 900 less the fake's frame of 16 x 39.
    const QStringList expected = {
        u"AttachConsole parent"_s,
        u"CoInitializeEx apartment-threaded"_s,
        u"CommandLineToArgvW"_s,
        u"LocalFree arguments"_s,
        u"RegisterClassExW APP_HOST_WIN32_WINDOW"_s,
        u"MonitorFromPoint 10,10 nearest"_s,
        u"GetMonitorDpi"_s,
        u"CreateWindowExW Quillara 10,10 1440x900 hidden overlapped"_s,
        u"EnableNonClientDpiScaling Quillara"_s,
        u"DwmSetWindowAttribute Quillara 20 1"_s,
        u"CreateViewController 1424x861"_s,
        u"CreateWindowExW view 0,0 1424x861 visible"_s,
        u"plugin connectivity registrar=connectivity visible=0"_s,
        u"plugin file_selector registrar=file_selector visible=0"_s,
        u"plugin firebase_core registrar=firebase_core visible=0"_s,
        u"plugin url_launcher registrar=url_launcher visible=0"_s,
        u"SetParent view Quillara"_s,
        u"MoveWindow view 0,0 1424x861 repaint"_s,
        u"SetFocus view"_s,
        u"SetNextFrameCallback"_s,
        u"ForceRedraw"_s,
        // The message loop: the first frame shows the window, then the user closes it.
        u"frame rendered"_s,
        u"ShowWindow Quillara normal"_s,
        // Shown, the window is activated and told its size: the view keeps the focus and the
        // whole client area.
        u"SetFocus view"_s,
        u"MoveWindow view 0,0 1424x861 repaint"_s,
        u"DestroyWindow Quillara"_s,
        u"DestroyViewController"_s,
        u"DestroyWindow view"_s,
        u"PostQuitMessage 0"_s,
        u"CoUninitialize"_s,
        u"UnregisterClassW APP_HOST_WIN32_WINDOW"_s,
    };
    // The arithmetic behind the sizes is 1440 - 16 = 1424 and 900 - 39 = 861. GetMessageW is in
    // the filter but not in the expected list, so the comparison also asserts that no logged entry
    // starts with it.
    QCOMPARE(seen({"AttachConsole",
                   "CoInitializeEx",
                   "CommandLineToArgvW",
                   "LocalFree",
                   "RegisterClassExW",
                   "MonitorFromPoint",
                   "GetMonitorDpi",
                   "CreateWindowExW",
                   "EnableNonClientDpiScaling",
                   "DwmSetWindowAttribute",
                   "CreateViewController",
                   "plugin",
                   "SetParent",
                   "MoveWindow",
                   "SetFocus",
                   "SetNextFrameCallback",
                   "ForceRedraw",
                   "frame rendered",
                   "ShowWindow",
                   "DestroyWindow",
                   "DestroyViewController",
                   "PostQuitMessage",
                   "CoUninitialize",
                   "UnregisterClassW",
                   "GetMessageW"}),
             expected);

    // The project paths are relative to the data folder. A liveControllers count of 0 and the
    // missing class together show that teardown released both.
    const fake::EngineRecord &engine = fake::engine();
    QCOMPARE(engine.assetsPath, std::wstring(L"data\\assets"));
    QCOMPARE(engine.icuDataPath, std::wstring(L"data\\icudtl.dat"));
    QCOMPARE(engine.applicationLibraryPath, std::wstring(L"data\\app.so"));
    QCOMPARE(engine.entrypoint, std::string());
    QCOMPARE(engine.liveControllers, 0);
    QVERIFY(!fake::registeredClass(kWindowClass));
}

// Each row sets whether there is a parent console, whether a debugger is attached, whether
// AllocConsole works and whether reopening the streams works, and gives the console calls
// expected.
void TstWindowsHost::consoleAtStart_data()
{
    QTest::addColumn<bool>("parentConsole");
    QTest::addColumn<bool>("debugger");
    QTest::addColumn<bool>("allocWorks");
    QTest::addColumn<bool>("reopenWorks");
    QTest::addColumn<QStringList>("expected");

    const QString attach = u"AttachConsole parent"_s;
    // With a parent console only AttachConsole is made, even when a debugger is attached.
    QTest::newRow("started from a command prompt")
        << true << true << true << true << QStringList{attach};
    // With neither a parent console nor a debugger, no console is allocated at all.
    QTest::newRow("double-click without a debugger")
        << false << false << true << true << QStringList{attach};
    QTest::newRow("debugger, no parent console") << false << true << true << true
                                                 << QStringList{attach,
                                                                u"AllocConsole"_s,
                                                                u"freopen_s CONOUT$ w stdout"_s,
                                                                u"freopen_s CONOUT$ w stderr"_s,
                                                                u"ResyncOutputStreams"_s};
    // When freopen_s fails, each stream gets a _dup2 right after its own freopen_s, and the output
    // streams are still resynchronised at the end.
    QTest::newRow("debugger, reopening fails") << false << true << true << false
                                               << QStringList{attach,
                                                              u"AllocConsole"_s,
                                                              u"freopen_s CONOUT$ w stdout"_s,
                                                              u"_dup2 1 1"_s,
                                                              u"freopen_s CONOUT$ w stderr"_s,
                                                              u"_dup2 1 2"_s,
                                                              u"ResyncOutputStreams"_s};
    // If AllocConsole fails, nothing is reopened and nothing is resynchronised.
    QTest::newRow("debugger, no console can be made")
        << false << true << false << true << QStringList{attach, u"AllocConsole"_s};
}

void TstWindowsHost::consoleAtStart()
{
    QFETCH(bool, parentConsole);
    QFETCH(bool, debugger);
    QFETCH(bool, allocWorks);
    QFETCH(bool, reopenWorks);
    QFETCH(QStringList, expected);
    fake::System &system = fake::system();
    system.parentConsole = parentConsole;
    system.debuggerAttached = debugger;
    system.allocConsoleWorks = allocWorks;
    system.reopenStdoutWorks = reopenWorks;
    // Both streams take the same flag, so no row makes only one of them fail.
    system.reopenStderrWorks = reopenWorks;
    system.engineFails = true; // the console comes before everything else; no need to go on

    runProgram();
    QCOMPARE(seen({"AttachConsole", "AllocConsole", "freopen_s", "_dup2", "ResyncOutputStreams"}),
             expected);
}

// The two rows make the start fail at two different points: in the engine, or in the view.
void TstWindowsHost::failsWhenTheEngineCannotStart_data()
{
    QTest::addColumn<bool>("engineFails");
    QTest::addColumn<bool>("viewFails");
    QTest::newRow("no engine") << true << false;
    QTest::newRow("no view") << false << true;
}

void TstWindowsHost::failsWhenTheEngineCannotStart()
{
    QFETCH(bool, engineFails);
    QFETCH(bool, viewFails);
    fake::system().engineFails = engineFails;
    fake::system().viewFails = viewFails;

    // Both failures give exit code 1 and the same single message starting with "Failed". The view
    // controller is still destroyed once, which the liveControllers check confirms.
    QCOMPARE(runProgram(), 1);
    // At once: no plugins, no window shown, no message loop; COM is left as it is.
    QCOMPARE(seen({"Failed",
                   "plugin",
                   "ShowWindow",
                   "GetMessageW",
                   "PostQuitMessage",
                   "CoUninitialize",
                   "DestroyViewController"}),
             QStringList({u"Failed to create view controller."_s, u"DestroyViewController"_s}));
    QCOMPARE(fake::engine().liveControllers, 0);
    // Even after a failed start, neither the main window nor the window class is left behind.
    QVERIFY(!fake::findWindow(L"Quillara"));
    QVERIFY(!fake::registeredClass(kWindowClass));
}

// Each row gives the split command line, with the program path first, and the UTF-8 arguments the
// engine must get without that path.
void TstWindowsHost::argumentsWithoutTheProgramPath_data()
{
    QTest::addColumn<bool>("splitFails");
    QTest::addColumn<QStringList>("commandLine");
    QTest::addColumn<QList<QByteArray>>("expected");

    const QString program = u"C:\\Program Files\\Quillara\\quillara.exe"_s;
    QTest::newRow("the program path alone") << false << QStringList{program} << QList<QByteArray>();
    QTest::newRow("in order, an empty one kept")
        << false << QStringList{program, u"one"_s, u""_s, u"two words"_s}
        << QList<QByteArray>{"one", "", "two words"};
    // Each of the two Arabic letters becomes two bytes. U+1F9B7 reaches the host as a surrogate
    // pair and leaves as one four-byte sequence.
    QTest::newRow("Arabic and a character beyond the BMP")
        << false << QStringList{program, u"\u0633\u0646"_s, QString::fromUcs4(U"\U0001F9B7")}
        << QList<QByteArray>{"\xd8\xb3\xd9\x86", "\xf0\x9f\xa6\xb7"};
    // A high surrogate followed by 'b', and a lone low surrogate, each give an empty argument,
    // while "a" and "c" on either side convert as usual.
    QTest::newRow("an unpaired surrogate empties that one alone")
        << false
        << QStringList{program, u"a"_s, QChar(0xD800) + u"b"_s, QString(QChar(0xDC00)), u"c"_s}
        << QList<QByteArray>{"a", "", "", "c"};
    // An empty optional makes the fake split fail, so the engine gets no arguments and nothing is
    // freed.
    QTest::newRow("the split fails") << true << QStringList() << QList<QByteArray>();
}

void TstWindowsHost::argumentsWithoutTheProgramPath()
{
    QFETCH(bool, splitFails);
    QFETCH(QStringList, commandLine);
    QFETCH(QList<QByteArray>, expected);
    if (splitFails) {
        fake::system().arguments.reset();
    } else {
        std::vector<std::wstring> split;
        for (const QString &argument : commandLine)
            split.push_back(units(argument));
        fake::system().arguments = split;
    }
    fake::system().engineFails = true; // the arguments are in the launch settings by then

    runProgram();
    // The arguments are checked twice: as the engine got them during the run, and from a direct
    // call below.
    QCOMPARE(bytes(fake::engine().entrypointArguments), expected);
    // The direct call splits the fake command line a second time, which is why two LocalFree calls
    // are counted when the split works.
    QCOMPARE(bytes(ReadCommandLineArguments()), expected);
    // What the split gave back is freed each time.
    QCOMPARE(seen({"LocalFree"}).size(), splitFails ? 0 : 2);
}

void TstWindowsHost::absentTextIsEmpty()
{
    // A null pointer gives the same empty result as an empty string.
    QCOMPARE(Utf16ToUtf8(nullptr), std::string());
    QCOMPARE(Utf16ToUtf8(L""), std::string());
}

// For each message, a row either lets the host handle it or has the engine claim it; baseHandling
// is a call prefix that shows the host's own handling ran.
void TstWindowsHost::engineSeesMessagesFirst_data()
{
    QTest::addColumn<uint>("message");
    QTest::addColumn<bool>("engineHandles");
    QTest::addColumn<QString>("baseHandling"); // a call the host's own handling makes
    QTest::addColumn<bool>("expectBaseHandling");

    const QString reload = u"ReloadSystemFonts"_s;
    const QString fill = u"MoveWindow view"_s;
    QTest::newRow("font change: fonts reloaded") << uint(WM_FONTCHANGE) << false << reload << true;
    QTest::newRow("font change handled by the engine")
        << uint(WM_FONTCHANGE) << true << reload << false;
    QTest::newRow("size: the view fills the window") << uint(WM_SIZE) << false << fill << true;
    QTest::newRow("size handled by the engine") << uint(WM_SIZE) << true << fill << false;
}

void TstWindowsHost::engineSeesMessagesFirst()
{
    QFETCH(uint, message);
    QFETCH(bool, engineHandles);
    QFETCH(QString, baseHandling);
    QFETCH(bool, expectBaseHandling);

    // The window is opened directly, without wWinMain, so only its own message handling is under
    // test.
    EngineWindow window(EngineProject::FromDataFolder(L"data"));
    QVERIFY(window.Open(L"Quillara", Win32Window::Point{10, 10}, Win32Window::Size{1440, 900}));
    // The claim is made after Open, so the messages that opening sends are handled as usual. The
    // value 42 marks the engine's result.
    if (engineHandles)
        fake::system().engineHandles[message] = 42;
    // Clearing the log leaves only the calls caused by the message sent below.
    fake::forgetCalls();

    const LRESULT result = fake::send(window.GetHandle(), message);
    // A claimed message returns the engine's value and skips the host's handling; an unclaimed one
    // returns 0 after the host handles it.
    QCOMPARE(result, engineHandles ? LRESULT(42) : LRESULT(0));
    QCOMPARE(!seen({baseHandling.toStdString()}).isEmpty(), expectBaseHandling);
}

// Each row lists the messages the engine claims while the window is closed.
void TstWindowsHost::closingIsNeverSwallowed_data()
{
    QTest::addColumn<QList<uint>>("claimed");
    QTest::newRow("close claimed") << QList<uint>{WM_CLOSE};
    QTest::newRow("destroy claimed") << QList<uint>{WM_DESTROY};
    QTest::newRow("both claimed") << QList<uint>{WM_CLOSE, WM_DESTROY};
}

void TstWindowsHost::closingIsNeverSwallowed()
{
    QFETCH(QList<uint>, claimed);
    EngineWindow window(EngineProject::FromDataFolder(L"data"));
    QVERIFY(window.Open(L"Quillara", Win32Window::Point{10, 10}, Win32Window::Size{1440, 900}));
    // This makes destroying the window post PostQuitMessage 0, the last call checked below.
    window.SetQuitOnDestroy(true);
    for (uint message : claimed)
        fake::system().engineHandles[message] = 1;
    fake::forgetCalls();

    // Even when the engine claims WM_CLOSE or WM_DESTROY, the window is still destroyed, its
    // controller released and the quit posted, in that order.
    fake::send(window.GetHandle(), WM_CLOSE);
    // The window object drops its handle once the window is destroyed.
    QCOMPARE(window.GetHandle(), nullptr);
    QCOMPARE(fake::engine().liveControllers, 0);
    QCOMPARE(seen({"DestroyWindow Quillara", "DestroyViewController", "PostQuitMessage"}),
             QStringList(
                 {u"DestroyWindow Quillara"_s, u"DestroyViewController"_s, u"PostQuitMessage 0"_s}));
}

void TstWindowsHost::failedEngineGetsNoMessages()
{
    // The controller of an engine that failed stays until the window object goes; a font change
    // in that time reaches the window, not the missing engine.
    fake::system().engineFails = true;
    EngineWindow window(EngineProject::FromDataFolder(L"data"));
    // Open reports the failed engine, but the window object and its handle stay in place for the
    // send below.
    QVERIFY(!window.Open(L"Quillara", Win32Window::Point{10, 10}, Win32Window::Size{1440, 900}));
    fake::forgetCalls();
    // The message returns 0, and the log has neither a fonts reload nor an engine-handled entry.
    QCOMPARE(fake::send(window.GetHandle(), WM_FONTCHANGE), LRESULT(0));
    QCOMPARE(seen({"ReloadSystemFonts", "engine handled"}), QStringList());
}

// Runs the tests without creating a Qt application object.
QTEST_APPLESS_MAIN(TstWindowsHost)
#include "tst_windows_host.moc"
