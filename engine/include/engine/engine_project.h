#pragma once

#include "engine/engine_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The engine's launch settings. Paths may be relative; they resolve against the folder of the
// running executable, never against the current folder, so the program finds its data wherever
// it is started from.
struct QUILLARA_ENGINE_EXPORT EngineProject
{
    QString assetsPath;             // the asset folder
    QString icuDataPath;            // kept for the other hosts' layout; Qt brings its own ICU
    QString applicationLibraryPath; // the application code, "app.so"
    QByteArray entrypoint;          // exported symbol; empty: defaultEntrypoint
    QStringList entrypointArguments;

    // The settings for a data folder laid out as <folder>/assets, <folder>/icudtl.dat and
    // <folder>/app.so; the folder itself is usually the relative "data".
    static EngineProject fromDataFolder(const QString &dataFolder);

    // A relative path made absolute against the executable's folder; absolute paths unchanged.
    static QString resolvePath(const QString &path);
    // The folder of the running executable (from the system, not from argv[0]).
    static QString executableFolder();

    QString resolvedAssetsPath() const { return resolvePath(assetsPath); }
    QString resolvedApplicationLibraryPath() const { return resolvePath(applicationLibraryPath); }
    QByteArray resolvedEntrypoint() const;
};

// The name of the asset folder inside the data folder.
inline constexpr char engineAssetsFolderName[] = "assets";
