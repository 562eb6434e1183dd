#pragma once

#include <QString>
#include <QStringView>

// Where the pictures shipped beside the program are. Components name an asset as the program
// does everywhere, e.g. "assets/svg/error.svg"; the file is looked up in the engine's asset
// folder (data/assets beside the program), or in the folder set with setRoot() (the tests point
// it at the source tree's assets/).
namespace AppAssets {
QString path(QStringView assetName);
void setRoot(const QString &assetsFolder);
} // namespace AppAssets
