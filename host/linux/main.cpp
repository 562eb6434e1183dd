#include "command_line.h"
#include "engine_window.h"

#include "engine/engine_project.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // Every argument after the program name goes to the application, in order, before Qt
    // takes its own options out of argv.
    const QStringList arguments = readCommandLineArguments(argc, argv);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"Brenvik Soft"_s);
    QCoreApplication::setApplicationName(u"Quillara"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLARA_PROGRAM_VERSION));
    // The main window decides when the program ends: when it is closed.
    QApplication::setQuitOnLastWindowClosed(false);

    EngineProject project = EngineProject::fromDataFolder(u"data"_s);
    project.entrypointArguments = arguments;

    const QString icon = EngineProject::resolvePath(project.assetsPath + u"/images/logo.png"_s);
    if (QFileInfo::exists(icon))
        QApplication::setWindowIcon(QIcon(icon));

    EngineWindow window(project);
    if (!window.open(u"Quillara"_s, QPoint(10, 10), QSize(1440, 900)))
        return 1;
    window.setQuitOnDestroy(true);
    app.exec();
    return 0;
}
