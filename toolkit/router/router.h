#pragma once

#include "router/route_state.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BranchShell;
class Router;
class RouterPrivate;

// Builds the page of a route. parent is the navigator the page lives in, so the page can already
// find the router and the lookup from its constructor.
using PageBuilder = std::function<QWidget *(const RouteState &state, QWidget *parent)>;
// Builds the frame of a shell around its navigator; the frame puts navigator into its layout.
using ShellFrameBuilder = std::function<QWidget *(QWidget *navigator, QWidget *parent)>;
// Builds the frame of a shell with one stack per branch around that branch shell.
using BranchFrameBuilder = std::function<QWidget *(BranchShell *shell, QWidget *parent)>;
// The location to go to instead, or nothing to stay where the navigation was going.
using Redirect = std::function<std::optional<QString>(const RouteState &state)>;

// One entry of the route table: a page, a shell around routes, or a shell with one stack per branch.
class RouteNode final
{
public:
    // A page at path. Segments written ":name" capture one segment; the names listed in
    // integerParameters only match a decimal integer ("/patients/abc" then matches nothing).
    static RouteNode page(QString path, PageBuilder build, QStringList integerParameters = {});
    // A path that always leads on to another location ("/expenses" to "/accounts").
    static RouteNode redirect(QString path, QString to);
    // Matches every location that no entry before it matched: the "not found" page.
    static RouteNode fallback(PageBuilder build);
    // A shell with a navigator of its own, framed by frame (nullptr: the bare navigator).
    static RouteNode shell(ShellFrameBuilder frame, std::vector<RouteNode> routes);
    // A shell with one navigation stack per branch; each branch keeps its stack and its pages
    // while another branch is shown. A branch's initial location is its first page's path.
    static RouteNode branches(BranchFrameBuilder frame,
                              std::vector<std::vector<RouteNode>> branches);

private:
    friend class RouterPrivate;
    enum class Kind { Page, Fallback, Shell, Branches };

    Kind m_kind = Kind::Page;
    QString m_path;
    QString m_redirectTo;
    QStringList m_integerParameters;
    PageBuilder m_build;
    ShellFrameBuilder m_shellFrame;
    BranchFrameBuilder m_branchFrame;
    std::vector<RouteNode> m_routes;
    std::vector<std::vector<RouteNode>> m_branches;
};

struct RouterConfig
{
    std::vector<RouteNode> routes; // in the order of matching
    QString initialLocation = QStringLiteral("/");
    int redirectLimit = 5; // redirects in a row for one navigation; one more is an error
    Redirect redirect;     // run on every navigation and on every refresh
    PageBuilder errorPage; // shown when the redirects go round in circles
    // Whether the back keys may pop on the current location (e.g. never on the sign-in pages).
    std::function<bool(const RouteState &)> backAllowed;
};

namespace RouterDetail {
struct PushState
{
    bool done = false;
    QVariant result;
    std::coroutine_handle<> waiter;
};
} // namespace RouterDetail

// What pushForResult gives: co_await it for the value the pushed page was popped with (an empty
// QVariant when it was popped without one or went away because of another navigation).
class PushResult final
{
public:
    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    QVariant await_resume() const { return m_state->result; }

private:
    friend class Router;
    explicit PushResult(std::shared_ptr<RouterDetail::PushState> state)
        : m_state(std::move(state))
    {}
    std::shared_ptr<RouterDetail::PushState> m_state;
};

// The program's path router: a location such as "/patients/12?tab=2" is matched against the route
// table and shown in the navigator of its route, inside the frames of the shells above it.
//
// go() replaces the location (the stack becomes that one page); push() stacks a page on top and
// tells the caller when it goes away; pop() removes the top page; goBranch() switches the branch
// of the branch shell, restoring that branch's stack as it was left. Pages stay alive while they
// are in a stack, also under a pushed page or in a branch that is not shown, so they keep their
// state; shells nested in a shell live as long as that shell.
//
// Esc, Alt+Left and the mouse's back button pop the current stack where backAllowed agrees, and
// while no popup (a menu, a drop-down's list) is open: that takes the key first.
class Router final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Router)

public:
    explicit Router(RouterConfig config, QWidget *parent = nullptr);
    ~Router() override;

    // The router above widget (walking up its parents), else the most recently made router.
    static Router *of(const QWidget *widget);

    const RouteState &state() const; // of the page on top
    QString location() const;        // with its query
    QString path() const;            // without its query

    void go(const QString &location, const QVariant &extra = {});
    void push(const QString &location, const QVariant &extra = {});
    // onPopped is called, from the event loop and only while context lives, with the value the
    // page was popped with, or an empty value when it went away for another reason.
    void push(const QString &location,
              const QVariant &extra,
              QObject *context,
              std::function<void(const QVariant &result)> onPopped);
    [[nodiscard]] PushResult pushForResult(const QString &location, const QVariant &extra = {});
    bool canPop() const;
    void pop(const QVariant &result = {});
    // What the back keys do: pop, unless a popup is open, there is nothing to pop or backAllowed
    // refuses.
    void back();

    // The branch shown by the branch shell of the current location, or -1 outside of one.
    int currentBranch() const;
    void goBranch(int index, bool initialLocation = false);

    // Runs the redirect again on the current location (and moves when it says so).
    void refresh();
    template<class Emitter, class... Args>
    void refreshOn(Emitter *source, void (Emitter::*changed)(Args...))
    {
        connect(source, changed, this, [this] { refresh(); });
    }

Q_SIGNALS:
    void locationChanged(const QString &location);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class RouterPrivate;
    friend class BranchShell;
    std::unique_ptr<RouterPrivate> d;
};

// The branch shell handed to a branch shell's frame: the pages of the current branch, the index of
// that branch and the switch to another one.
class BranchShell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BranchShell)

public:
    ~BranchShell() override;

    int currentIndex() const { return m_current; }
    int branchCount() const;
    // Shows branch index as it was left; with initialLocation, at the branch's own path instead.
    void goBranch(int index, bool initialLocation = false);

Q_SIGNALS:
    void currentIndexChanged(int index);

private:
    friend class RouterPrivate;
    BranchShell(Router *router, int shellId, int branchCount, QWidget *parent);
    QWidget *navigator(int branch) const;
    void setCurrent(int index);

    QPointer<Router> m_router;
    int m_shellId = -1;
    int m_current = 0;
    QList<QWidget *> m_navigators;
};
