#include "core/push/push_service.h"

#include "core/utils/owner_guard.h"
#include "engine/channels.h"
#include "engine/engine_context.h"
#include "engine/messenger.h"

PushService &PushService::instance()
{
    static PushService service;
    return service;
}

QCoro::Task<> PushService::init()
{
    co_return;
}

QCoro::Task<> PushService::enableMessaging()
{
    co_return;
}

namespace {

bool hasDefaultApp(const QVariant &apps)
{
    const QString defaultName = Channels::FirebaseCore::defaultAppName.toString();
    const QVariantList list = apps.toList();
    for (const QVariant &app : list) {
        if (app.toMap().value(QStringLiteral("name")).toString() == defaultName)
            return true;
    }
    return false;
}

QVariantMap defaultAppArguments()
{
    return {{QStringLiteral("appName"), Channels::FirebaseCore::defaultAppName.toString()}};
}

} // namespace

QCoro::Task<> firebaseMessagingBackgroundHandler(QVariantMap message, Messenger *messenger)
{
    Q_UNUSED(message);
    if (!messenger) {
        const EngineContext *context = EngineContext::current();
        messenger = context ? context->messenger() : nullptr;
    }
    if (!messenger)
        co_return;

    const OwnerGuard guard(messenger);
    const QString channel = Channels::FirebaseCore::method.toString();
    const MethodResult core
        = co_await messenger->call(channel, Channels::FirebaseCore::initializeCore.toString());
    if (!guard || !core.isSuccess() || hasDefaultApp(core.value()))
        co_return;
    co_await messenger->call(channel,
                             Channels::FirebaseCore::initializeApp.toString(),
                             defaultAppArguments());
}
