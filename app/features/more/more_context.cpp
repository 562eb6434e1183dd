/*
 * Finds the services published by the Lookup above a given object, each null when absent, and
 * builds on them the string table and the one way to open an outside address.
 */
#include "features/more/more_context.h"

#include "core/api/api_client.h"
#include "core/state/data_refresh.h"
#include "core/state/notification_inbox.h"
#include "core/state/session_controller.h"
#include "engine/channels.h"
#include "engine/engine_context.h"
#include "engine/messenger.h"
#include "lookup/lookup.h"

using namespace Qt::StringLiterals;

namespace MoreContext {

namespace {

template<class T>
T *published(const QObject *context)
{
    const Lookup *found = Lookup::of(context);
    // Checking has<T>() first means get<T>() is only called for a type that is published.
    return found && found->has<T>() ? found->get<T>() : nullptr;
}

} // namespace

SessionController *session(const QObject *context)
{
    return published<SessionController>(context);
}

ApiClient *api(const QObject *context)
{
    return published<ApiClient>(context);
}

NotificationInbox *inbox(const QObject *context)
{
    return published<NotificationInbox>(context);
}

DataRefresh *dataRefresh(const QObject *context)
{
    return published<DataRefresh>(context);
}

S strings(const QObject *context)
{
    const SessionController *found = session(context);
    // No session counts as Arabic.
    return S(!found || found->isAr());
}

void launchUrl(QObject *context, const QString &url)
{
    const EngineContext *engine = EngineContext::current();
    // Without an engine or its messenger the request is dropped silently.
    if (!engine || !engine->messenger())
        return;
    engine->messenger()->invokeMethod(Channels::UrlLauncher::method.toString(),
                                      Channels::UrlLauncher::launch.toString(),
                                      QVariantMap{{u"url"_s, url}},
                                      context,
                                      [](const MethodResult &) {});
}

} // namespace MoreContext
