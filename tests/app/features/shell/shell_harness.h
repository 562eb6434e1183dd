#pragma once

// A window with the two shells over a small route table, the way the program frames its pages:
// the four tab pages in MainShell, two more pages in AppShell, the sign-in page outside. The
// session is a fake the test drives; the inbox and the client talk to a loopback server
// (loopback_client.h).

#include "shell_fixture.h"

#include "core/state/notification_inbox.h"
#include "core/widgets/session_view.h"
#include "fake_session_view.h"
#include "features/shell/app_shell.h"
#include "features/shell/main_shell.h"
#include "lookup/lookup.h"
#include "loopback_client.h"
#include "router/router.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

// A page with a bit of state of its own, to see that switching keeps it.
inline QWidget *statePage(const QString &name, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    auto *field = new QLineEdit(page);
    field->setObjectName(u"pageField"_s);
    layout->addWidget(field);
    layout->addStretch(1);
    return page;
}

using PageMaker = std::function<QWidget *(const QString &path, QWidget *parent)>;

inline PageMaker &pageMaker()
{
    static PageMaker make = [](const QString &path, QWidget *parent) {
        return statePage(u"page:"_s + path, parent);
    };
    return make;
}

inline RouteNode pageAt(const QString &path)
{
    return RouteNode::page(path, [path](const RouteState &, QWidget *parent) {
        return pageMaker()(path, parent);
    });
}

// The signed-in pages inside the two shells, and the sign-in page outside them.
struct ShellHarness : LoopbackClient
{
    NotificationInbox *inbox = nullptr;
    FakeSessionView session;
    Lookup lookup;
    QWidget window;
    Router *router = nullptr;

    explicit ShellHarness(int width, bool arabic = false)
    {
        session.userName = u"Rana Haddad"_s;
        session.clinicName = u"North Clinic"_s;
        session.appVersion = u"1.0.0"_s;
        session.arabic = arabic;
        api->setToken(u"token"_s);
        inbox = new NotificationInbox(api.get(), nullptr, &window);
        lookup.publish<SessionView>(&session, &SessionView::changed);
        lookup.publish<NotificationInbox>(inbox, &NotificationInbox::changed);
        lookup.publish<HttpClient>(api.get());
        lookup.installOn(&window);

        std::vector<std::vector<RouteNode>> tabs;
        for (const QString &path : {u"/home"_s, u"/patients"_s, u"/appointments"_s, u"/accounts"_s})
            tabs.push_back({pageAt(path)});
        std::vector<RouteNode> signedIn;
        signedIn.push_back(
            RouteNode::branches([](BranchShell *shell, QWidget *parent)
                                    -> QWidget * { return new MainShell(shell, parent); },
                                std::move(tabs)));
        signedIn.push_back(pageAt(u"/settings"_s));
        signedIn.push_back(pageAt(u"/patients/:id"_s));

        RouterConfig config;
        config.initialLocation = u"/home"_s;
        config.routes.push_back(pageAt(u"/login"_s));
        config.routes.push_back(
            RouteNode::shell([](QWidget *navigator, QWidget *parent)
                                 -> QWidget * { return new AppShell(navigator, parent); },
                             std::move(signedIn)));
        config.redirect = [this](const RouteState &state) -> std::optional<QString> {
            if (!session.signedIn() && state.path != u"/login")
                return u"/login"_s;
            return std::nullopt;
        };
        // As the program sets its language, so the pictures show what the program draws.
        TestUi::setLanguage(arabic);
        window.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        router = new Router(std::move(config), &window);
        router->refreshOn(static_cast<SessionView *>(&session), &SessionView::changed);
        layout->addWidget(router);
        window.resize(width, 800);
        window.show();
    }

    AppShell *shell() const { return window.findChild<AppShell *>(); }
    MainShell *mainShell() const { return window.findChild<MainShell *>(); }
    QWidget *page(const QString &path) const
    {
        return window.findChild<QWidget *>(u"page:"_s + path);
    }
    template<class T>
    T *child(const QString &name) const
    {
        return window.findChild<T *>(name);
    }
    QWidget *dock() const { return window.findChild<QWidget *>(u"clinicDock"_s); }
};
