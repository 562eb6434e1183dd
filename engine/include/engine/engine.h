#pragma once

#include "engine/engine_export.h"
#include "engine/engine_project.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class AppLifecycle;
class EngineContext;
class Messenger;
class PluginRegistrar;
class QEvent;
class QWidget;

// The running engine: the application code loaded from its library and started on a root view,
// the messenger to the plugins, one registrar per plugin and the life-cycle notifications.
// Created and owned by EngineViewController.
class QUILLARA_ENGINE_EXPORT Engine final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Engine)

public:
    ~Engine() override;

    const EngineProject &project() const { return m_project; }
    Messenger *messenger() const { return m_messenger; }
    AppLifecycle *lifecycle() const { return m_lifecycle; }
    EngineContext *context() const { return m_context.get(); }

    // The registrar of a plugin by name, created on first request.
    PluginRegistrar *pluginRegistrar(const QString &pluginName);
    // Plugin names in the order their registrars were first requested.
    QStringList pluginNames() const;

    // Offers a top-level window event to the plugins; true when one claimed it.
    bool handleTopLevelWindowEvent(QWidget *window, QEvent *event);

    // After a font change: registers the bundled fonts again if they went missing and has the view
    // measure its text again.
    void reloadSystemFonts();

private:
    friend class EngineViewController;
    Engine(const EngineProject &project, QWidget *rootView);
    // Loads the application library, resolves the entry and runs it; false on any failure.
    bool run();

    EngineProject m_project;
    QWidget *m_rootView = nullptr;
    Messenger *m_messenger = nullptr;
    AppLifecycle *m_lifecycle = nullptr;
    std::unique_ptr<EngineContext> m_context;
    QList<PluginRegistrar *> m_registrars;
};
