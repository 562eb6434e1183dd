#include "ui_setup.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"

#include <QDir>
#include <QFontDatabase>
#include <QWidget>

namespace AuthUiSetup {

void setUp()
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

QString screenshotDir()
{
    const QString dir = QStringLiteral(QUILLARA_BINARY_DIR "/screenshots/auth");
    QDir().mkpath(dir);
    return dir;
}

bool saveShot(QWidget *widget, const QString &name)
{
    return widget->grab().save(screenshotDir() + u'/' + name + QStringLiteral(".png"));
}

} // namespace AuthUiSetup
