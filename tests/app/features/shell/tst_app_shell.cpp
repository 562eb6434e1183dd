/*
 * Tests the application's shell frame in two ways. Pure helpers such as the title, selected-path,
 * welcome-line and badge-text functions are checked against data tables. Everything else builds a
 * ShellHarness at a chosen width and language, waits until the window is exposed, and drives it
 * through the router, the side bar tiles, the dock tabs, the drawer and the menus. Widgets are
 * found by object name, so these names are part of what the tests hold fixed. Notification
 * behaviour uses scripted replies on the harness's loopback server, and each reply is registered
 * before the action that sends the request.
 */
#include "shell_harness.h"

#include "core/api/api_base_store.h"
#include "core/api/api_client.h"
#include "core/l10n/app_strings.h"
#include "core/offline/api_cache.h"
#include "core/offline/connectivity_source.h"
#include "core/offline/offline_controller.h"
#include "core/state/notification_inbox.h"
#include "core/theme/app_theme.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/session_view.h"
#include "core/widgets/state_blocks.h"
#include "engine/channels.h"
#include "engine/engine_context.h"
#include "engine/messenger.h"
#include "fake_url_launcher.h"
#include "features/notifications/notification_bell.h"
#include "features/shell/app_shell.h"
#include "features/shell/main_shell.h"
#include "features/shell/shell_navigation_p.h"
#include "features/shell/shell_widgets_p.h"
#include "lookup/lookup.h"
#include "loopback_http_server.h"
#include "router/router.h"

#include "lookup/lookup.h"
#include "router/router.h"

#include "menu_checks.h"

#include <QAccessible>
#include <QApplication>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Accepts null, so a widget that was never built reads as not shown instead of crashing. For
// example, the dock check on a page without a dock compares false with false. isVisible is true
// only while the widget and all of its ancestors are shown.
bool shownOnScreen(const QWidget *w)
{
    return w && w->isVisible();
}

} // namespace

class TestAppShell final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first slot, so the shared TestUi setup is in place before any harness
    // is built.
    void initTestCase() { ShellFixture::setUp(); }

    void titleFor_data()
    {
        // Each row maps a route to the strings key its title should use. The key is resolved
        // through S, so the expected text never has to be typed in either language.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::newRow("/") << u"/"_s << u"home"_s;
        QTest::newRow("/home") << u"/home"_s << u"home"_s;
        QTest::newRow("/patients") << u"/patients"_s << u"patients"_s;
        // "/patientsx" still gets the patients title. The title match does not need a segment
        // boundary, unlike pathSelected below, where the same path selects nothing.
        QTest::newRow("/patientsx") << u"/patientsx"_s << u"patients"_s;
        QTest::newRow("new treatment") << u"/patients/12/treatments/new"_s << u"patients"_s;
        QTest::newRow("/appointments/new") << u"/appointments/new"_s << u"appointments"_s;
        QTest::newRow("/accounts") << u"/accounts"_s << u"accounts"_s;
        // Expenses has no title of its own in this table and shows the accounts title.
        QTest::newRow("/expenses") << u"/expenses"_s << u"accounts"_s;
        QTest::newRow("/analytics") << u"/analytics"_s << u"analytics"_s;
        QTest::newRow("/settings") << u"/settings"_s << u"settings"_s;
        QTest::newRow("/profile") << u"/profile"_s << u"profile"_s;
        QTest::newRow("/support") << u"/support"_s << u"support"_s;
        QTest::newRow("/clinics") << u"/clinics"_s << u"clinics"_s;
        QTest::newRow("/notifications") << u"/notifications"_s << u"notifications"_s;
        // A path that matches nothing falls back to the home title.
        QTest::newRow("unknown") << u"/nowhere"_s << u"home"_s;
    }
    void titleFor()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        // Every row is run in English and in Arabic. It passes only if titleFor returns, in both
        // languages, the localized string of the same key.
        for (const bool isAr : {false, true}) {
            const S s(isAr);
            QCOMPARE(AppShell::titleFor(path, s), s(key));
        }
    }

    void pathSelected_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("selected"); // the one item path that is current, or empty
        QTest::newRow("/") << u"/"_s << u"/home"_s;
        QTest::newRow("/home") << u"/home"_s << u"/home"_s;
        // Home matches only itself and "/", while other items also match deeper paths. So
        // "/home/x" selects nothing, but "/patients/12/edit" selects patients.
        QTest::newRow("/home/x") << u"/home/x"_s << QString();
        QTest::newRow("/patients") << u"/patients"_s << u"/patients"_s;
        QTest::newRow("/patients/12") << u"/patients/12"_s << u"/patients"_s;
        QTest::newRow("/patients/12/edit") << u"/patients/12/edit"_s << u"/patients"_s;
        // A prefix counts only up to a segment boundary, so "/patientsx" selects no item.
        QTest::newRow("/patientsx") << u"/patientsx"_s << QString();
        QTest::newRow("/appointments/5/edit") << u"/appointments/5/edit"_s << u"/appointments"_s;
        // Expenses and notifications are not side bar items, so no item may claim them.
        QTest::newRow("/expenses") << u"/expenses"_s << QString();
        QTest::newRow("/clinics") << u"/clinics"_s << u"/clinics"_s;
        QTest::newRow("/notifications") << u"/notifications"_s << QString();
    }
    void pathSelected()
    {
        QFETCH(QString, path);
        QFETCH(QString, selected);
        QStringList current;
        // Collects every side bar item whose path matches. The comparison with a list of at most
        // one entry also proves that no path selects two items.
        for (const NavItem &item : ShellNavigation::sidebarItems(nullptr)) {
            if (ShellNavigation::pathSelected(path, item.path))
                current.append(item.path.toString());
        }
        QCOMPARE(current, selected.isEmpty() ? QStringList() : QStringList{selected});
    }

    void itemsInOrder()
    {
        QStringList paths;
        for (const NavItem &item : ShellNavigation::sidebarItems(nullptr)) {
            paths.append(item.path.toString());
            // Each item must have exactly one picture source among SVG asset, toolkit icon and
            // font glyph. Both zero and two sources fail.
            const int pictures = int(item.svgAsset.has_value()) + int(item.toolkitIcon.has_value())
                                 + int(item.fontGlyph.has_value());
            QCOMPARE(pictures, 1);
        }
        // Nine paths in the order the side bar shows them; a reordering or an extra item fails
        // here.
        QCOMPARE(paths,
                 (QStringList{u"/home"_s,
                              u"/patients"_s,
                              u"/appointments"_s,
                              u"/accounts"_s,
                              u"/analytics"_s,
                              u"/settings"_s,
                              u"/support"_s,
                              u"/clinics"_s,
                              u"/profile"_s}));
        // The dock has four entries, one for each tab branch the harness gives MainShell.
        QCOMPARE(ShellNavigation::dockItems().size(), 4);
    }

    void welcomeLine_data()
    {
        QTest::addColumn<QVariant>("name"); // null: no user
        QTest::addColumn<QString>("clinic");
        QTest::addColumn<QString>("line");
        // A padded two-word name yields "Welcome" plus only its first word. The clinic is joined
        // with " · ", and the separator is wrapped in U+200E left-to-right marks so that it keeps
        // its place beside Arabic text.
        QTest::newRow("user and clinic")
            << QVariant(u"  Adam  Bakr "_s) << u"C"_s << u"Welcome Adam\u200E · \u200EC"_s;
        // An empty name drops the greeting and leaves just the clinic. In the "no clinic" row, a
        // clinic of only spaces counts as absent.
        QTest::newRow("empty name") << QVariant(u""_s) << u"North"_s << u"North"_s;
        QTest::newRow("no user, no clinic") << QVariant() << QString() << QString();
        QTest::newRow("no clinic") << QVariant(u"Adam"_s) << u"  "_s << u"Welcome Adam"_s;
    }
    void welcomeLine()
    {
        QFETCH(QVariant, name);
        QFETCH(QString, clinic);
        QFETCH(QString, line);
        // A null QVariant in the table stands for no user and becomes std::nullopt. An empty
        // string is a user with an empty name, which is a separate case.
        const std::optional<QString> user = name.isNull() ? std::nullopt
                                                          : std::optional<QString>(name.toString());
        QCOMPARE(AppShell::welcomeLineFor(user, clinic, S(false)), line);
    }

    void shadowsFollowADirectionChange()
    {
        // The application direction is set to right-to-left before the Arabic harness is built, so
        // the shell starts out mirrored.
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        ShellHarness h(1280, true);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTRY_VERIFY(h.shell());
        QWidget *shadow = h.shell()->findChild<QWidget *>(u"sidebarShadow"_s);
        QVERIFY(shadow);
        // While mirrored, the side bar's shadow must lie in the right half of the window.
        QVERIFY(shadow->x() > h.window.width() / 2);
        // The program switches to English, as after a restart in English.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        // The harness set the window's direction explicitly, so the window no longer follows the
        // application's direction and has to be changed as well. This also leaves the application
        // left-to-right for the slots that follow.
        h.window.setLayoutDirection(Qt::LeftToRight);
        QTRY_VERIFY(shadow->x() < h.window.width() / 2);
    }

    // 960 is narrow, 961 wide; both frames switch at once and the pages keep their state.
    void layoutSwitchesAt961()
    {
        // Starting at exactly 961 makes the first half of the test check the lowest wide width.
        ShellHarness h(961);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTRY_VERIFY(h.shell());
        AppShell *shell = h.shell();
        QWidget *home = h.page(u"/home"_s);
        QVERIFY(home);
        // The typed text is the page state that has to survive both switches.
        home->findChild<QLineEdit *>()->setText(u"kept"_s);

        // In the wide form the shell reports wide, and both ShellLayout and DesktopLayout report
        // the desktop form when asked from the page itself.
        QVERIFY(shell->isWide());
        QVERIFY(ShellLayout::isDesktopOf(home));
        QVERIFY(DesktopLayout::isWide(home));
        QVERIFY(shownOnScreen(h.child<QWidget>(u"clinicSidebar"_s)));
        QVERIFY(shownOnScreen(h.child<QWidget>(u"clinicTopBar"_s)));
        QVERIFY(!shownOnScreen(h.child<QWidget>(u"mobileTopBar"_s)));
        QVERIFY(!shownOnScreen(h.dock()));
        // The side bar is 264 wide and the top bar 68 tall; sidebarAtTheLeadingEdge below relies
        // on the same 264.
        QCOMPARE(h.child<QWidget>(u"clinicSidebar"_s)->width(), 264);
        QCOMPARE(h.child<QWidget>(u"clinicTopBar"_s)->height(), 68);
        QCOMPARE(h.child<QLabel>(u"topBarTitle"_s)->text(), u"Home"_s);
        // Built from the harness session: the first word of the user name, then the clinic name
        // after the marked separator.
        QCOMPARE(h.child<QLabel>(u"topBarWelcome"_s)->text(),
                 u"Welcome Rana\u200E · \u200ENorth Clinic"_s);

        // One pixel narrower. QTRY waits for the switch, which follows the resize event.
        h.window.resize(960, 800);
        QTRY_VERIFY(!shell->isWide());
        QVERIFY(!ShellLayout::isDesktopOf(home));
        QVERIFY(!shownOnScreen(h.child<QWidget>(u"clinicSidebar"_s)));
        QVERIFY(shownOnScreen(h.child<QWidget>(u"mobileTopBar"_s)));
        QCOMPARE(h.child<QWidget>(u"mobileTopBar"_s)->height(), 56);
        QVERIFY(shownOnScreen(h.dock()));
        // The same page pointer shows the page was kept rather than rebuilt, so its text is still
        // there.
        QCOMPARE(h.page(u"/home"_s), home);
        QCOMPARE(home->findChild<QLineEdit *>()->text(), u"kept"_s);

        // Back on a wide window the dock hides again, and the home page is still the same widget.
        h.window.resize(1300, 800);
        QTRY_VERIFY(shell->isWide());
        QVERIFY(!shownOnScreen(h.dock()));
        QCOMPARE(h.page(u"/home"_s), home);
    }

    void sidebarAtTheLeadingEdge_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::newRow("English: left") << false;
        QTest::newRow("Arabic: right") << true;
    }
    void sidebarAtTheLeadingEdge()
    {
        QFETCH(bool, arabic);
        ShellHarness h(1280, arabic);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTRY_VERIFY(h.shell());
        auto *sidebar = h.child<QWidget>(u"clinicSidebar"_s);
        QTRY_VERIFY(sidebar->isVisible());
        // The side bar's left edge in window coordinates. In English it is 0. In Arabic it is 1280
        // - 264 = 1016, flush against the right edge.
        const int x = sidebar->mapTo(&h.window, QPoint(0, 0)).x();
        QCOMPARE(x, arabic ? 1280 - 264 : 0);
    }

    // Narrow: the dock on the four tab pages only.
    void dockOnlyOnTabPages_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("dock");
        QTest::newRow("/home") << u"/home"_s << true;
        QTest::newRow("/patients") << u"/patients"_s << true;
        QTest::newRow("/appointments") << u"/appointments"_s << true;
        QTest::newRow("/accounts") << u"/accounts"_s << true;
        QTest::newRow("/settings") << u"/settings"_s << false;
        QTest::newRow("patient file") << u"/patients/12"_s << false;
    }
    void dockOnlyOnTabPages()
    {
        QFETCH(QString, location);
        QFETCH(bool, dock);
        // Width 700 is below 961, so the window is narrow and only the route decides whether the
        // dock shows.
        ShellHarness h(700);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        // Waiting for the path first makes the dock check run after navigation has finished.
        // Settings and the patient file sit directly in AppShell, outside MainShell's tabs.
        h.router->go(location);
        QTRY_COMPARE(h.router->path(), location);
        QTRY_COMPARE(shownOnScreen(h.dock()), dock);
    }

    // The side bar and the dock switch branches; each branch keeps its page as it was left.
    void branchesKeepTheirPages()
    {
        ShellHarness h(1280);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTRY_VERIFY(h.shell());
        h.router->go(u"/patients"_s);
        QTRY_VERIFY(h.page(u"/patients"_s));
        QWidget *patients = h.page(u"/patients"_s);
        // The typed text marks this exact patients page, so it can be recognized after the branch
        // switches.
        patients->findChild<QLineEdit *>()->setText(u"Haddad"_s);

        // Tiles are named "navTile:" followed by their path.
        auto *appointmentsTile = h.child<SidebarNavTile>(u"navTile:/appointments"_s);
        QVERIFY(appointmentsTile);
        appointmentsTile->click();
        QTRY_COMPARE(h.router->path(), u"/appointments"_s);
        // Selection follows the route: the new branch's tile is selected and the old one is not.
        QVERIFY(appointmentsTile->isSelected());
        QVERIFY(!h.child<SidebarNavTile>(u"navTile:/patients"_s)->isSelected());
        QCOMPARE(h.child<QLabel>(u"topBarTitle"_s)->text(), u"Appointments"_s);

        h.child<SidebarNavTile>(u"navTile:/patients"_s)->click();
        QTRY_COMPARE(h.router->path(), u"/patients"_s);
        // Coming back to patients shows the very same widget with its text, so the branch kept its
        // page.
        QCOMPARE(h.page(u"/patients"_s), patients);
        QCOMPARE(patients->findChild<QLineEdit *>()->text(), u"Haddad"_s);

        // The same through the dock on a narrow window.
        h.window.resize(700, 800);
        QTRY_VERIFY(shownOnScreen(h.dock()));
        auto *homeTab = h.dock()->findChild<QAbstractButton *>(u"dockTab:/home"_s);
        auto *patientsTab = h.dock()->findChild<QAbstractButton *>(u"dockTab:/patients"_s);
        QVERIFY(homeTab && patientsTab);
        homeTab->click();
        QTRY_COMPARE(h.router->path(), u"/home"_s);
        // Home is branch 0, the first of the harness's four tabs.
        QCOMPARE(h.router->currentBranch(), 0);
        patientsTab->click();
        QTRY_COMPARE(h.router->path(), u"/patients"_s);
        QCOMPARE(h.page(u"/patients"_s), patients);
        QCOMPARE(patients->findChild<QLineEdit *>()->text(), u"Haddad"_s);
        // On a narrow window the title is on the mobile top bar's label, not on topBarTitle.
        QCOMPARE(h.child<QLabel>(u"mobileTopBarTitle"_s)->text(), u"Patients"_s);
    }

    void signOutReachesTheSignInPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("route"); // side bar, drawer or profile menu
        QTest::newRow("side bar") << 1280 << u"sidebar"_s;
        // The drawer route runs at 700, a narrow width, where the drawer button is used; the other
        // two routes run wide.
        QTest::newRow("drawer") << 700 << u"drawer"_s;
        QTest::newRow("profile menu") << 1280 << u"menu"_s;
    }
    void signOutReachesTheSignInPage()
    {
        QFETCH(int, width);
        QFETCH(QString, route);
        ShellHarness h(width);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTRY_VERIFY(h.shell());
        if (route == u"sidebar") {
            h.child<QAbstractButton>(u"sidebarLogout"_s)->click();
        } else if (route == u"drawer") {
            // The drawer has to be shown before its logout button is clicked.
            h.child<QToolButton>(u"drawerButton"_s)->click();
            QTRY_VERIFY(shownOnScreen(h.child<QWidget>(u"mobileMenuDrawer"_s)));
            h.child<QAbstractButton>(u"drawerLogout"_s)->click();
        } else {
            auto *chip = h.shell()->findChild<TopBarProfileMenu *>(u"profileMenuChip"_s);
            // From the keyboard: the highlighted entry is taken with Enter.
            QMenu *menu = chip->openMenu();
            // The menu opens asynchronously, so the checks below wait until it is visible.
            QTRY_VERIFY(menu->isVisible());
            // Screen readers find its entries by name.
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(menu);
            QStringList names;
            // Stops at once if the menu has no accessible interface; the name checks below then
            // fail and list nothing.
            for (int i = 0; face && i < face->childCount(); ++i)
                names.append(face->child(i)->text(QAccessible::Name));
            QVERIFY2(names.contains(S(false)(u"logout")), qPrintable(names.join(u'|')));
            QVERIFY2(names.contains(S(false)(u"profile")), qPrintable(names.join(u'|')));
            // And from the application down, as long as it is open.
            const QString fault = MenuChecks::treeFaultOf(menu, chip->toolTip());
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            // Highlights the logout entry and presses Enter, so the entry is triggered from the
            // keyboard rather than by a click.
            menu->setActiveAction(menu->findChild<QAction *>(u"profileMenuLogout"_s));
            QTest::keyClick(menu, Qt::Key_Return);
        }
        // Each route must call logout exactly once. The harness's redirect, refreshed when the
        // session changes, then sends a signed-out session to /login.
        QCOMPARE(h.session.logouts, 1);
        QTRY_COMPARE(h.router->path(), u"/login"_s);
        QTRY_VERIFY(h.page(u"/login"_s) && h.page(u"/login"_s)->isVisible());
    }

    // The narrow window from the keyboard: Esc closes the drawer and gives the focus back to its
    // button; a dialog's barrier lies over the top bar and the dock too.
    void narrowWindowDrawerAndDialog()
    {
        // Width 900 is narrow, so both the top bar's drawer button and the dock are present.
        ShellHarness h(900);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTRY_VERIFY(h.shell() && h.dock() && h.dock()->isVisible());
        auto *button = h.child<QToolButton>(u"drawerButton"_s);
        // Focus is placed on the button before the click, so its return can be checked after Esc.
        button->setFocus();
        button->click();
        auto *drawer = h.child<QWidget>(u"mobileMenuDrawer"_s);
        QTRY_VERIFY(shownOnScreen(drawer));
        // Esc goes to whichever widget holds the focus once the drawer is open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!drawer->isVisible());
        QCOMPARE(h.router->path(), u"/home"_s);
        // Closing the drawer must hand the focus back to the button that opened it, and the route
        // must stay on home.
        QCOMPARE(QApplication::focusWidget(), button);

        // The dialog is parented to the home page, and a tap outside it cancels.
        auto *dialog = new ModalDialog(h.page(u"/home"_s), {.outsideTap = OutsideTap::Cancel});
        dialog->setTitle(u"Question"_s);
        dialog->addCancelButton(u"Cancel"_s);
        dialog->open();
        QTRY_VERIFY(dialog->isVisible());
        // At the centre of the drawer button and of the dock, the topmost widget must be the
        // dialog's parent or something inside it. This shows that the barrier covers both bars. On
        // failure, the message names the widget that was found instead.
        for (QWidget *bar : {static_cast<QWidget *>(button), h.dock()}) {
            const QPoint at = bar->mapTo(&h.window, bar->rect().center());
            QWidget *top = h.window.childAt(at);
            QVERIFY2(top
                         && (top == dialog->parentWidget()
                             || dialog->parentWidget()->isAncestorOf(top)),
                     qPrintable(top ? top->objectName() : u"nothing"_s));
        }
        // Rejecting closes the dialog before the harness is destroyed.
        dialog->reject();
    }

    void noUserShowsD()
    {
        // Built on its own without a harness, because only the chip's text is under test.
        TopBarProfileMenu chip;
        chip.setUser(std::nullopt, u"North"_s, false);
        // With no user the chip shows "D" and an English "Profile" tip. Given a user, an empty
        // clinic and Arabic, it shows the full name and the Arabic profile string.
        QCOMPARE(chip.displayName(), u"D"_s);
        QCOMPARE(chip.toolTip(), u"Profile"_s);
        chip.setUser(u"Rana Haddad"_s, {}, true);
        QCOMPARE(chip.displayName(), u"Rana Haddad"_s);
        QCOMPARE(chip.toolTip(), S(true)(u"profile"));
    }

    void badgeFollowsTheInbox()
    {
        ShellHarness h(1280);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTRY_VERIFY(h.shell());
        // The unread count is 7. The mark-all-read reply is delayed by 300 ms, so the pending
        // state can be seen before the server answers.
        h.server.on("GET",
                    u"/notifications/unread-count"_s,
                    ScriptedReply::json(200, QJsonObject{{u"count"_s, 7}}));
        h.server.on("POST",
                    u"/notifications/read-all"_s,
                    ScriptedReply::json(200, QJsonObject{}).after(std::chrono::milliseconds(300)));
        // Two notifications: the first unread, because its read_at is null, and the second already
        // read.
        const QJsonArray notes{QJsonObject{{u"id"_s, 1},
                                           {u"title"_s, u"Lab ready"_s},
                                           {u"body"_s, u"Crown for Adam"_s},
                                           {u"read_at"_s, QJsonValue()}},
                               QJsonObject{{u"id"_s, 2},
                                           {u"title"_s, u"Paid"_s},
                                           {u"read_at"_s, u"2026-01-02"_s}}};
        h.server.on("GET",
                    u"/notifications"_s,
                    ScriptedReply::json(200, QJsonObject{{u"data"_s, notes}}));

        // Blocks until the inbox refresh coroutine has finished, so the count request has been
        // made.
        QCoro::waitFor(h.inbox->refresh());
        auto *bell = h.child<NotificationBellButton>(u"notificationBell"_s);
        QVERIFY(bell);
        // The badge shows the server's count.
        QTRY_COMPARE(bell->badge()->count(), 7);

        // Opening the bell shows the dialog, which sends the mark-all-read POST while the inbox
        // reports itself open.
        bell->click();
        ModalDialog *dialog = ModalDialog::topmost(&h.window);
        QVERIFY(dialog);
        QTRY_VERIFY(std::any_of(h.server.requests().cbegin(),
                                h.server.requests().cend(),
                                [](const RecordedRequest &r) {
                                    return r.method == "POST"
                                           && r.path == u"/notifications/read-all";
                                }));
        QVERIFY(h.inbox->isOpen());
        QTRY_VERIFY(dialog->findChild<QAbstractButton *>(u"notificationRow:1"_s));
        // The list request has to ask for 12 items per page.
        const auto listRequest = std::find_if(h.server.requests().cbegin(),
                                              h.server.requests().cend(),
                                              [](const RecordedRequest &r) {
                                                  return r.path == u"/notifications";
                                              });
        QVERIFY(listRequest != h.server.requests().cend());
        QCOMPARE(listRequest->queryValue(u"per_page"_s), std::optional<QString>(u"12"_s));

        // Closed: 0 at once, before the server has answered the mark-all-read.
        dialog->findChild<QAbstractButton *>(u"closeNotifications"_s)->click();
        // On close the badge drops to 0 at once, and markPending stays true while the delayed POST
        // is outstanding.
        QCOMPARE(bell->badge()->count(), 0);
        QVERIFY(!h.inbox->isOpen());
        QVERIFY(h.inbox->markPending());
        // And it stays so until the server has confirmed.
        QTRY_VERIFY(!h.inbox->markPending());
        // The count is still 0 after the server confirms, so it is not reset from an older value.
        QCOMPARE(bell->badge()->count(), 0);
    }

    void notificationsDialogFitsItsWindowAndTheme()
    {
        // A 500-wide window is narrow, which is where the dialog has to fit.
        ShellHarness h(500);
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTRY_VERIFY(h.shell());
        h.server.on("POST", u"/notifications/read-all"_s, ScriptedReply::json(200, QJsonObject{}));
        h.server.on("GET",
                    u"/notifications"_s,
                    ScriptedReply::json(200, QJsonObject{{u"data"_s, QJsonArray{}}}));
        // Opened directly through showNotificationsDialog rather than through the bell.
        ModalDialog *dialog = showNotificationsDialog(h.router);
        QVERIFY(dialog);
        // The width follows the window: 460 on the 500-wide window, and 420 once the window is
        // 1400 wide.
        QTRY_COMPARE(dialog->width(), 460);
        h.window.resize(1400, 800);
        QTRY_COMPARE(dialog->width(), 420);

        auto *status = dialog->findChild<LoadStatus *>(u"notificationsStatus"_s);
        // An empty data array ends in the empty state, which uses the bell icon.
        QTRY_COMPARE(status->shown(), LoadStatus::Shown::Empty);
        QCOMPARE(status->emptyState()->icon(), AppIconKind::Bell);
        QCOMPARE(dialog->findChild<QToolButton *>(u"markAllRead"_s)->accessibleName(),
                 S(false)(u"markAllRead"));

        // A theme switch while it is open recolours it in place.
        auto *title = dialog->findChild<QLabel *>(u"notificationsTitle"_s);
        auto *divider = dialog->findChild<QWidget *>(u"notificationsDivider"_s);
        // The light style sheets are captured so the theme switch can be compared against them.
        const QString lightTitle = title->styleSheet();
        const QString lightDivider = divider->styleSheet();
        // Dark has to change both style sheets in place. Going back to light restores the exact
        // title style and leaves the theme light for later slots.
        AppTheme::apply(ThemeMode::Dark);
        QVERIFY(title->styleSheet() != lightTitle);
        QVERIFY(divider->styleSheet() != lightDivider);
        AppTheme::apply(ThemeMode::Light);
        QCOMPARE(title->styleSheet(), lightTitle);
        // Closes the dialog as rejected.
        dialog->done(ModalDialog::Rejected);
    }

    // The maker's badge hands the web page to the URL launcher and waits for nothing.
    void poweredByOpensTheMakersPage()
    {
        // A local messenger and context are made current. The previous context is saved here and
        // put back at the end.
        Messenger messenger;
        EngineContext context(&messenger, nullptr);
        EngineContext *previous = EngineContext::current();
        EngineContext::setCurrent(&context);
        QStringList launched;
        recordUrlLaunches(messenger, launched, false); // a refusal changes nothing for the badge
        PoweredByBrenvik badge;
        badge.click();
        // The click has to record exactly one launch, of the badge's own URI; QTRY polls until it
        // is recorded.
        QTRY_COMPARE(launched, QStringList{PoweredByBrenvik::uri().toString()});
        // The URI must use https.
        QVERIFY(PoweredByBrenvik::uri().scheme() == u"https");
        EngineContext::setCurrent(previous);
    }

    void badgeText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // A count of 0 gives no text at all.
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("7") << 7 << u"7"_s;
        QTest::newRow("99") << 99 << u"99"_s;
        // Above 99 the text is capped at "99+", so 100 and 1234 read the same.
        QTest::newRow("100") << 100 << u"99+"_s;
        QTest::newRow("1234") << 1234 << u"99+"_s;
    }
    void badgeText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(NotificationCountBadge::badgeText(count), text);
    }
};

// QTEST_MAIN creates the application and runs each private slot in order, with each _data slot
// supplying the rows for its test.
QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
