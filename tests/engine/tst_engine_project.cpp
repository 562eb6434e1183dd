/*
 * Checks how EngineProject lays out and resolves its paths. A data folder gives fixed assets, ICU
 * data and library paths under it. Relative paths resolve against the executable's folder even
 * after the current folder has moved. An empty entrypoint falls back to QUILLARA_APP_ENTRY_SYMBOL.
 */
#include "engine/app_entry.h"
#include "engine/engine_project.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TstEngineProject final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dataFolderLayout();
    void relativePathsFollowTheExecutableNotTheCurrentFolder();
    void defaultEntrypoint();
};

void TstEngineProject::dataFolderLayout()
{
    // A bare relative folder name is kept as given: each path is the folder joined with a fixed
    // file or folder name.
    const EngineProject project = EngineProject::fromDataFolder(u"data"_s);
    QCOMPARE(project.assetsPath, u"data/assets"_s);
    QCOMPARE(project.icuDataPath, u"data/icudtl.dat"_s);
    QCOMPARE(project.applicationLibraryPath, u"data/app.so"_s);
    QVERIFY(project.entrypoint.isEmpty());
}

void TstEngineProject::relativePathsFollowTheExecutableNotTheCurrentFolder()
{
    const QString exeFolder = QCoreApplication::applicationDirPath();
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString before = QDir::currentPath();
    // The current folder is moved to an empty temporary one, so any resolution that used it would
    // point there instead of at the executable's folder.
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    const EngineProject project = EngineProject::fromDataFolder(u"data"_s);
    QCOMPARE(EngineProject::executableFolder(), exeFolder);
    QCOMPARE(project.resolvedApplicationLibraryPath(), exeFolder + u"/data/app.so"_s);
    QCOMPARE(project.resolvedAssetsPath(), exeFolder + u"/data/assets"_s);
    QCOMPARE(EngineProject::resolvePath(u"/abs/app.so"_s), u"/abs/app.so"_s);
    // The path is joined to the executable's folder first and then cleaned, so "." is dropped and
    // ".." climbs out of that folder.
    QCOMPARE(EngineProject::resolvePath(u"../x/./app.so"_s),
             QDir::cleanPath(exeFolder + u"/../x/app.so"_s));

    QDir::setCurrent(before);
}

void TstEngineProject::defaultEntrypoint()
{
    EngineProject project;
    // A default-constructed project has no entrypoint, so the resolved one is the compile-time
    // default symbol; a set entrypoint replaces it.
    QCOMPARE(project.resolvedEntrypoint(), QByteArray(QUILLARA_APP_ENTRY_SYMBOL));
    project.entrypoint = "custom_entry";
    QCOMPARE(project.resolvedEntrypoint(), QByteArray("custom_entry"));
}

QTEST_GUILESS_MAIN(TstEngineProject)
#include "tst_engine_project.moc"
