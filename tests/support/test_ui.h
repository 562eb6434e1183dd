#pragma once

// What every test that shows widgets sets up once, as the program sets itself up: the bundled
// fonts (as the program's font loader would), the source tree's assets, the light theme and Enter
// on a focused button; and where the rendered pictures go. Header-only: QUILLARA_SOURCE_DIR and QUILLARA_BINARY_DIR are
// the test's own (quillara_add_test, which also puts tests/support on the include path).
//
//     TestUi::setUp();
//     TestUi::setLanguage(/*arabic=*/true);
//     TestUi::saveShot(&page, u"patients"_s, u"list-ar-light"_s);
//
// A gallery test renders one picture a table row:
//
//     void render_data() { TestUi::addGalleryRows({u"list"_s, u"empty"_s}); }
//     void render() { ...; QVERIFY(TestUi::saveRowShot(h.window.get(), u"patients"_s)); }

#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"
#include "core/widgets/app_buttons.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTest>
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
    pressButtonsWithEnter(QCoreApplication::instance());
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

// The picture of the current table row, named after the row.
inline bool saveRowShot(QWidget *widget, const QString &area)
{
    return saveShot(widget, area, QString::fromLatin1(QTest::currentDataTag()));
}

// The columns "state", "arabic", "dark" and, with `widths`, "width", and a row for every state
// in Arabic and English, light and dark, at each width: "filters-ar-dark-narrow" (wide above
// 960 pixels).
inline void addGalleryRows(const QStringList &states, const QList<int> &widths = {1280, 420})
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<bool>("dark");
    if (!widths.isEmpty())
        QTest::addColumn<int>("width");
    for (const QString &state : states) {
        for (const bool arabic : {true, false}) {
            for (const bool dark : {false, true}) {
                const QString name = state
                                     + (arabic ? QStringLiteral("-ar") : QStringLiteral("-en"))
                                     + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
                if (widths.isEmpty())
                    QTest::newRow(qPrintable(name)) << state << arabic << dark;
                for (const int width : widths) {
                    const QString sized = name
                                          + (width > 960 ? QStringLiteral("-wide")
                                                         : QStringLiteral("-narrow"));
                    QTest::newRow(qPrintable(sized)) << state << arabic << dark << width;
                }
            }
        }
    }
}

} // namespace TestUi
