#include "command_line.h"
#include "engine_window.h"

#include "engine/engine_project.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // One heap for every thread. Long replies are parsed on worker threads, and a worker's heap
    // of its own starts empty and gives memory back as it is freed: each parse then takes fresh
    // pages from the system, which on a virtual machine costs several times the parse itself
    // (thousands of page faults for a patient file of 2,000 treatments). With one heap a parse
    // reuses what the interface thread and the last reply let go. Set before any thread starts.
    mallopt(M_ARENA_MAX, 1);
#endif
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

    // The window icon is decoded on the thread pool at the size window managers show, and set
    // when it is ready: the first frame does not wait for the 512 px picture.
    const QString icon = EngineProject::resolvePath(project.assetsPath + u"/images/logo.png"_s);
    if (QFileInfo::exists(icon)) {
        QThreadPool::globalInstance()->start([icon] {
            const QImage picture = QImage(icon).scaled(256,
                                                       256,
                                                       Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation);
            if (picture.isNull())
                return;
            QMetaObject::invokeMethod(
                qApp,
                [picture] { QApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture))); },
                Qt::QueuedConnection);
        });
    }

    EngineWindow window(project);
    if (!window.open(u"Quillara"_s, QPoint(10, 10), QSize(1440, 900)))
        return 1;
    window.setQuitOnDestroy(true);
    app.exec();
    return 0;
}
