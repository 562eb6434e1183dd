#pragma once

// What the sign-in tests set up once: the bundled fonts (as the program's font loader would), the
// source tree's assets and the light theme; and where the rendered pictures go.

#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"

#include <QDir>
#include <QFontDatabase>
#include <QString>
#include <QWidget>

namespace AuthUiSetup {

inline void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QDir fonts(QStringLiteral(QUILLARA_SOURCE_DIR "/assets/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    AppAssets::setRoot(QStringLiteral(QUILLARA_SOURCE_DIR "/assets"));
    AppTheme::apply(ThemeMode::Light);
}

inline QString screenshotDir()
{
    const QString dir = QStringLiteral(QUILLARA_BINARY_DIR "/screenshots/auth");
    QDir().mkpath(dir);
    return dir;
}

inline bool saveShot(QWidget *widget, const QString &name)
{
    return widget->grab().save(screenshotDir() + u'/' + name + QStringLiteral(".png"));
}

} // namespace AuthUiSetup
