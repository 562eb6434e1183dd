#include "engine/view_controller.h"

#include "engine/engine.h"
#include "engine_log.h"

#include <QApplication>

#include <cstdio>

Q_LOGGING_CATEGORY(lcEngine, "quillara.engine", QtWarningMsg)

namespace {
void ensureApplicationObject()
{
    if (QCoreApplication::instance())
        return;
    // The engine lives as long as the process when it has to make the application object.
    static int argc = 1;
    static char name[] = "quillara";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}
} // namespace

EngineViewController::EngineViewController(int width, int height, const EngineProject &project)
{
    ensureApplicationObject();
    auto *view = new EngineView;
    view->resize(width, height);
    std::unique_ptr<Engine> engine(new Engine(project, view));
    if (!engine->run()) {
        delete view; // whatever the entry built into it goes with it
        engine.reset();
        std::fputs("Failed to create view controller.\n", stderr);
        std::fflush(stderr);
        return;
    }
    m_engine = std::move(engine);
    m_view = view;
}

EngineViewController::~EngineViewController()
{
    // The application's widgets first, while the messenger and the context they use still exist.
    delete m_view.data();
    m_engine.reset();
}

QWidget *EngineViewController::view() const
{
    return m_view.data();
}

void EngineViewController::setNextFrameCallback(std::function<void()> callback)
{
    if (m_view)
        m_view->setNextFrameCallback(std::move(callback));
}

void EngineViewController::forceRedraw()
{
    if (m_view)
        m_view->forceRedraw();
}
