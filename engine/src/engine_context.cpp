/*
 * Holds the messenger, lifecycle, program version, assets path and other values handed to the
 * application entry, plus one process-wide current-context pointer with a plain getter and setter.
 */
#include "engine/engine_context.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {
EngineContext *g_current = nullptr;
} // namespace

EngineContext::EngineContext(Messenger *messenger, AppLifecycle *lifecycle)
    : m_messenger(messenger)
    , m_lifecycle(lifecycle)
    , m_programVersion(QStringLiteral(QUILLARA_PROGRAM_VERSION))
{}

// Joins a path onto the assets folder; for example, "fonts/a.ttf" under "/opt/q/assets" gives
// "/opt/q/assets/fonts/a.ttf".
QString EngineContext::assetPath(QStringView relative) const
{
    return QDir(m_assetsPath).filePath(relative.toString());
}

EngineContext *EngineContext::current()
{
    return g_current;
}

void EngineContext::setCurrent(EngineContext *context)
{
    g_current = context;
}
