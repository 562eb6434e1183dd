#include "host_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

HostWindow::HostWindow() = default;

HostWindow::~HostWindow()
{
    teardown();
}

bool HostWindow::open(const QString &title, QPoint origin, QSize size)
{
    teardown();
    setWindowTitle(title);
    setGeometry(QRect(origin, size));
    // Creating the native window now (still hidden) lets the content measure the real client
    // area; it is shown only by reveal().
    winId();
    return onOpened();
}

void HostWindow::setContentView(QWidget *view)
{
    m_contentView = view;
    if (!view)
        return;
    view->setParent(this);
    view->setGeometry(rect());
    view->show(); // visible as soon as the window is
    view->setFocus(Qt::OtherFocusReason);
}

bool HostWindow::reveal()
{
    const bool wasVisible = isVisible();
    showNormal();
    return wasVisible;
}

bool HostWindow::event(QEvent *event)
{
    // The keyboard goes to the content view, and stays with the control inside it that had it
    // (the sign-in page's first field, a dialog's field): taking it back to the view itself
    // would leave nothing focused that a user can type into.
    if (event->type() == QEvent::WindowActivate && m_contentView) {
        const QWidget *focused = focusWidget();
        if (focused != m_contentView && !m_contentView->isAncestorOf(focused))
            m_contentView->setFocus(Qt::ActiveWindowFocusReason);
    }
    return QWidget::event(event);
}

void HostWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_contentView)
        m_contentView->setGeometry(rect());
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    teardown();
    if (m_quitOnDestroy)
        QCoreApplication::quit();
}

void HostWindow::teardown()
{
    onTeardown();
    m_contentView = nullptr;
}
