/*
 * Exercises EngineViewController against fake application modules built next to the tests: a good
 * one whose entry puts a label named fakeAppLabel on the root view, and others with no entry or a
 * failing entry. Each test builds a controller from goodProject(), sometimes changing its library
 * or entry name. It then checks the engine, view, current EngineContext, plugin registrars,
 * lifecycle and fonts that the controller exposes. Controllers are built on the stack or in a
 * unique_ptr, so their teardown is part of what is checked.
 */
#include "engine/app_lifecycle.h"
#include "engine/engine.h"
#include "engine/engine_context.h"
#include "engine/plugin_registrar.h"
#include "engine/view_controller.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

class TstViewController final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsTheEntryOnARootView();
    void firstFrameIsRenderedWhileHidden();
    void deletingShutsDown();
    void failsCleanly_data();
    void failsCleanly();
    void registrarsByName();
    void closeIsNeverClaimed();
    void lifecycleFollowsTheApplicationState();
    void reloadingFontsKeepsTheBundledOnes();

private:
    // Path of a fake application module in the build tree; kind picks the variant, e.g. "good"
    // gives .../tst_engine_app_good.so.
    static QString module(const char *kind)
    {
        return QStringLiteral(QUILLARA_BINARY_DIR "/tests/fake_modules/tst_engine_app_")
               + QLatin1StringView(kind) + u".so"_s;
    }
    static EngineProject goodProject()
    {
        EngineProject project;
        project.assetsPath = QStringLiteral(QUILLARA_SOURCE_DIR "/assets");
        project.applicationLibraryPath = module("good");
        // An empty string sits between two entries and one entry holds a space, so tests can tell
        // whether arguments are dropped, joined or split.
        project.entrypointArguments = {u"a"_s, QString(), u"b c"_s};
        return project;
    }
};

void TstViewController::runsTheEntryOnARootView()
{
    EngineViewController controller(800, 600, goodProject());
    QVERIFY(controller.engine());
    QVERIFY(controller.view());
    QCOMPARE(controller.view()->size(), QSize(800, 600));

    auto *label = controller.view()->findChild<QLabel *>(u"fakeAppLabel"_s);
    QVERIFY(label);
    // The fake entry joins its arguments with "|", so the empty middle argument shows as "||" and
    // "b c" stays one argument.
    QCOMPARE(label->text(), u"a||b c"_s);

    EngineContext *context = controller.engine()->context();
    // Building the controller makes its engine's context the current one; deletingShutsDown checks
    // that it is cleared again.
    QCOMPARE(EngineContext::current(), context);
    QCOMPARE(context->rootView(), controller.view());
    QCOMPARE(context->programVersion(), u"1.0.0"_s);
    QCOMPARE(context->messenger(), controller.engine()->messenger());
    // Asset paths resolve against the project's assetsPath.
    QCOMPARE(context->assetPath(u"images/logo.png"),
             QStringLiteral(QUILLARA_SOURCE_DIR "/assets/images/logo.png"));
}

void TstViewController::firstFrameIsRenderedWhileHidden()
{
    EngineViewController controller(400, 300, goodProject());
    QVERIFY(controller.view());
    int frames = 0;
    controller.setNextFrameCallback([&] { ++frames; });
    controller.forceRedraw();
    // QTRY_COMPARE spins the event loop because the frame arrives asynchronously; the view is
    // never shown, so the frame must come while the window is hidden.
    QTRY_COMPARE(frames, 1);
    QVERIFY(!controller.view()->isVisible());

    // The callback is for the next frame only.
    controller.forceRedraw();
    // Waits long enough for a second, unwanted call to land before the count is checked.
    QTest::qWait(20);
    QCOMPARE(frames, 1);
}

void TstViewController::deletingShutsDown()
{
    auto controller = std::make_unique<EngineViewController>(400, 300, goodProject());
    // QPointer turns null when its QObject is destroyed, so these record whether deleting the
    // controller really destroys the view, the label the entry built and the engine.
    QPointer<QWidget> view = controller->view();
    QPointer<QLabel> label = view->findChild<QLabel *>(u"fakeAppLabel"_s);
    QPointer<Engine> engine = controller->engine();
    QVERIFY(label);
    controller.reset();
    QVERIFY(!view);
    QVERIFY(!label);
    QVERIFY(!engine);
    // Teardown also clears the current context, so nothing refers to the destroyed engine.
    QCOMPARE(EngineContext::current(), nullptr);
}

void TstViewController::failsCleanly_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QByteArray>("entrypoint");

    // Each row breaks loading at a different step: the file itself, the default entry symbol, an
    // entry name the good module lacks, and an entry that runs but reports failure.
    QTest::newRow("library missing") << u"/nonexistent/app.so"_s << QByteArray();
    QTest::newRow("no entry point") << module("noentry") << QByteArray();
    QTest::newRow("named entry missing") << module("good") << QByteArray("not_there");
    QTest::newRow("entry fails") << module("failing") << QByteArray();
}

void TstViewController::failsCleanly()
{
    QFETCH(QString, library);
    QFETCH(QByteArray, entrypoint);

    EngineProject project = goodProject();
    project.applicationLibraryPath = library;
    // An empty entrypoint leaves the default entry in use; only the third row names one.
    project.entrypoint = entrypoint;
    // Counted before construction, so widgets built by a failing entry and left alive would show
    // up as a larger count.
    const int widgetsBefore = QApplication::allWidgets().size();
    EngineViewController controller(400, 300, project);
    QVERIFY(!controller.engine());
    QVERIFY(!controller.view());
    // Nothing the entry built is left behind, and nothing answers as the current context.
    QCOMPARE(QApplication::allWidgets().size(), widgetsBefore);
    QCOMPARE(EngineContext::current(), nullptr);
    // Calls on a failed controller are harmless.
    controller.setNextFrameCallback([] {});
    // A failed controller has no engine or view, yet these calls must not crash.
    controller.forceRedraw();
}

void TstViewController::registrarsByName()
{
    EngineViewController controller(400, 300, goodProject());
    Engine *engine = controller.engine();
    // Registrars are handed out per name: asking again for "first" returns the same object, and
    // pluginNames lists both names asked for.
    PluginRegistrar *first = engine->pluginRegistrar(u"first"_s);
    PluginRegistrar *second = engine->pluginRegistrar(u"second"_s);
    QCOMPARE(engine->pluginRegistrar(u"first"_s), first);
    QVERIFY(first != second);
    QCOMPARE(engine->pluginNames(), QStringList({u"first"_s, u"second"_s}));
    QCOMPARE(first->messenger(), engine->messenger());
    QCOMPARE(first->view(), controller.view());
}

void TstViewController::closeIsNeverClaimed()
{
    EngineViewController controller(400, 300, goodProject());
    Engine *engine = controller.engine();
    int offered = 0;
    // The delegate claims every event it is offered by returning true.
    engine->pluginRegistrar(u"greedy"_s)->addTopLevelEventDelegate(nullptr, [&](QWidget *, QEvent *) {
        ++offered;
        return true;
    });
    QWidget window;
    QEvent show(QEvent::Show);
    // A Show event that the delegate claims is reported as handled.
    QVERIFY(engine->handleTopLevelWindowEvent(&window, &show));
    QCloseEvent close;
    // The close event is still offered to the delegate, as the count of 2 shows, but the engine
    // reports it unhandled whatever the delegate returns.
    QVERIFY(!engine->handleTopLevelWindowEvent(&window, &close));
    QCOMPARE(offered, 2);
}

void TstViewController::lifecycleFollowsTheApplicationState()
{
    EngineViewController controller(400, 300, goodProject());
    AppLifecycle *lifecycle = controller.engine()->lifecycle();
    // A fresh engine starts in the Resumed state.
    QCOMPARE(lifecycle->state(), AppLifecycleState::Resumed);
    int resumed = 0;
    connect(lifecycle, &AppLifecycle::resumed, this, [&] { ++resumed; });
    lifecycle->setState(AppLifecycleState::Inactive);
    lifecycle->setState(AppLifecycleState::Resumed);
    // Setting the state it already has emits nothing, so of the two Resumed calls only the one
    // after Inactive counts.
    lifecycle->setState(AppLifecycleState::Resumed);
    QCOMPARE(resumed, 1);
    QCOMPARE(appLifecycleStateName(lifecycle->state()), u"resumed"_s);
}

void TstViewController::reloadingFontsKeepsTheBundledOnes()
{
    EngineViewController controller(400, 300, goodProject());
    // The bundled Cairo family is registered by the time the controller has been built.
    QVERIFY(QFontDatabase::families().contains(u"Cairo"_s));
    int fontChanges = 0;
    connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [&] { ++fontChanges; });
    controller.engine()->reloadSystemFonts();
    // Lets a queued fontDatabaseChanged arrive before the count is checked.
    QTest::qWait(20);
    // Nothing went missing, so nothing was registered again (which would announce a change).
    QCOMPARE(fontChanges, 0);

    // Drops every application font, the bundled ones included, so the next reload has something to
    // restore.
    QFontDatabase::removeAllApplicationFonts();
    QVERIFY(!QFontDatabase::families().contains(u"Cairo"_s));
    controller.engine()->reloadSystemFonts();
    QVERIFY(QFontDatabase::families().contains(u"Cairo"_s));
    // The entry's label survives the reload, so reloading fonts does not rebuild the view.
    QVERIFY(controller.view()->findChild<QLabel *>(u"fakeAppLabel"_s));
}

QTEST_MAIN(TstViewController)
#include "tst_view_controller.moc"
