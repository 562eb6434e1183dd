#pragma once

#include "engine/engine_export.h"
#include "engine/messenger.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QEvent;

// Offered every event of the top-level window before the window handles it; returning true
// claims it. Close and destroy events are never claimed, whatever a delegate returns.
using TopLevelEventDelegate = std::function<bool(QWidget *window, QEvent *event)>;

// What the engine gives one plugin, by the plugin's name: the messenger, the view (the parent for
// the plugin's dialogs) and the top-level event hook. Objects a plugin parents to its registrar
// live until the engine shuts down; handlers installed here go with the registrar.
class QUILLARA_ENGINE_EXPORT PluginRegistrar final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PluginRegistrar)

public:
    PluginRegistrar(const QString &pluginName,
                    Messenger *messenger,
                    QWidget *view,
                    QObject *parent = nullptr);
    ~PluginRegistrar() override;

    QString pluginName() const { return m_pluginName; }
    Messenger *messenger() const { return m_messenger; }
    QWidget *view() const { return m_view; }

    void setMethodHandler(const QString &channel, MethodHandler handler);
    void setStreamHandler(const QString &channel, StreamHandler handler);
    // The channels this plugin installed handlers on, in the order it did.
    QStringList channels() const { return m_channels; }

    void addTopLevelEventDelegate(QObject *context, TopLevelEventDelegate delegate);
    // True when a delegate claimed the event (never for close and destroy events).
    bool offerTopLevelEvent(QWidget *window, QEvent *event);

private:
    struct Delegate
    {
        QPointer<QObject> context;
        TopLevelEventDelegate handle;
    };

    void noteChannel(const QString &channel);

    QString m_pluginName;
    QPointer<Messenger> m_messenger;
    QPointer<QWidget> m_view;
    QStringList m_channels;
    std::vector<Delegate> m_delegates;
};

// A plugin library's registration entry, exported with C linkage.
using PluginRegistrationFunction = void (*)(PluginRegistrar *registrar);
