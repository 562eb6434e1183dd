/*
 * Tests for Router, a path-based page navigator with nested shells and tabbed branches. makeConfig
 * builds a route table of fake pages, and Fixture shows a Router built from it that re-runs its
 * redirect whenever FakeSession changes. Tests drive the router with go, push, pop, back and
 * branch switching. They then check which single page is visible, the location string, the matched
 * pattern and parameters, and whether page widgets and their typed text survive. Results of pushed
 * pages are checked both through callbacks and through an awaited coroutine.
 */
#include "router/router.h"

#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the session: the redirect reads it, and it notifies when it changes.
class FakeSession final : public QObject
{
    Q_OBJECT
public:
    // Emits changed on every call, even when the value stays the same; sessionChangesMoveTheUser
    // relies on this to send a notification that changes nothing.
    void setSignedIn(bool signedIn)
    {
        m_signedIn = signedIn;
        Q_EMIT changed();
    }
    bool signedIn() const { return m_signedIn; }

Q_SIGNALS:
    void changed();

private:
    // Starts signed in, so the initial /home is not redirected to /login.
    bool m_signedIn = true;
};

// Names each page after its matched pattern, or "notFound" when the pattern is empty, as it is for
// the fallback. The "page" property lets Fixture::shown find pages, and the line edit holds typed
// text so tests can check that a page's state survives.
QWidget *fakePage(const RouteState &state, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(state.pattern.isEmpty() ? u"notFound"_s : state.pattern);
    page->setProperty("page", true);
    page->setProperty("location", state.location);
    auto *layout = new QVBoxLayout(page);
    auto *field = new QLineEdit(page);
    field->setObjectName(u"field"_s);
    layout->addWidget(field);
    return page;
}

// integers names the path parameters that must parse as integers; a segment that does not, like
// "abc" or "-3" for :id, makes the route not match.
RouteNode page(const QString &path, QStringList integers = {})
{
    return RouteNode::page(path, fakePage, std::move(integers));
}

// Wraps the inner widget with no margins under a name, so tests can find a shell and check whether
// it is visible.
QWidget *frameAround(const QString &name, QWidget *inner, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(name);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inner);
    return frame;
}

// Top level: /login, /hop/0, /bounce and an app shell. Inside the shell are a branch shell with
// three tabs (home; patients with recent; accounts, with /expenses redirecting to it), further
// pages, and a fallback for paths that match nothing.
RouterConfig makeConfig(FakeSession *session)
{
    RouterConfig config;
    config.initialLocation = u"/home"_s;
    config.routes.push_back(page(u"/login"_s));
    config.routes.push_back(page(u"/hop/0"_s));
    config.routes.push_back(
        RouteNode::page(u"/bounce"_s, [](const RouteState &state, QWidget *parent) {
            // A page that navigates while it is being built.
            Router::of(parent)->go(u"/support"_s);
            return fakePage(state, parent);
        }));

    std::vector<RouteNode> inShell;
    inShell.push_back(RouteNode::branches(
        [](BranchShell *shell, QWidget *parent) {
            return frameAround(u"mainShell"_s, shell, parent);
        },
        {{page(u"/home"_s)},
         {page(u"/patients"_s), page(u"/patients/recent"_s)},
         {page(u"/accounts"_s), RouteNode::redirect(u"/expenses"_s, u"/accounts"_s)}}));
    inShell.push_back(page(u"/support"_s));
    inShell.push_back(page(u"/patients/new"_s));
    inShell.push_back(page(u"/patients/:id"_s, {u"id"_s}));
    inShell.push_back(page(u"/patients/:id/edit"_s, {u"id"_s}));
    inShell.push_back(page(u"/patients/:id/treatments/:tid/edit"_s, {u"id"_s, u"tid"_s}));
    inShell.push_back(page(u"/notes/:slug"_s));
    inShell.push_back(RouteNode::fallback(fakePage));
    config.routes.push_back(
        RouteNode::shell([](QWidget *navigator,
                            QWidget
                                *parent) { return frameAround(u"appShell"_s, navigator, parent); },
                         std::move(inShell)));

    // Signed out, every path except /login goes to /login; signed in, /login goes to /home. /hop/N
    // for N other than 0 steps to /hop/N-1, so /hop/5 takes five redirects to reach /hop/0. mid(5)
    // skips the five characters of "/hop/".
    config.redirect = [session](const RouteState &state) -> std::optional<QString> {
        if (!session->signedIn())
            return state.path == u"/login" ? std::nullopt : std::optional(u"/login"_s);
        if (state.path == u"/login")
            return u"/home"_s;
        if (state.path.startsWith(u"/hop/") && state.path != u"/hop/0") {
            const int left = state.path.mid(5).toInt();
            return u"/hop/"_s + QString::number(left - 1);
        }
        return std::nullopt;
    };
    // Shown when navigation cannot settle: redirectLimit shows six redirects in a row end here.
    config.errorPage = [](const RouteState &, QWidget *parent) {
        auto *error = new QLabel(u"error"_s, parent);
        error->setObjectName(u"error"_s);
        error->setProperty("page", true);
        return error;
    };
    // Back is refused on /support, which backInput checks.
    config.backAllowed = [](const RouteState &state) { return state.path != u"/support"; };
    return config;
}

struct Fixture
{
    Fixture()
        : router(makeConfig(&session))
    {
        // Changes of the session re-run the redirect against the current location.
        router.refreshOn(&session, &FakeSession::changed);
        router.resize(800, 600);
        router.show();
    }

    // The one page on screen.
    QWidget *shown() const
    {
        // Returns null when several pages are visible at once, so overlapping pages fail the
        // comparisons just as a blank screen does.
        QWidget *found = nullptr;
        const auto widgets = router.findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            if (widget->property("page").toBool() && widget->isVisible()) {
                if (found)
                    return nullptr;
                found = widget;
            }
        }
        return found;
    }

    QString shownName() const
    {
        const QWidget *page = shown();
        return page ? page->objectName() : u"<none or several>"_s;
    }

    static void type(QWidget *page, const QString &text)
    {
        page->findChild<QLineEdit *>(u"field"_s)->setText(text);
    }
    static QString typed(QWidget *page) { return page->findChild<QLineEdit *>(u"field"_s)->text(); }

    FakeSession session;
    Router router;
};

// The coroutine suspends at the co_await until the pushed page is popped; done becomes true only
// after that, once the result is assigned.
QCoro::Task<void> awaitPush(Router *router, QVariant *result, bool *done)
{
    *result = co_await router->pushForResult(u"/patients/12/edit"_s);
    *done = true;
}

} // namespace

class TestRouter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matching_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("parameters");

        // An empty pattern marks a location that only the fallback takes; parameters are
        // "name=value" pairs joined by spaces.
        QTest::newRow("literal before parameter")
            << u"/patients/new"_s << u"/patients/new"_s << u""_s;
        QTest::newRow("integer id") << u"/patients/12"_s << u"/patients/:id"_s << u"id=12"_s;
        QTest::newRow("id not a number") << u"/patients/abc"_s << u""_s << u""_s;
        QTest::newRow("negative id") << u"/patients/-3"_s << u""_s << u""_s;
        QTest::newRow("edit") << u"/patients/12/edit"_s << u"/patients/:id/edit"_s << u"id=12"_s;
        QTest::newRow("two ids") << u"/patients/12/treatments/7/edit"_s
                                 << u"/patients/:id/treatments/:tid/edit"_s << u"id=12 tid=7"_s;
        QTest::newRow("trailing slash") << u"/patients/12/"_s << u"/patients/:id"_s << u"id=12"_s;
        QTest::newRow("text parameter decoded")
            << u"/notes/a%20b"_s << u"/notes/:slug"_s << u"slug=a b"_s;
        QTest::newRow("no such route") << u"/nowhere"_s << u""_s << u""_s;
        QTest::newRow("longer than any route") << u"/patients/12/edit/more"_s << u""_s << u""_s;
    }

    void matching()
    {
        QFETCH(QString, location);
        QFETCH(QString, pattern);
        QFETCH(QString, parameters);

        Fixture f;
        f.router.go(location);
        QCOMPARE(f.router.state().pattern, pattern);
        QStringList found;
        // All three names are queried, so a parameter the route should not carry would show up in
        // the comparison.
        for (const QString &name : {u"id"_s, u"tid"_s, u"slug"_s}) {
            if (const auto value = f.router.state().pathParameter(name))
                found.append(name + u'=' + *value);
        }
        QCOMPARE(found.join(u' '), parameters);
        // Whatever matched or did not, exactly one page is on screen, inside the shell.
        QCOMPARE(f.shownName(), pattern.isEmpty() ? u"notFound"_s : pattern);
        QVERIFY(f.router.findChild<QWidget *>(u"appShell"_s)->isVisible());
    }

    void queryParameters()
    {
        Fixture f;
        f.router.go(u"/support?kind=bug%20report&patient=7&bad=x1"_s);
        QCOMPARE(f.router.path(), u"/support"_s);
        QCOMPARE(f.router.location(), u"/support?kind=bug%20report&patient=7&bad=x1"_s);
        const RouteState &state = f.router.state();
        QCOMPARE(state.queryParameter(u"kind"_s), std::optional(u"bug report"_s));
        QCOMPARE(state.queryParameter(u"none"_s), std::nullopt);
        QCOMPARE(state.intQueryParameter(u"patient"_s), std::optional<qint64>(7));
        // "x1" does not parse as an integer, so the integer query gives nothing rather than a
        // partial number.
        QCOMPARE(state.intQueryParameter(u"bad"_s), std::nullopt);
    }

    void redirectLimit_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<QString>("shown");
        // Five redirects still end at /hop/0; a sixth exceeds the router's limit and shows the
        // error page.
        QTest::newRow("five in a row") << 5 << u"/hop/0"_s;
        QTest::newRow("six in a row") << 6 << u"error"_s;
    }

    void redirectLimit()
    {
        QFETCH(int, hops);
        QFETCH(QString, shown);
        Fixture f;
        f.router.go(u"/hop/"_s + QString::number(hops));
        QCOMPARE(f.shownName(), shown);
    }

    void routeRedirectLeadsOn()
    {
        Fixture f;
        f.router.go(u"/expenses"_s);
        QCOMPARE(f.router.location(), u"/accounts"_s);
        // Index 2 is the accounts tab, the third branch in makeConfig.
        QCOMPARE(f.router.currentBranch(), 2);
        QCOMPARE(f.shownName(), u"/accounts"_s);
    }

    void sessionChangesMoveTheUser()
    {
        Fixture f;
        f.router.go(u"/patients/12"_s);
        QPointer<QWidget> shell = f.router.findChild<QWidget *>(u"appShell"_s);
        QSignalSpy moved(&f.router, &Router::locationChanged);

        // Signing out moves to /login with exactly one location change.
        f.session.setSignedIn(false);
        QCOMPARE(f.router.location(), u"/login"_s);
        QCOMPARE(moved.size(), 1);
        // The dropped shell is only gone once the event loop has turned.
        QTest::qWait(0);
        QVERIFY2(shell.isNull(), "signing out drops the signed-in pages and their shell");

        // While signed out, the redirect turns any navigation back to /login.
        f.router.go(u"/patients"_s);
        QCOMPARE(f.router.location(), u"/login"_s);

        f.session.setSignedIn(true);
        QCOMPARE(f.router.location(), u"/home"_s);
        QCOMPARE(f.shownName(), u"/home"_s);

        // A notification that changes nothing the redirect reads leaves the page alone.
        QWidget *home = f.shown();
        // A second identical notification re-runs the redirect, but since nothing changes, the
        // very same page widget stays on screen.
        f.session.setSignedIn(true);
        QCOMPARE(f.shown(), home);
    }

    void branchesKeepTheirStacksAndState()
    {
        Fixture f;
        QWidget *home = f.shown();
        QCOMPARE(home->objectName(), u"/home"_s);
        Fixture::type(home, u"draft on home"_s);

        f.router.goBranch(1);
        QCOMPARE(f.router.location(), u"/patients"_s);
        QWidget *patients = f.shown();
        Fixture::type(patients, u"search text"_s);
        f.router.push(u"/patients/recent"_s);
        QWidget *recent = f.shown();
        QCOMPARE(recent->objectName(), u"/patients/recent"_s);
        QCOMPARE(f.router.currentBranch(), 1);

        f.router.goBranch(0);
        QCOMPARE(f.shown(), home);
        QCOMPARE(Fixture::typed(home), u"draft on home"_s);
        // Switching tabs hides the other branch's pages but keeps them parented, so their widgets
        // and typed text survive.
        QVERIFY2(!recent->isVisible() && recent->parent(), "the other branch's pages stay alive");

        f.router.goBranch(1);
        // Returning to a branch restores the top of its own stack, not its initial page.
        QCOMPARE(f.router.location(), u"/patients/recent"_s);
        QCOMPARE(f.shown(), recent);
        f.router.pop();
        QCOMPARE(f.shown(), patients);
        QCOMPARE(Fixture::typed(patients), u"search text"_s);

        // Going to another page of the shell and back to a tab keeps the tabs too.
        f.router.go(u"/support"_s);
        f.router.go(u"/home"_s);
        QCOMPARE(f.shown(), home);
        QCOMPARE(Fixture::typed(home), u"draft on home"_s);
    }

    void branchAtItsInitialLocationDropsItsStack()
    {
        Fixture f;
        f.router.goBranch(1);
        QWidget *patients = f.shown();
        f.router.push(u"/patients/recent"_s);
        QPointer<QWidget> recent = f.shown();
        QSignalSpy branch(f.router.findChild<BranchShell *>(), &BranchShell::currentIndexChanged);

        // Re-selecting the current branch with the reset flag returns it to its initial location
        // and drops the pushed page. The index does not change, so no currentIndexChanged is
        // emitted.
        f.router.goBranch(1, true);
        QCOMPARE(f.router.location(), u"/patients"_s);
        QCOMPARE(f.shown(), patients);
        QTest::qWait(0);
        QVERIFY(recent.isNull());
        QCOMPARE(branch.size(), 0);

        // Switching from the branch shell itself also moves the router's location and reports the
        // new index, 2.
        f.router.findChild<BranchShell *>()->goBranch(2);
        QCOMPARE(f.router.location(), u"/accounts"_s);
        QCOMPARE(branch.size(), 1);
        QCOMPARE(branch.constFirst().constFirst().toInt(), 2);
    }

    void pagePushedOverATabCoversItAndBackReturns()
    {
        Fixture f;
        f.router.goBranch(1);
        QWidget *patients = f.shown();
        Fixture::type(patients, u"kept"_s);
        // /patients/:id lies outside the branch shell, so it covers the tabs: mainShell is hidden,
        // appShell stays visible, and currentBranch is -1.
        f.router.push(u"/patients/12"_s);
        QCOMPARE(f.shownName(), u"/patients/:id"_s);
        QVERIFY(!f.router.findChild<QWidget *>(u"mainShell"_s)->isVisible());
        QVERIFY(f.router.findChild<QWidget *>(u"appShell"_s)->isVisible());
        QCOMPARE(f.router.currentBranch(), -1);

        f.router.back();
        QCOMPARE(f.router.location(), u"/patients"_s);
        QCOMPARE(f.shown(), patients);
        QCOMPARE(Fixture::typed(patients), u"kept"_s);
        // Back returned to the branch's root, where nothing is left to pop.
        QVERIFY(!f.router.canPop());
    }

    void pushTellsTheCallerWhenThePageGoes()
    {
        Fixture f;
        QList<QVariant> results;
        QObject context;
        // The callback runs with the popped page's result, bounded by the context object's life.
        f.router.push(u"/patients/12"_s, {}, &context, [&results](const QVariant &result) {
            results.append(result);
        });
        f.router.pop(42);
        QVERIFY2(results.isEmpty(), "told from the event loop, not from inside pop()");
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.constFirst(), QVariant(42));

        // Replaced by another navigation: told, without a value.
        f.router.push(u"/patients/12"_s, {}, &context, [&results](const QVariant &result) {
            results.append(result);
        });
        // Navigating elsewhere ends the pushed page too, and the callback then gets an invalid
        // QVariant.
        f.router.go(u"/support"_s);
        QTRY_COMPARE(results.size(), 2);
        QVERIFY(!results.at(1).isValid());

        // The caller went away first: not told at all.
        bool called = false;
        {
            // The context is destroyed before the pop, so the callback is never run; the 10 ms
            // wait gives a queued call time to appear.
            QObject gone;
            f.router.push(u"/patients/12"_s, {}, &gone, [&called](const QVariant &) {
                called = true;
            });
        }
        f.router.pop();
        QTest::qWait(10);
        QVERIFY(!called);
    }

    void pushCanBeAwaited()
    {
        Fixture f;
        QVariant result;
        bool done = false;
        // The coroutine runs up to its co_await at once, so the push has already happened when
        // this call returns.
        awaitPush(&f.router, &result, &done);
        QCOMPARE(f.router.path(), u"/patients/12/edit"_s);
        QVERIFY(!done);
        f.router.pop(u"saved"_s);
        QTRY_VERIFY(done);
        QCOMPARE(result, QVariant(u"saved"_s));
    }

    void pushSentElsewhereByTheRedirectReplacesTheLocation()
    {
        Fixture f;
        // Signed out, the pushed page is redirected to /login and replaces the location rather
        // than stacking on it, so nothing can be popped; the caller is still told.
        f.session.setSignedIn(false);
        bool told = false;
        QObject context;
        f.router.push(u"/patients/12"_s, {}, &context, [&told](const QVariant &) { told = true; });
        QCOMPARE(f.router.location(), u"/login"_s);
        QVERIFY(!f.router.canPop());
        QTRY_VERIFY(told);
    }

    void backInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("Esc") << u"esc"_s;
        QTest::newRow("Alt+Left") << u"alt-left"_s;
        QTest::newRow("mouse back button") << u"mouse"_s;
    }

    void backInput()
    {
        QFETCH(QString, input);
        Fixture f;
        // Key and mouse back input only arrive once the window is active.
        f.router.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.router));
        f.router.goBranch(1);
        f.router.push(u"/patients/12"_s);
        QWidget *target = f.shown()->findChild<QLineEdit *>(u"field"_s);
        target->setFocus();

        const auto press = [&] {
            if (input == u"esc")
                QTest::keyClick(target, Qt::Key_Escape);
            else if (input == u"alt-left")
                QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
            else
                QTest::mouseClick(target, Qt::BackButton);
        };

        press();
        QCOMPARE(f.router.location(), u"/patients"_s);
        // Nothing left to pop: back does nothing.
        target = f.shown()->findChild<QLineEdit *>(u"field"_s);
        target->setFocus();
        // The page now shown is the branch root, with nothing to pop, so the same input leaves the
        // location unchanged.
        press();
        QCOMPARE(f.router.location(), u"/patients"_s);

        // Where back is not allowed the page stays.
        f.router.push(u"/support"_s);
        target = f.shown()->findChild<QLineEdit *>(u"field"_s);
        target->setFocus();
        press();
        QCOMPARE(f.router.location(), u"/support"_s);
    }

    void backLeavesAnOpenPopupFirst()
    {
        Fixture f;
        f.router.goBranch(1);
        f.router.push(u"/patients/12"_s);
        QMenu menu(f.shown());
        menu.addAction(u"Edit"_s);
        // While the popup is active, back goes to the popup instead of navigating; only after it
        // closes does back pop the page.
        menu.popup(f.router.mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(QApplication::activePopupWidget());
        // The back keys are the popup's while it is open, whichever window they were sent to.
        f.router.back();
        QCOMPARE(f.router.location(), u"/patients/12"_s);
        menu.close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        f.router.back();
        QCOMPARE(f.router.location(), u"/patients"_s);
    }

    void pageNavigatingWhileBuiltEndsAtItsTarget()
    {
        Fixture f;
        // /bounce calls go while it is being built, so the final location and page are awaited
        // with QTRY rather than checked at once.
        f.router.go(u"/bounce"_s);
        QTRY_COMPARE(f.router.location(), u"/support"_s);
        QTRY_COMPARE(f.shownName(), u"/support"_s);
    }

    void routerIsFoundFromAnyPage()
    {
        Fixture f;
        f.router.go(u"/patients/12/edit"_s);
        // Router::of resolves from a widget nested deep inside a page, through the shells, to the
        // router.
        QCOMPARE(Router::of(f.shown()->findChild<QLineEdit *>()), &f.router);
    }
};

QTEST_MAIN(TestRouter)
#include "tst_router.moc"
