/*
 * Runs the engine inside the main window. onOpened builds a controller sized to the client area,
 * registers the plugins, hands the controller's view to the base window and asks for a frame; that
 * frame's callback reveals the window. When the test trace or a screenshot is asked for,
 * firstFrameRendered then schedules the close. Every event is offered to the engine first, and
 * teardown empties the controller field before destroying it.
 */
#include "engine_window.h"

#include "plugin_registrant.h"
#include "run_hooks.h"

#include "engine/engine.h"
#include "engine/engine_context.h"
#include "engine/plugin_registrar.h"
#include "engine/view_controller.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmap>
#include <QTimer>

using namespace Qt::StringLiterals;

EngineWindow::EngineWindow(const EngineProject &project)
    : m_project(project)
{}

EngineWindow::~EngineWindow()
{
    // This must happen here: by the time HostWindow's destructor runs teardown, the virtual call
    // reaches only HostWindow::onTeardown, not this class's.
    m_controller.reset();
}

bool EngineWindow::onOpened()
{
    if (!HostWindow::onOpened())
        return false;
    const QRect area = clientArea();
    m_controller.reset(); // a controller left from an earlier opening goes first
    // The size is real because open created the native window before it called onOpened.
    m_controller = std::make_unique<EngineViewController>(area.width(), area.height(), m_project);
    Engine *engine = m_controller->engine();
    // A missing engine or view makes open return false, and main then exits with 1.
    if (!engine || !m_controller->view())
        return false; // the controller has printed the error line

    if (RunHooks::traceEnabled()) {
        // For the arguments a and b this prints: arguments ["a","b"].
        RunHooks::trace(u"arguments "_s
                        + QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(
                                                              engine->context()->arguments()))
                                                .toJson(QJsonDocument::Compact)));
    }
    registerNativePlugins(engine);
    if (RunHooks::traceEnabled()) {
        for (const QString &name : engine->pluginNames()) {
            // One line per plugin, such as: plugin connectivity chan1,chan2 visible=0.
            RunHooks::trace(u"plugin "_s + name + u' '
                            + engine->pluginRegistrar(name)->channels().join(u',') + u" visible="_s
                            + QString::number(isVisible() ? 1 : 0));
        }
    }

    setContentView(m_controller->view());
    // The window stays hidden until this callback runs.
    m_controller->setNextFrameCallback([this] { firstFrameRendered(); });
    // This asks for the first frame while the window is still hidden, since revealing waits on it.
    m_controller->forceRedraw();
    return true;
}

void EngineWindow::firstFrameRendered()
{
    if (RunHooks::traceEnabled())
        RunHooks::trace(u"first-frame visible="_s + QString::number(isVisible() ? 1 : 0));
    // The window is shown before the check below, so it appears even if teardown already emptied
    // the controller.
    reveal();
    if (!m_controller)
        return;
    if (RunHooks::traceEnabled()) {
        RunHooks::trace(u"shown"_s);
        // Tests end the run after the first frame on screen, through the ordinary close path.
        m_controller->setNextFrameCallback([this] {
            // This second callback fires after the frame that follows the reveal, which is the
            // first frame on screen.
            RunHooks::trace(u"frame-on-screen"_s);
            // Closing directly would destroy the controller inside its own callback, so the close
            // waits for the event loop.
            if (!RunHooks::traceKeepsWindow())
                QTimer::singleShot(0, this, [this] { close(); });
        });
    } else if (const QString path = RunHooks::screenshotPath(); !path.isEmpty()) {
        // path is captured by value, and the delay defaults to 4000 ms.
        QTimer::singleShot(RunHooks::screenshotDelayMs(), this, [this, path] {
            grab().save(path, "PNG");
            // The window closes whether or not the save succeeded.
            close();
        });
    }
}

void EngineWindow::onTeardown()
{
    // Clear the field first, so nothing reaches a half-destroyed engine while it shuts down.
    std::unique_ptr<EngineViewController> controller = std::move(m_controller);
    // While the engine shuts down here, event() and viewController() already see null.
    controller.reset();
}

bool EngineWindow::event(QEvent *event)
{
    // When the engine claims an event, neither HostWindow nor QWidget sees it.
    if (m_controller && m_controller->engine()
        && m_controller->engine()->handleTopLevelWindowEvent(this, event)) {
        return true;
    }
    // After the fonts are reloaded, the event still goes on to the base class.
    if (event->type() == QEvent::ApplicationFontChange && m_controller && m_controller->engine())
        m_controller->engine()->reloadSystemFonts();
    return HostWindow::event(event);
}
