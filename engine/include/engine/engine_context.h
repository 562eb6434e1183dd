#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <QStringList>

class AppLifecycle;
class Messenger;
class QWidget;

// What the engine hands to the application's entry point: the root view to build into, the
// messenger to the plugins, the asset folder, the program's version and the life-cycle
// notifications. The engine owns the context and everything it points to; they live until the
// engine shuts down.
//
// Code far from the root reaches it through EngineContext::current(), which the entry point sets
// before it builds anything and the engine clears when it shuts down. Tests create their own
// context (without a root view) around a Messenger of their own and make it current.
class QUILLARA_ENGINE_EXPORT EngineContext final
{
public:
    EngineContext(Messenger *messenger, AppLifecycle *lifecycle);

    Messenger *messenger() const { return m_messenger; }
    AppLifecycle *lifecycle() const { return m_lifecycle; }

    // The widget the application builds its interface into; null in window-less tests.
    QWidget *rootView() const { return m_rootView; }
    void setRootView(QWidget *view) { m_rootView = view; }

    // Absolute path of the asset folder (data/assets beside the program).
    QString assetsPath() const { return m_assetsPath; }
    void setAssetsPath(const QString &path) { m_assetsPath = path; }
    // An asset's absolute path from its name relative to the asset folder, e.g. "images/logo.png".
    QString assetPath(QStringView relative) const;

    // The program's version, "1.0.0".
    QString programVersion() const { return m_programVersion; }
    void setProgramVersion(const QString &version) { m_programVersion = version; }

    // The command-line arguments after the program name, in order.
    QStringList arguments() const { return m_arguments; }
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }

    // The process-wide context; null before the entry point ran and after the engine shut down.
    static EngineContext *current();
    static void setCurrent(EngineContext *context);

private:
    Messenger *m_messenger = nullptr;
    AppLifecycle *m_lifecycle = nullptr;
    QWidget *m_rootView = nullptr;
    QString m_assetsPath;
    QString m_programVersion;
    QStringList m_arguments;
};
