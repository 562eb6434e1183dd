#pragma once

#include "engine_embedding.h"

// The registration entries of the native plugins, each given the registrar the engine hands out
// under the plugin's own name.
void ConnectivityPluginRegister(embedding::PluginRegistrar *registrar);
void FileSelectorPluginRegister(embedding::PluginRegistrar *registrar);
void FirebaseCorePluginRegister(embedding::PluginRegistrar *registrar);
void UrlLauncherPluginRegister(embedding::PluginRegistrar *registrar);
