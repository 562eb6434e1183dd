#pragma once

// The URL launcher plugin as a test sees it: every address handed to its `launch` method is
// recorded, and the call answers `answer` (true: opened). Header-only; link the engine.
//
//     Messenger messenger;
//     QStringList launched;
//     recordUrlLaunches(messenger, launched);
//     ... click ...
//     QTRY_COMPARE(launched, QStringList{u"https://example.test"_s});

#include "engine/channels.h"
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
