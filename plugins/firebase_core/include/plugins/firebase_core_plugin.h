#pragma once

#include "plugin_export.h"

#include "engine/messenger.h"

#include <QObject>
#include <QVariantMap>

class PluginRegistrar;

extern "C" QUILLARA_PLUGIN_EXPORT void quillara_firebase_core_plugin_register(
    PluginRegistrar *registrar);

// There is no messaging SDK on this platform: this layer records the apps the application code
// initialises and answers with them. It opens no connection and sends nothing anywhere.
class QUILLARA_PLUGIN_EXPORT FirebaseCorePlugin final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirebaseCorePlugin)

public:
    explicit FirebaseCorePlugin(PluginRegistrar *registrar);
    ~FirebaseCorePlugin() override;

private:
    void handle(const MethodCall &call, MethodResponder responder);

    QVariantMap m_apps; // name -> {"name", "options"}
};
