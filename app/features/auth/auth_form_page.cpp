/*
 * Lays out the shared frame of the account pages and rebuilds it each time the window's wide state
 * changes. The subclass fills column() and then calls arrange(), which takes the form column back,
 * deletes the previous frame and layout, and builds either a DesktopAuthSplit around the column or
 * a title bar over a scrolling host. It then calls the subclass's applyLook with the new state.
 * Both back controls go through goBack.
 */
#include "features/auth/auth_form_page.h"

#include "core/widgets/desktop_auth_frame.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/page_title_bar.h"

#include "router/router.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AuthFormPage::AuthFormPage(const QString &title, int formWidth, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_formWidth(formWidth)
{
    m_body = new QWidget(this);
    m_body->setObjectName(u"authForm"_s);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_watcher = new DesktopWidthWatcher(this, DesktopWidthWatcher::Rule::WindowOnly);
    // Only changes of the wide state rebuild the page; the first arrange is left to the subclass.
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, &AuthFormPage::arrange);
}

AuthFormPage::~AuthFormPage() = default;

bool AuthFormPage::isWide() const
{
    return m_watcher->isWide();
}

void AuthFormPage::goBack()
{
    Router *router = Router::of(this);
    if (!router)
        return;
    // Opened directly rather than from the sign-in page: there is nothing under it to go back to.
    if (router->canPop())
        router->pop();
    else
        router->go(u"/login"_s);
}

void AuthFormPage::arrange()
{
    // Reparenting first takes the column out of the old frame, so deleting that frame keeps the
    // column and the text typed into it.
    m_body->setParent(this);
    delete m_frame;
    // A widget holds only one layout, so the old one must go before a new QVBoxLayout(this) is
    // installed.
    delete layout();
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    const bool wide = isWide();
    if (wide) {
        setAutoFillBackground(false);
        auto *split = new DesktopAuthSplit(m_body, m_formWidth, true, this);
        split->setObjectName(u"authSplit"_s);
        split->setOnBack([this] { goBack(); });
        page->addWidget(split);
        m_frame = split;
    } else {
        setAutoFillBackground(true);
        auto *frame = new QWidget(this);
        auto *stack = new QVBoxLayout(frame);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto *bar = new PageTitleBar(m_title, frame);
        bar->setBackVisible(true, QCoreApplication::translate("QShortcut", "Back"));
        connect(bar, &PageTitleBar::backRequested, this, [this] { goBack(); });
        stack->addWidget(bar);
        // m_bar is a QPointer, so it goes null once this frame is deleted on a switch to wide.
        m_bar = bar;

        auto *scroll = new QScrollArea(frame);
        scroll->setObjectName(u"authScroll"_s);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *host = new QWidget;
        auto *margins = new QVBoxLayout(host);
        margins->setContentsMargins(20, 20, 20, 20);
        margins->addWidget(m_body);
        margins->addStretch(1);
        scroll->setWidget(host);
        scroll->viewport()->setAutoFillBackground(false);
        host->setAutoFillBackground(false);
        stack->addWidget(scroll, 1);
        page->addWidget(frame);
        m_frame = frame;
    }
    // setParent hides a widget, so the column is shown again in its new frame.
    m_body->show();
    applyLook(wide);
}
