/*
 * Derives an EngineProject's file paths from a data folder, resolves relative paths against the
 * folder holding the running executable, and supplies a default entry symbol when the project
 * names none.
 */
#include "engine/engine_project.h"

#include "engine/app_entry.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

EngineProject EngineProject::fromDataFolder(const QString &dataFolder)
{
    EngineProject project;
    // For example, data folder "data" gives an assets path under "data/", "data/icudtl.dat" and
    // "data/app.so".
    project.assetsPath = dataFolder + u'/' + QLatin1StringView(engineAssetsFolderName);
    project.icuDataPath = dataFolder + u"/icudtl.dat"_s;
    project.applicationLibraryPath = dataFolder + u"/app.so"_s;
    return project;
}

QString EngineProject::executableFolder()
{
    // /proc/self/exe names the running binary whatever argv[0] and the current folder say.
    const QFileInfo exe(u"/proc/self/exe"_s);
    const QString target = exe.canonicalFilePath();
    // Falls back to the current folder when the link cannot be resolved, for example when /proc is
    // not mounted.
    return target.isEmpty() ? QDir::currentPath() : QFileInfo(target).absolutePath();
}

QString EngineProject::resolvePath(const QString &path)
{
    // An empty path stays empty and an absolute one is kept; "lib/app.so" beside an executable in
    // /opt/q/bin becomes /opt/q/bin/lib/app.so, with ".." parts cleaned out.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(QDir(executableFolder()).filePath(path));
}

QByteArray EngineProject::resolvedEntrypoint() const
{
    return entrypoint.isEmpty() ? QByteArray(QUILLARA_APP_ENTRY_SYMBOL) : entrypoint;
}
