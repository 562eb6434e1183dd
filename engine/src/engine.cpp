/*
 * Loads the application's shared library, resolves its entry symbol and calls it with an
 * EngineContext that carries the messenger, the lifecycle, the root view, the resolved assets path
 * and the entry arguments. Before that call, run registers the bundled fonts, reports Resumed and,
 * under a QGuiApplication, ties the lifecycle to the application state. Plugin registrars are made
 * on demand, one per name, owned by the engine and asked in creation order about top-level window
 * events. reloadSystemFonts registers the bundled fonts again if any family is missing, then has
 * the whole view tree re-measure its text.
 */
#include "engine/engine.h"

#include "engine/app_entry.h"
#include "engine/app_lifecycle.h"
#include "engine/engine_context.h"
#include "engine/font_service.h"
#include "engine/messenger.h"
#include "engine/plugin_registrar.h"
#include "engine_log.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibrary>
#include <QWidget>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {
// Maps each Qt application state to one lifecycle state; for example, Qt::ApplicationSuspended
// becomes Paused and Qt::ApplicationActive becomes Resumed.
AppLifecycleState lifecycleStateFor(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::Resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::Inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::Hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::Paused;
    }
    // Reached only for a value outside the four handled enumerators, which falls back to Inactive.
    return AppLifecycleState::Inactive;
}
} // namespace

// The context is built from the messenger and lifecycle made just before it, so those two must
// exist by the time it is constructed.
Engine::Engine(const EngineProject &project, QWidget *rootView)
    : m_project(project)
    , m_rootView(rootView)
    , m_messenger(new Messenger(this))
    , m_lifecycle(new AppLifecycle(this))
    , m_context(std::make_unique<EngineContext>(m_messenger, m_lifecycle))
{
    // The entry function reads the root view, assets path and arguments from the context, so they
    // are set before run can hand the context over.
    m_context->setRootView(rootView);
    m_context->setAssetsPath(project.resolvedAssetsPath());
    m_context->setArguments(project.entrypointArguments);
}

Engine::~Engine()
{
    // Detached is reported while the registrars, whose destructors remove their handlers from the
    // messenger, still exist.
    m_lifecycle->setState(AppLifecycleState::Detached);
    qDeleteAll(m_registrars);
    m_registrars.clear();
    // The process-wide current context is cleared only when it points at this engine's context, so
    // one engine never clears another's.
    if (EngineContext::current() == m_context.get())
        EngineContext::setCurrent(nullptr);
}

// Returns false at the first failure: a missing file, a failed load, a missing symbol, a thrown
// exception or a nonzero status.
bool Engine::run()
{
    const QString libraryPath = m_project.resolvedApplicationLibraryPath();
    if (!QFileInfo::exists(libraryPath)) {
        qCInfo(lcEngine) << "application library missing:" << libraryPath;
        return false;
    }
    // Never unloaded: the module's static objects and registered types live until the process
    // ends, and objects it made may outlive the engine by a moment during shut-down.
    QLibrary library(libraryPath);
    // All symbols are resolved at load time, so a library with unresolved symbols fails here
    // instead of at its first call.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) {
        qCInfo(lcEngine) << "cannot load the application library:" << library.errorString();
        return false;
    }
    // Falls back to the built-in symbol name when the project names no entry point.
    const QByteArray symbol = m_project.resolvedEntrypoint();
    const auto entry = reinterpret_cast<AppEntryFunction>(library.resolve(symbol.constData()));
    if (!entry) {
        qCInfo(lcEngine) << "no entry point" << symbol << "in" << libraryPath;
        return false;
    }

    // Fonts are registered before the entry runs, so the widgets it builds can already use the
    // bundled families.
    FontService::registerBundledFonts(m_context->assetsPath());

    // The program starts in the foreground; "resumed" is reported when it comes back to it.
    m_lifecycle->setState(AppLifecycleState::Resumed);
    // Only a GUI application emits applicationStateChanged; otherwise the state stays Resumed. The
    // connection's context is the lifecycle, so it drops when the lifecycle is destroyed.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app,
                &QGuiApplication::applicationStateChanged,
                m_lifecycle,
                [lifecycle = m_lifecycle](Qt::ApplicationState state) {
                    lifecycle->setState(lifecycleStateFor(state));
                });
    }

    // Only a returned 0 counts as success; an exception is turned into status 1 and fails like a
    // nonzero return, so an entry returning 2 logs that value and makes run return false.
    int status = 1;
    try {
        status = entry(m_context.get());
    } catch (const std::exception &e) {
        qCInfo(lcEngine) << "the entry point failed:" << e.what();
        status = 1;
    } catch (...) {
        qCInfo(lcEngine) << "the entry point failed";
        status = 1;
    }
    if (status != 0) {
        qCInfo(lcEngine) << "the entry point returned" << status;
        return false;
    }
    return true;
}

// A second request for the same name returns the same registrar; a new one is bound to the
// messenger and root view and is deleted by the engine's destructor.
PluginRegistrar *Engine::pluginRegistrar(const QString &pluginName)
{
    for (PluginRegistrar *registrar : std::as_const(m_registrars))
        if (registrar->pluginName() == pluginName)
            return registrar;
    auto *registrar = new PluginRegistrar(pluginName, m_messenger, m_rootView);
    m_registrars.append(registrar);
    return registrar;
}

// Names come out in the order their registrars were first requested.
QStringList Engine::pluginNames() const
{
    QStringList names;
    for (const PluginRegistrar *registrar : m_registrars)
        names.append(registrar->pluginName());
    return names;
}

bool Engine::handleTopLevelWindowEvent(QWidget *window, QEvent *event)
{
    // The first registrar that claims the event stops the search, so later registrars never see
    // it.
    for (PluginRegistrar *registrar : std::as_const(m_registrars))
        if (registrar->offerTopLevelEvent(window, event))
            return true;
    return false;
}

void Engine::reloadSystemFonts()
{
    // Registering fonts itself announces a font change, so the bundled ones are registered again
    // only when they went missing; otherwise this would never settle.
    const QStringList available = QFontDatabase::families();
    const QStringList bundled = FontService::bundledFamilies();
    // For example, if the database no longer lists one bundled family, all application fonts are
    // removed and the bundled folder is registered again.
    const bool missing = std::any_of(bundled.cbegin(), bundled.cend(), [&](const QString &family) {
        return !available.contains(family);
    });
    if (missing)
        FontService::reloadBundledFonts(m_context->assetsPath());
    if (!m_rootView)
        return;
    // Have every widget measure its text again with what the font database now holds.
    QList<QWidget *> widgets = m_rootView->findChildren<QWidget *>();
    widgets.prepend(m_rootView);
    for (QWidget *widget : std::as_const(widgets)) {
        QEvent fontChange(QEvent::FontChange);
        QCoreApplication::sendEvent(widget, &fontChange);
    }
    m_rootView->update();
}
