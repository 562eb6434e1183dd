/*
 * Runs the built quillara program as a child process on Qt's offscreen platform and checks the
 * trace lines it prints on standard output, its exit code and its error output. run() starts the
 * program with a tracing variable set and collects both outputs line by line. The tests compare
 * those lines with the expected startup order, the arguments encoded as JSON, and the failure
 * paths. The last test calls the helpers from command_line.h directly, without a process.
 */
#include "command_line.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TstHost final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startsInOrderAndShowsAfterTheFirstFrame();
    void argumentsArriveInOrder_data();
    void argumentsArriveInOrder();
    void startedFromAnotherFolder();
    void failsCleanly_data();
    void failsCleanly();
    void unreadableArgumentBecomesEmpty();

private:
    // What one run of the program left behind; exitCode stays -1 and both lists stay empty when
    // the run timed out.
    struct Run
    {
        int exitCode = -1;
        bool crashed = false;
        QStringList out;
        QStringList err;
    };
    Run run(const QString &program, const QStringList &arguments, const QString &workingDir = {});

    // Private runtime folder handed to every child through XDG_RUNTIME_DIR.
    QTemporaryDir m_runtime;
    const QString m_program = QStringLiteral(QUILLARA_BINARY_DIR "/quillara");
};

void TstHost::initTestCase()
{
    // Every test depends on the built program, so this stops early if it is missing.
    QVERIFY(QFile::exists(m_program));
    QVERIFY(m_runtime.isValid());
}

TstHost::Run TstHost::run(const QString &program,
                          const QStringList &arguments,
                          const QString &workingDir)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen lets the program make windows without a display; the trace variable makes it print
    // the lines the tests compare.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QUILLARA_TEST_TRACE"_s, u"1"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
    process.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    Run result;
    // A run still going after 60 seconds is killed and reported as crashed, with no output kept.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.crashed = true;
        return result;
    }
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    // Empty lines are dropped, so a trailing newline does not add an empty entry.
    result.out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    result.err = QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return result;
}

void TstHost::startsInOrderAndShowsAfterTheFirstFrame()
{
    const Run r = run(m_program, {});
    QVERIFY2(!r.crashed, qPrintable(r.err.join(u'\n')));
    QCOMPARE(r.exitCode, 0);
    // Every plugin is registered and the first frame is drawn while the window is still hidden
    // (visible=0); only then is it shown and a frame reaches the screen.
    const QStringList expected{
        u"arguments []"_s,
        u"plugin connectivity quillara/connectivity,quillara/connectivity_status visible=0"_s,
        u"plugin file_selector quillara/file_selector visible=0"_s,
        u"plugin firebase_core quillara/firebase_core visible=0"_s,
        u"plugin url_launcher quillara/url_launcher visible=0"_s,
        u"first-frame visible=0"_s,
        u"shown"_s,
        u"frame-on-screen"_s,
    };
    QCOMPARE(r.out, expected);
    QVERIFY(!r.err.contains(u"Failed to create view controller."_s));
}

void TstHost::argumentsArriveInOrder_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("none") << QStringList();
    QTest::newRow("one") << QStringList{u"--verbose"_s};
    QTest::newRow("empty argument stays") << QStringList{u"a"_s, QString(), u"b c"_s};
    // Non-ASCII text checks that arguments keep their UTF-8 on the way into the program.
    QTest::newRow("Arabic") << QStringList{u"مرحبا"_s, u"x"_s};
}

void TstHost::argumentsArriveInOrder()
{
    QFETCH(QStringList, arguments);
    const Run r = run(m_program, arguments);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!r.out.isEmpty());
    // The first trace line is the arguments as a compact JSON array, e.g. ["a","","b c"] for the
    // third row, so an empty argument is still a separate entry.
    const QString expected = u"arguments "_s
                             + QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(arguments))
                                                     .toJson(QJsonDocument::Compact));
    QCOMPARE(r.out.first(), expected);
}

void TstHost::startedFromAnotherFolder()
{
    // A "data" folder in the current folder must not be the one the program uses.
    QTemporaryDir elsewhere;
    QVERIFY(QDir(elsewhere.path()).mkpath(u"data"_s));
    const Run r = run(m_program, {}, elsewhere.path());
    QCOMPARE(r.exitCode, 0);
    // The run completes to a frame on screen despite the decoy data folder in its working
    // directory.
    QVERIFY(r.out.contains(u"frame-on-screen"_s));
}

void TstHost::failsCleanly_data()
{
    QTest::addColumn<QString>("module"); // copied as data/app.so; empty: none there

    const QString modules = QStringLiteral(QUILLARA_BINARY_DIR "/tests/fake_modules/");
    QTest::newRow("app.so missing") << QString();
    QTest::newRow("no entry point") << modules + u"tst_engine_app_noentry.so"_s;
    QTest::newRow("entry fails") << modules + u"tst_engine_app_failing.so"_s;
}

void TstHost::failsCleanly()
{
    QFETCH(QString, module);

    // A copy of the program in a folder of its own, with the data folder the row asks for.
    QTemporaryDir install;
    QVERIFY(install.isValid());
    const QString program = install.filePath(u"quillara"_s);
    QVERIFY(QFile::copy(m_program, program));
    // The copy keeps the original's permissions so it can still be executed.
    QVERIFY(QFile::setPermissions(program, QFile::permissions(m_program)));
    if (!module.isEmpty()) {
        QVERIFY(QDir(install.path()).mkpath(u"data"_s));
        QVERIFY(QFile::copy(module, install.filePath(u"data/app.so"_s)));
    }

    const Run r = run(program, {u"x"_s});
    QVERIFY(!r.crashed);
    // Each failure ends in exit code 1 rather than a crash, with the message printed exactly once.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.count(u"Failed to create view controller."_s), 1);
    // Nothing was registered and no window was shown.
    QCOMPARE(r.out, QStringList());
}

void TstHost::unreadableArgumentBecomesEmpty()
{
    // Valid UTF-8 is decoded, while any invalid byte makes the whole result empty rather than a
    // partial or replaced string.
    QCOMPARE(utf8Argument("plain"), u"plain"_s);
    QCOMPARE(utf8Argument(""), QString());
    QCOMPARE(utf8Argument("caf\xc3\xa9"), u"café"_s);
    QCOMPARE(utf8Argument("bad\xff\xfe"), QString());

    // argc is 5, so the trailing nullptr is never read; argv[0] is left out, and the invalid and
    // empty entries both become empty strings in their own places.
    const char *argv[] = {"/usr/bin/quillara", "one", "bad\xff", "", "three", nullptr};
    QCOMPARE(readCommandLineArguments(5, argv),
             QStringList({u"one"_s, QString(), QString(), u"three"_s}));
}

// No GUI application is needed here, since the windows belong to the child processes.
QTEST_GUILESS_MAIN(TstHost)
#include "tst_host.moc"
