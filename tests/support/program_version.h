#pragma once

#include "engine/app_lifecycle.h"
#include "engine/engine_context.h"
#include "engine/messenger.h"

#include <QString>

// The engine's context for the length of a test, with the program version it reports.
struct ProgramVersion
{
    explicit ProgramVersion(const QString &version)
        : context(&messenger, &lifecycle)
    {
        context.setProgramVersion(version);
        EngineContext::setCurrent(&context);
    }
    ~ProgramVersion() { EngineContext::setCurrent(nullptr); }

    Messenger messenger;
    AppLifecycle lifecycle;
    EngineContext context;
};
