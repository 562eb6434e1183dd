/*
 * Turns an asset name into a file path: the folder set with setRoot() wins, then the current
 * engine context's asset folder, then data/assets beside the program.
 */
#include "core/widgets/app_assets.h"

#include "engine/engine_context.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {
QString &rootOverride()
{
    // One process-wide value, with no locking around it.
    static QString root;
    return root;
}
} // namespace

namespace AppAssets {

QString path(QStringView assetName)
{
    QStringView relative = assetName;
    // "assets/svg/error.svg" becomes "svg/error.svg".
    if (relative.startsWith(u"assets/"))
        relative = relative.mid(7);
    if (!rootOverride().isEmpty())
        return QDir(rootOverride()).filePath(relative.toString());
    // There may be no current engine context, or it may have no asset folder.
    if (const EngineContext *context = EngineContext::current();
        context && !context->assetsPath().isEmpty())
        return context->assetPath(relative);
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(u"data/assets/"_s + relative.toString());
}

void setRoot(const QString &assetsFolder)
{
    // The empty text removes the override again.
    rootOverride() = assetsFolder;
}

} // namespace AppAssets
