#pragma once

// The URL launcher plugin as a test sees it: every address handed to its `launch` method is
// recorded, and the call answers `answer` (true: opened). Header-only; link the engine.
//
//     Messenger messenger;
//     QStringList launched;
//     recordUrlLaunches(messenger, launched);
//     ... click ...
//     QTRY_COMPARE(launched, QStringList{u"https://example.test"_s});
//
// Code that finds the messenger through the engine's current context gets one for the length of
// a test from RecordingEngineContext; `launched` lists what it opened.

#include "engine/app_lifecycle.h"
#include "engine/channels.h"
#include "engine/engine_context.h"
#include "engine/messenger.h"

#include <QStringList>
#include <QVariantMap>

inline void recordUrlLaunches(Messenger &messenger, QStringList &launched, bool answer = true)
{
    messenger.setMethodHandler(
        Channels::UrlLauncher::method.toString(),
        &messenger,
        [&launched, answer](const MethodCall &call, MethodResponder responder) {
            if (call.method == Channels::UrlLauncher::launch)
                launched.append(call.arguments.toMap().value(QStringLiteral("url")).toString());
            responder.success(answer);
        });
}

// The engine's current context while it lives, its URL launcher recording; with `withLifecycle`
// it also carries the program's life-cycle events, which some pages listen to.
struct RecordingEngineContext
{
    explicit RecordingEngineContext(bool withLifecycle = false)
        : context(&messenger, withLifecycle ? &lifecycle : nullptr)
    {
        recordUrlLaunches(messenger, launched);
        EngineContext::setCurrent(&context);
    }
    ~RecordingEngineContext() { EngineContext::setCurrent(nullptr); }
    Q_DISABLE_COPY_MOVE(RecordingEngineContext)

    Messenger messenger;
    AppLifecycle lifecycle;
    EngineContext context;
    QStringList launched;
};
