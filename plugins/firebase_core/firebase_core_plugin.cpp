/*
 * Keeps an in-memory table of app entries keyed by name and answers both core calls from it.
 * initializeCore replies with every recorded entry. initializeApp records a name with its options
 * the first time, then replies with the stored entry.
 */
#include "plugins/firebase_core_plugin.h"

#include "engine/channels.h"
#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

using namespace Qt::StringLiterals;

FirebaseCorePlugin::FirebaseCorePlugin(PluginRegistrar *registrar)
    : QObject(registrar)
{
    registrar->setMethodHandler(Channels::FirebaseCore::method.toString(),
                                [this](const MethodCall &call, MethodResponder responder) {
                                    handle(call, responder);
                                });
}

void FirebaseCorePlugin::handle(const MethodCall &call, MethodResponder responder)
{
    if (call.method == Channels::FirebaseCore::initializeCore) {
        // QVariantMap is sorted by key, so the entries come back ordered by app name.
        responder.success(m_apps.values());
        return;
    }
    if (call.method != Channels::FirebaseCore::initializeApp) {
        responder.notImplemented();
        return;
    }
    const QVariantMap args = call.arguments.toMap();
    QString name = args.value(u"appName"_s).toString();
    // Calls with a missing or empty appName all share the entry of the default name.
    if (name.isEmpty())
        name = Channels::FirebaseCore::defaultAppName.toString();
    // Initialising an app again answers the app already recorded.
    if (!m_apps.contains(name)) {
        m_apps.insert(name,
                      QVariantMap{{u"name"_s, name},
                                  {u"options"_s, args.value(u"options"_s).toMap()}});
    }
    // A repeated name gets back the options of its first call; any new options are dropped.
    responder.success(m_apps.value(name));
}

FirebaseCorePlugin::~FirebaseCorePlugin() = default;

void quillara_firebase_core_plugin_register(PluginRegistrar *registrar)
{
    if (registrar)
        new FirebaseCorePlugin(registrar);
}
