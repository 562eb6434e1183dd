/*
 * Fetches each plugin's registrar from the engine by name and passes it to that plugin's entry, in
 * a fixed order.
 */
#include "plugin_registrant.h"

#include "embedding/native_plugins.h"

void RegisterNativePlugins(embedding::Engine *engine)
{
    ConnectivityPluginRegister(embedding::GetPluginRegistrar(engine, "connectivity"));
    FileSelectorPluginRegister(embedding::GetPluginRegistrar(engine, "file_selector"));
    FirebaseCorePluginRegister(embedding::GetPluginRegistrar(engine, "firebase_core"));
    UrlLauncherPluginRegister(embedding::GetPluginRegistrar(engine, "url_launcher"));
}
