/*
 * Sign-in test helpers that forward to TestUi with the screenshot area fixed to "auth", plus the
 * rows of the sign-in pages' gallery.
 */
#include "ui_setup.h"

#include "test_ui.h"

#include <QSize>
#include <QTest>

namespace AuthUiSetup {

void setUp()
{
    TestUi::setUp();
}

QString screenshotDir()
{
    return TestUi::screenshotDir(QStringLiteral("auth"));
}

bool saveShot(QWidget *widget, const QString &name)
{
    return TestUi::saveShot(widget, QStringLiteral("auth"), name);
}

void addPageRows()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QSize>("size");
    for (const QString &locale : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            // Two languages, two themes and two sizes give eight rows; a 1280-pixel width is above
            // 960 and names the row "wide", e.g. "en-light-wide", and 420 gives "narrow".
            for (const QSize size : {QSize(1280, 800), QSize(420, 860)}) {
                const QString name = locale + u'-' + theme + u'-'
                                     + (size.width() > 960 ? QStringLiteral("wide")
                                                           : QStringLiteral("narrow"));
                QTest::newRow(name.toUtf8().constData()) << locale << theme << size;
            }
        }
    }
}

} // namespace AuthUiSetup
