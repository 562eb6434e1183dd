/*
 * Asks the engine for one registrar per plugin name and hands each one to that plugin's
 * registration entry, in a fixed order.
 */
#include "plugin_registrant.h"

#include "engine/engine.h"

#include "plugins/connectivity_plugin.h"
#include "plugins/file_selector_plugin.h"
#include "plugins/firebase_core_plugin.h"
#include "plugins/url_launcher_plugin.h"

using namespace Qt::StringLiterals;

void registerNativePlugins(Engine *engine)
{
    // engine must not be null; it is used unchecked.
    quillara_connectivity_plugin_register(engine->pluginRegistrar(u"connectivity"_s));
    quillara_file_selector_plugin_register(engine->pluginRegistrar(u"file_selector"_s));
    quillara_firebase_core_plugin_register(engine->pluginRegistrar(u"firebase_core"_s));
    quillara_url_launcher_plugin_register(engine->pluginRegistrar(u"url_launcher"_s));
}
