/*
 * Sends the address to the platform's URL launcher through the engine's messenger, as one method
 * call with a single "url" argument.
 */
#include "core/network/external_link.h"

#include "engine/channels.h"
#include "engine/engine_context.h"
#include "engine/messenger.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

void openExternalLink(const QString &url, QObject *context)
{
    const EngineContext *engine = EngineContext::current();
    // Without an engine or messenger there is nothing to carry the call, so the link is dropped.
    if (!engine || !engine->messenger())
        return;
    QVariantMap arguments;
    arguments.insert(u"url"_s, url);
    // The empty callback discards the launcher's result, success or failure alike.
    engine->messenger()->invokeMethod(Channels::UrlLauncher::method.toString(),
                                      Channels::UrlLauncher::launch.toString(),
                                      arguments,
                                      context,
                                      [](const MethodResult &) {});
}
