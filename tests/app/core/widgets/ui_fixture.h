#pragma once

#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QString>

// What every widget test sets up once: the bundled fonts (as the program's font loader would),
// the source tree's assets, and the light theme.
namespace UiFixture {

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

// As the program sets its language: Qt's default locale and the layout direction.
inline void setLanguage(bool arabic)
{
    QLocale::setDefault(QLocale(arabic ? QLocale::Arabic : QLocale::English));
    QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
}

} // namespace UiFixture
