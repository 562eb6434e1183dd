#pragma once

// What every test that shows widgets sets up once, as the program sets itself up: the bundled
// fonts (as the program's font loader would), the source tree's assets and the light theme; and
// where the rendered pictures go. Header-only: QUILLARA_SOURCE_DIR and QUILLARA_BINARY_DIR are
// the test's own (quillara_add_test, which also puts tests/support on the include path).
//
//     TestUi::setUp();
//     TestUi::setLanguage(/*arabic=*/true);
//     TestUi::saveShot(&page, u"patients"_s, u"list-ar-light"_s);

#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QString>
#include <QWidget>

namespace TestUi {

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

// Qt's own texts and the widgets' locale, as the frame sets them from the session's language.
// As the program does: Qt's locale and the interface's direction follow the language.
inline void setLanguage(bool arabic)
{
    QLocale::setDefault(QLocale(arabic ? QLocale::Arabic : QLocale::English));
    QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
}

// build/<preset>/screenshots/<area>, made when missing.
inline QString screenshotDir(const QString &area)
{
    const QString dir = QStringLiteral(QUILLARA_BINARY_DIR "/screenshots/") + area;
    QDir().mkpath(dir);
    return dir;
}

inline bool saveShot(QWidget *widget, const QString &area, const QString &name)
{
    return widget->grab().save(screenshotDir(area) + u'/' + name + QStringLiteral(".png"));
}

} // namespace TestUi
