// The profile, settings, clinics, notifications and support pages inside the program's shell,
// over the scripted loopback server.
#include "auth_fixture.h"
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/auth/token_store.h"
#include "core/offline/api_cache.h"
#include "core/state/public_settings.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_title_bar.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/phone_field.h"
#include "core/widgets/soft_card.h"
#include "features/more/clinics_screen.h"
#include "features/more/profile_screen.h"
#include "features/more/settings_screen.h"
#include "features/more/support_screen.h"
#include "features/notifications/notifications_screen.h"
#include "ui_setup.h"

#include "fake_url_launcher.h"
#include "lookup/lookup.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Filters the server's recorded log by exact method and path, keeping the log's order, so
// constFirst and constLast give the oldest and newest match; "/notifications" does not match
// "/notifications/5/read".
QList<RecordedRequest> requestsTo(const LoopbackHttpServer &server,
                                  const QByteArray &method,
                                  const QString &path)
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &r : server.requests()) {
        if (r.method == method && r.path == path)
            found.append(r);
    }
    return found;
}

ScriptedReply wrapped(const QJsonValue &data)
{
    return ScriptedReply::json(200, QJsonObject{{u"data"_s, data}});
}

// The address defaults to JSON null rather than being left out, so each clinic object has all
// three keys.
QJsonObject clinic(int id, const QString &name, const QJsonValue &address = QJsonValue::Null)
{
    return QJsonObject{{u"id"_s, id}, {u"name"_s, name}, {u"address"_s, address}};
}

// Signs `user` in through the session, as the sign-in page would, and waits for the shell.
bool signIn(AuthFixture &f, const QJsonObject &user = AuthFixture::user(true))
{
    // Returns false instead of failing here, so the caller's QVERIFY reports the failure; qWaitFor
    // gives up after its default timeout.
    if (!QTest::qWaitFor([&f] { return f.router()->path() == u"/login"; }))
        return false;
    // The login reply is scripted only after the login route shows, the same order the gallery
    // test uses.
    f.server.on("POST",
                u"/auth/login"_s,
                wrapped(QJsonObject{{u"token"_s, u"tok-1"_s}, {u"user"_s, user}}));
    // Blocks on the login coroutine while events keep running, then waits for the shell's home
    // route.
    QCoro::waitFor(f.session()->login(u"lina@clinic.test"_s, u"pw"_s, std::nullopt));
    return QTest::qWaitFor([&f] { return f.router()->path() == u"/home"; });
}

template<class Page>
Page *goTo(AuthFixture &f, const QString &location, const QString &name)
{
    f.router()->go(location);
    Page *page = nullptr;
    // The lambda stores the page it finds, so the found pointer is returned; nullptr means the
    // page never appeared before the timeout.
    return QTest::qWaitFor([&] { return (page = f.page<Page>(name)) != nullptr; }) ? page : nullptr;
}

// Called at the end of several tests to give queued work 200 ms before the fixture goes out of
// scope.
void settle()
{
    QTest::qWait(200);
}

} // namespace

class TestMoreScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setEffectEnabled(Qt::UI_General, false);
        AuthUiSetup::setUp();
    }

    // --- profile ---------------------------------------------------------------------------

    void profileSaveSendsAndRefreshes()
    {
        // 1280 wide, above the 960 below which the header card is hidden (see the next test).
        AuthFixture f({.size = QSize(1280, 800)});
        QVERIFY(signIn(f));
        auto *page = goTo<ProfileScreen>(f, u"/profile"_s, u"ProfileScreen"_s);
        QVERIFY(page);
        QVERIFY(page->headerCard()->isVisible());
        QVERIFY(!page->titleBar()); // the shell shows the title
        QCOMPARE(page->nameField()->text(), u"Dr. Lina"_s);

        // Both the PUT and the read of /auth/me answer with the renamed user, so the session gets
        // the new name whichever reply it reads.
        QJsonObject renamed = AuthFixture::user(true);
        renamed.insert(u"name"_s, u"Dr. Lina Haddad"_s);
        f.server.on("PUT", u"/auth/profile"_s, wrapped(renamed));
        f.server.on("GET", u"/auth/me"_s, wrapped(renamed));
        // Padding is typed around the name and e-mail, and nine local digits into the phone
        // controller; the expected body shows them trimmed and the number prefixed, "944123456"
        // becoming "+963944123456".
        page->nameField()->setText(u" Dr. Lina Haddad "_s);
        page->phoneController()->setText(u"944123456"_s);
        page->emailField()->setText(u" lina@clinic.test"_s);
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);

        QTRY_COMPARE(f.session()->user()->name, u"Dr. Lina Haddad"_s);
        QCOMPARE(requestsTo(f.server, "PUT", u"/auth/profile"_s).constLast().body,
                 QByteArray(R"({"name":"Dr. Lina Haddad","phone":"+963944123456",)"
                            R"("email":"lina@clinic.test"})"));
        QTRY_VERIFY(AppFlash::current(page->window()));
        QCOMPARE(AppFlash::current(page->window())->kind(), FlashKind::Success);
        QCOMPARE(AppFlash::current(page->window())->message(), u"Save"_s);
        QTRY_VERIFY(!page->isSaving());
        // The header card's name label follows the saved name too, not just the session.
        QCOMPARE(page->findChild<QLabel *>(u"profileHeaderName"_s)->text(), u"Dr. Lina Haddad"_s);
        settle();
    }

    void profileSaveStopsOrReports_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("flash");
        // Four digits are an incomplete number, so the form refuses it and no request is sent.
        QTest::newRow("half-typed number: stopped by the form") << u"9441"_s << 0 << QString();
        QTest::newRow("refused by the server")
            << u"944123456"_s << 1 << u"The phone has already been taken."_s;
    }

    void profileSaveStopsOrReports()
    {
        QFETCH(QString, digits);
        QFETCH(int, requests);
        QFETCH(QString, flash);
        // 900 wide, so the header card is hidden.
        AuthFixture f({.size = QSize(900, 800)});
        QVERIFY(signIn(f));
        auto *page = goTo<ProfileScreen>(f, u"/profile"_s, u"ProfileScreen"_s);
        QVERIFY(page);
        QVERIFY(!page->headerCard()->isVisible()); // 960 or less: no header card
        // Both rows get the same 422 reply with a message and a phone error; the first row never
        // reaches it.
        f.server.on("PUT",
                    u"/auth/profile"_s,
                    ScriptedReply::json(422,
                                        QJsonObject{{u"message"_s, flash},
                                                    {u"errors"_s,
                                                     QJsonObject{{u"phone"_s, QJsonArray{flash}}}}}));
        page->phoneController()->setText(digits);
        page->save();
        QTRY_VERIFY(!page->isSaving());
        QTest::qWait(50);
        QCOMPARE(requestsTo(f.server, "PUT", u"/auth/profile"_s).size(), requests);
        // A refusal by the form shows on the phone field instead of as a flash.
        if (requests == 0) {
            QVERIFY(page->phoneField()->hasError());
            return;
        }
        QTRY_VERIFY(AppFlash::current(page->window()));
        QCOMPARE(AppFlash::current(page->window())->message(), flash);
        // A refused save leaves the session's user as it was.
        QCOMPARE(f.session()->user()->name, u"Dr. Lina"_s);
    }

    // Sent and never answered: the profile may have been saved. The user is told so (not
    // "offline", which would invite typing it again), and the page is ready again.
    void profileSaveUnansweredSaysItMayBeSaved()
    {
        AuthFixture f;
        QVERIFY(signIn(f));
        auto *page = goTo<ProfileScreen>(f, u"/profile"_s, u"ProfileScreen"_s);
        QVERIFY(page);
        auto *api = published<ApiClient>(page);
        QVERIFY(api);
        // Shortened timeouts let the unanswered request end well within the 10 s wait below.
        api->setTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(300)});
        // silence() records the request but never answers it.
        f.server.on("PUT", u"/auth/profile"_s, ScriptedReply::silence());
        page->phoneController()->setText(u"944123456"_s);
        page->save();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSaving(), 10000);
        QCOMPARE(requestsTo(f.server, "PUT", u"/auth/profile"_s).size(), 1);
        QVERIFY(AppFlash::current(page->window()));
        QCOMPARE(AppFlash::current(page->window())->message(), S(false)(u"mayHaveBeenSaved"));
    }

    void passwordChecks_data()
    {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error");
        // Seven characters fall short of the eight required; the error lands on the new-password
        // field.
        QTest::newRow("seven characters") << u"1234567"_s << u"1234567"_s << u"newPasswordField"_s
                                          << u"Password must be at least 8 characters"_s;
        // The confirmation differs in its last digit, so the error lands on the confirmation
        // field.
        QTest::newRow("mismatch") << u"12345678"_s << u"12345679"_s << u"confirmPasswordField"_s
                                  << u"Passwords do not match"_s;
    }

    void passwordChecks()
    {
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, field);
        QFETCH(QString, error);
        AuthFixture f;
        QVERIFY(signIn(f));
        auto *page = goTo<ProfileScreen>(f, u"/profile"_s, u"ProfileScreen"_s);
        QVERIFY(page);
        page->currentPasswordField()->setText(u"old-pass"_s);
        page->newPasswordField()->setText(newPassword);
        page->confirmPasswordField()->setText(confirmation);
        page->changePassword();
        // Compared at once, with no wait, so the check runs and sets the error inside
        // changePassword itself.
        QCOMPARE(page->findChild<AppField *>(field)->errorText(), error);
        QTest::qWait(50);
        // The 50 ms pause gives a wrongly sent request time to be recorded before counting.
        QCOMPARE(requestsTo(f.server, "PUT", u"/auth/password"_s).size(), 0);
    }

    void passwordChangeRunsOnce()
    {
        AuthFixture f;
        QVERIFY(signIn(f));
        auto *page = goTo<ProfileScreen>(f, u"/profile"_s, u"ProfileScreen"_s);
        QVERIFY(page);
        // The reply is held back 300 ms so the change is still running when the button is clicked
        // again and changePassword is called directly.
        f.server
            .on("PUT",
                u"/auth/password"_s,
                ScriptedReply::json(200, QJsonObject{{u"message"_s, u"Changed."_s}}).after(300ms));
        // The spaces around the passwords must reach the body unchanged.
        page->currentPasswordField()->setText(u" old pass"_s);
        page->newPasswordField()->setText(u"new-pass-1 "_s);
        page->confirmPasswordField()->setText(u"new-pass-1 "_s);
        QTest::mouseClick(page->passwordButton(), Qt::LeftButton);
        QVERIFY(page->isChangingPassword());
        QTest::mouseClick(page->passwordButton(), Qt::LeftButton);
        page->changePassword();
        QTRY_VERIFY(!page->isChangingPassword());
        const auto sent = requestsTo(f.server, "PUT", u"/auth/password"_s);
        // The second click and the direct call both came while the first change was running;
        // exactly one PUT went out.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().body,
                 QByteArray(R"({"current_password":" old pass","password":"new-pass-1 ",)"
                            R"("password_confirmation":"new-pass-1 "})"));
        QTRY_VERIFY(AppFlash::current(page->window()));
        QCOMPARE(AppFlash::current(page->window())->kind(), FlashKind::Success);
        // The fields keep their texts.
        QCOMPARE(page->currentPasswordField()->text(), u" old pass"_s);
    }

    void deletionDismissedOutsideDeletesNothing()
    {
        AuthFixture f;
        QVERIFY(signIn(f));
        auto *page = goTo<ProfileScreen>(f, u"/profile"_s, u"ProfileScreen"_s);
        QVERIFY(page);
        // A button to screen readers, pressed as one.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(page->deleteCard());
        QCOMPARE(face->role(), QAccessible::Button);
        QCOMPARE(face->text(QAccessible::Name), u"Delete account"_s);
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ModalDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = ModalDialog::topmost(f.app.get())) != nullptr);
        QWidget *barrier = f.app->findChild<QWidget *>(u"modalBarrier"_s);
        QVERIFY(barrier);
        // A click at (5, 5) of the barrier falls outside the dialog and dismisses it without
        // confirming.
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!ModalDialog::topmost(f.app.get()));
        QTest::qWait(50);
        QCOMPARE(requestsTo(f.server, "DELETE", u"/auth/account"_s).size(), 0);
        QVERIFY(f.session()->user());
        QVERIFY(!page->isDeleting());
    }

    void deletionLeavesNothingBehind()
    {
        AuthFixture f;
        QVERIFY(signIn(f));
        auto *page = goTo<ProfileScreen>(f, u"/profile"_s, u"ProfileScreen"_s);
        QVERIFY(page);
        const QString cacheFolder = f.app->api()->cache()->folder();
        // The cache must hold files first, or the empty folder checked at the end would prove
        // nothing.
        QVERIFY(!QDir(cacheFolder).isEmpty(QDir::Files)); // the shell's reads are cached
        f.server
            .on("DELETE",
                u"/auth/account"_s,
                ScriptedReply::json(200, QJsonObject{{u"message"_s, u"Deleted."_s}}).after(200ms));
        QTest::mouseClick(page->deleteCard(), Qt::LeftButton);
        ModalDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = ModalDialog::topmost(f.app.get())) != nullptr);
        // A QPointer turns null if the confirmation is deleted after accept, rather than dangling
        // in the comparison below.
        QPointer<ModalDialog> confirm = dialog;
        confirm->accept();
        // The progress dialog cannot be closed by the user, and no second deletion starts.
        QTRY_VERIFY(page->isDeleting());
        ModalDialog *progress = ModalDialog::topmost(f.app.get());
        QVERIFY(progress && progress != confirm);
        // Rejecting the progress dialog must not finish it, and the extra deleteAccount call must
        // not send a second DELETE (counted below).
        progress->reject();
        QVERIFY(!progress->isFinished());
        page->deleteAccount();

        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        QCOMPARE(requestsTo(f.server, "DELETE", u"/auth/account"_s).size(), 1);
        // Deletion clears the user, the client's token, the stored secret, the saved clinic
        // choice, the current clinic, the client's clinic id and every cached file.
        QVERIFY(!f.session()->user());
        QVERIFY(!f.app->api()->token());
        // The cast yields null if the store is not a MemorySecretStore, and the QVERIFY then fails
        // instead of reading through it.
        auto *secrets = dynamic_cast<MemorySecretStore *>(&f.session()->tokenStore().secrets());
        QVERIFY(secrets && !secrets->contains(TokenStore::secretKey()));
        QVERIFY(!f.session()->preferences().contains(PreferenceKeys::clinicId));
        QVERIFY(!f.session()->currentClinic());
        QVERIFY(!f.app->api()->clinicId());
        QVERIFY(QDir(cacheFolder).isEmpty(QDir::Files));
    }

    // --- settings --------------------------------------------------------------------------

    void settingsApplyInPlace()
    {
        // An Arabic locale, so the page starts right to left with the Arabic choice checked.
        AuthFixture f({.locale = u"ar"_s});
        QJsonObject user = AuthFixture::user(true);
        user.insert(u"language"_s, u"ar"_s);
        QVERIFY(signIn(f, user));
        auto *page = goTo<SettingsScreen>(f, u"/settings"_s, u"SettingsScreen"_s);
        QVERIFY(page);
        QCOMPARE(page->layoutDirection(), Qt::RightToLeft);
        QVERIFY(page->choiceButton(u"ar"_s)->isChecked());
        // Each choice is a radio button of its pair to screen readers.
        for (const QString &value : {u"ar"_s, u"en"_s, u"light"_s, u"dark"_s}) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(
                page->choiceButton(value));
            QCOMPARE(face->role(), QAccessible::RadioButton);
            QCOMPARE(face->state().checked, value == u"ar" || value == u"light");
        }
        // The PUT answers with the unchanged user; only the request's language field is checked.
        f.server.on("PUT", u"/auth/profile"_s, wrapped(user));

        QTest::mouseClick(page->choiceButton(u"en"_s), Qt::LeftButton);
        QTRY_COMPARE(page->layoutDirection(), Qt::LeftToRight);
        // The same page, in place, now in English.
        QCOMPARE(f.page<SettingsScreen>(u"SettingsScreen"_s), page);
        QVERIFY(page->choiceButton(u"en"_s)->isChecked());
        QVERIFY(!page->choiceButton(u"ar"_s)->isChecked());
        // The "Dark" label shows the page's texts were translated in place.
        QCOMPARE(page->choiceButton(u"dark"_s)->text(), u"Dark"_s);
        QCOMPARE(f.session()->preferences().text(PreferenceKeys::locale), u"en"_s);
        QTRY_VERIFY(!requestsTo(f.server, "PUT", u"/auth/profile"_s).isEmpty());
        QCOMPARE(QJsonDocument::fromJson(
                     requestsTo(f.server, "PUT", u"/auth/profile"_s).constLast().body)
                     .object()
                     .value(u"language"_s),
                 u"en"_s);

        QTest::mouseClick(page->choiceButton(u"dark"_s), Qt::LeftButton);
        QTRY_VERIFY(AppTheme::current().isDark());
        QCOMPARE(f.page<SettingsScreen>(u"SettingsScreen"_s), page);
        QVERIFY(page->choiceButton(u"dark"_s)->isChecked());
        QCOMPARE(f.session()->preferences().text(PreferenceKeys::theme), u"dark"_s);
        // The chosen one again changes nothing.
        QTest::mouseClick(page->choiceButton(u"dark"_s), Qt::LeftButton);
        QVERIFY(page->choiceButton(u"dark"_s)->isChecked());
        QVERIFY(AppTheme::current().isDark());
        // AppTheme::current() is read without any fixture, so the theme goes back to light for the
        // tests after this one.
        AppTheme::apply(ThemeMode::Light);
        settle();
    }

    // --- clinics ---------------------------------------------------------------------------

    void clinicSwitchMovesLaterRequests()
    {
        AuthFixture f;
        QJsonObject user = AuthFixture::user(true);
        // Clinic 3 comes first and becomes the current one; clinic 9 has no address.
        const QJsonArray clinics{clinic(3, u"Lina Dental"_s, u"Mezzeh"_s), clinic(9, u"Second"_s)};
        user.insert(u"clinics"_s, clinics);
        f.server.on("GET", u"/clinics"_s, wrapped(clinics));
        QVERIFY(signIn(f, user));
        auto *page = goTo<ClinicsScreen>(f, u"/clinics"_s, u"ClinicsScreen"_s);
        QVERIFY(page);
        QVERIFY(page->titleBar()); // kept inside the shell: it carries the add button
        QTRY_COMPARE(page->cards().size(), 2);
        QCOMPARE(page->cards().at(0)->property("current").toBool(), true);
        QVERIFY(page->cards().at(0)->findChild<QWidget *>(u"currentClinicBadge"_s));
        QVERIFY(!page->cards().at(1)->findChild<QWidget *>(u"currentClinicBadge"_s));
        // A clinic without an address shows an empty address label.
        QCOMPARE(
            page->cards().at(1)->findChild<ParagraphLabel *>(u"clinicAddress"_s)->text().trimmed(),
            QString());

        // Counted before the switch, so the reload it triggers can be told apart from earlier
        // loads.
        const qsizetype before = requestsTo(f.server, "GET", u"/clinics"_s).size();
        // A card is a button named by its clinic, and a screen reader's press switches to it.
        QAccessibleInterface *card = QAccessible::queryAccessibleInterface(page->cards().at(1));
        QCOMPARE(card->role(), QAccessible::Button);
        QCOMPARE(card->text(QAccessible::Name), u"Second"_s);
        card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(f.session()->currentClinic()->id, 9);
        // The switch reloads the list, under the new clinic's header.
        QTRY_VERIFY(requestsTo(f.server, "GET", u"/clinics"_s).size() > before);
        // The reload after the switch carries the new clinic's id in the x-clinic-id header.
        QCOMPARE(requestsTo(f.server, "GET", u"/clinics"_s).constLast().header("x-clinic-id"),
                 QByteArray("9"));
        QTRY_COMPARE(page->cards().at(1)->property("current").toBool(), true);
        // The choice is also saved to preferences, under the new id.
        QCOMPARE(f.session()->preferences().integer(PreferenceKeys::clinicId), 9);
        settle();
    }

    void addClinicDialog()
    {
        AuthFixture f;
        QVERIFY(signIn(f));
        // Scripted after sign-in, so it only serves the page's own load.
        QJsonArray clinics{clinic(3, u"Lina Dental"_s)};
        f.server.on("GET", u"/clinics"_s, wrapped(clinics));
        auto *page = goTo<ClinicsScreen>(f, u"/clinics"_s, u"ClinicsScreen"_s);
        QVERIFY(page);
        QTRY_COMPARE(page->cards().size(), 1);

        // A click outside closes the dialog and adds nothing.
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        QTRY_VERIFY(ModalDialog::topmost(f.app.get()));
        QWidget *barrier = f.app->findChild<QWidget *>(u"modalBarrier"_s);
        // As with the delete dialog, a click at (5, 5) of the barrier dismisses the dialog without
        // saving.
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!ModalDialog::topmost(f.app.get()));
        QTest::qWait(50);
        QCOMPARE(requestsTo(f.server, "POST", u"/clinics"_s).size(), 0);

        // Saved: the name goes as typed, the user is read again, the list shows the new clinic.
        clinics.append(clinic(11, u"  North "_s));
        QJsonObject user = AuthFixture::user(true);
        user.insert(u"clinics"_s, clinics);
        // The list read is scripted again with both clinics, so the reload after saving shows two
        // cards.
        f.server.on("POST", u"/clinics"_s, wrapped(clinic(11, u"  North "_s)));
        f.server.on("GET", u"/auth/me"_s, wrapped(user));
        f.server.on("GET", u"/clinics"_s, wrapped(clinics));
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        ModalDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = ModalDialog::topmost(f.app.get())) != nullptr);
        dialog->findChild<AppField *>(u"clinicNameField"_s)->setText(u"  North "_s);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(u"addClinicSave"_s), Qt::LeftButton);
        QTRY_COMPARE(page->cards().size(), 2);
        // The name goes out untrimmed, spaces and all, unlike profile fields.
        QCOMPARE(requestsTo(f.server, "POST", u"/clinics"_s).constFirst().body,
                 QByteArray(R"({"name":"  North "})"));
        QCOMPARE(f.session()->user()->clinics.size(), 2);
        QCOMPARE(f.session()->currentClinic()->id, 3); // added, not made current
        settle();
    }

    // --- notifications ---------------------------------------------------------------------

    void notificationsAcknowledgeThenLoad_data()
    {
        QTest::addColumn<bool>("wrappedList");
        // The list may come bare under "data" or nested one level deeper under a second "data";
        // both rows must show the same two cards.
        QTest::newRow("bare list") << false;
        QTest::newRow("list under data") << true;
    }

    void notificationsAcknowledgeThenLoad()
    {
        QFETCH(bool, wrappedList);
        AuthFixture f;
        QVERIFY(signIn(f));
        const QJsonArray notes{QJsonObject{{u"id"_s, 5},
                                           {u"title"_s, u"Lab"_s},
                                           {u"body"_s, u"Crown ready"_s},
                                           {u"read_at"_s, QJsonValue::Null}},
                               QJsonObject{{u"id"_s, 6},
                                           {u"title"_s, u"Visit"_s},
                                           {u"body"_s, u"Tomorrow"_s},
                                           {u"read_at"_s, u"2026-01-01 10:00:00"_s}}};
        f.server.on("GET",
                    u"/notifications"_s,
                    wrapped(wrappedList ? QJsonValue(QJsonObject{{u"data"_s, notes}})
                                        : QJsonValue(notes)));
        f.server.on("POST", u"/notifications/read-all"_s, wrapped(QJsonObject{}));
        f.server.on("POST", u"/notifications/5/read"_s, wrapped(QJsonObject{}));
        auto *page = goTo<NotificationsScreen>(f, u"/notifications"_s, u"NotificationsScreen"_s);
        QVERIFY(page);
        QTRY_COMPARE(page->cards().size(), 2);
        QCOMPARE(page->status()->shown(), LoadStatus::Shown::Content);
        // A null read_at gives an unread card; a set one gives a read card.
        QCOMPARE(page->cards().at(0)->property("read").toBool(), false);
        QCOMPARE(page->cards().at(1)->property("read").toBool(), true);

        // Everything was marked read before the list was asked for.
        const auto &log = f.server.requests();
        // Both searches walk the same log from its start, so comparing the two iterators compares
        // the order the requests were recorded in.
        const auto readAll = std::find_if(log.cbegin(), log.cend(), [](const RecordedRequest &r) {
            return r.path == u"/notifications/read-all";
        });
        const auto list = std::find_if(log.cbegin(), log.cend(), [](const RecordedRequest &r) {
            return r.method == "GET" && r.path == u"/notifications";
        });
        QVERIFY(readAll != log.cend() && list != log.cend());
        QVERIFY(readAll < list);

        const qsizetype loads = requestsTo(f.server, "GET", u"/notifications"_s).size();
        // Clicking the unread card marks only it read, with an empty body, then reloads the list
        // once.
        QTest::mouseClick(page->cards().at(0), Qt::LeftButton);
        QTRY_COMPARE(requestsTo(f.server, "POST", u"/notifications/5/read"_s).size(), 1);
        QVERIFY(requestsTo(f.server, "POST", u"/notifications/5/read"_s).first().body.isEmpty());
        QTRY_COMPARE(requestsTo(f.server, "GET", u"/notifications"_s).size(), loads + 1);

        const qsizetype readAlls = requestsTo(f.server, "POST", u"/notifications/read-all"_s).size();
        // The mark-all button posts read-all again and triggers one more reload, two after the
        // first list load.
        QTest::mouseClick(page->markAllButton(), Qt::LeftButton);
        QTRY_COMPARE(requestsTo(f.server, "POST", u"/notifications/read-all"_s).size(),
                     readAlls + 1);
        QTRY_COMPARE(requestsTo(f.server, "GET", u"/notifications"_s).size(), loads + 2);
        settle();
    }

    void notificationsEmptyOrFailed()
    {
        AuthFixture f;
        QVERIFY(signIn(f));
        f.server.on("POST", u"/notifications/read-all"_s, wrapped(QJsonObject{}));
        // An empty array shows the empty state rather than an error.
        f.server.on("GET", u"/notifications"_s, wrapped(QJsonArray()));
        auto *page = goTo<NotificationsScreen>(f, u"/notifications"_s, u"NotificationsScreen"_s);
        QVERIFY(page);
        QTRY_COMPARE(page->status()->shown(), LoadStatus::Shown::Empty);

        f.server.on("GET",
                    u"/notifications"_s,
                    ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Broken"_s}}));
        // A 500 reply on reload shows the error state, with the reply's message kept as the last
        // error.
        page->load();
        QTRY_COMPARE(page->status()->shown(), LoadStatus::Shown::Error);
        QCOMPARE(page->lastError()->message(), u"Broken"_s);
        settle();
    }

    void leavingNotificationsClearsTheBell()
    {
        AuthFixture f;
        QVERIFY(signIn(f));
        f.server.on("GET", u"/notifications/unread-count"_s, wrapped(QJsonObject{{u"count"_s, 4}}));
        f.server.on("POST", u"/notifications/read-all"_s, wrapped(QJsonObject{}));
        // Reads the unread count of 4 into the inbox before the page is opened.
        QCoro::waitFor(f.app->session()->inbox()->refresh());
        NotificationInbox *inbox = f.session()->inbox();
        auto *page = goTo<NotificationsScreen>(f, u"/notifications"_s, u"NotificationsScreen"_s);
        QVERIFY(page);
        QTRY_VERIFY(inbox->isOpen());
        f.router()->go(u"/home"_s);
        // Leaving the page closes the inbox and leaves its count at 0, although the server last
        // reported 4.
        QTRY_VERIFY(!inbox->isOpen());
        QCOMPARE(inbox->unreadCount(), 0);
        settle();
    }

    // --- support ---------------------------------------------------------------------------

    void supportSends_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QByteArray>("body");
        // With no kind in the location, the kind is "support"; a subject of spaces and an empty
        // phone both become null, and the message is trimmed.
        QTest::newRow("no kind given: support; empties are null")
            << u"/support"_s << u"  "_s << QString()
            << QByteArray(R"({"kind":"support","subject":null,"body":"The printer","phone":null})");
        // The kind is read from the location's query, the subject trimmed, and the nine digits
        // prefixed.
        QTest::newRow("kind from the location, with subject and phone")
            << u"/support?kind=billing"_s << u" Help "_s << u"944123456"_s
            << QByteArray(R"({"kind":"billing","subject":"Help","body":"The printer",)"
                          R"("phone":"+963944123456"})");
    }

    void supportSends()
    {
        QFETCH(QString, location);
        QFETCH(QString, subject);
        QFETCH(QString, digits);
        QFETCH(QByteArray, body);
        AuthFixture f;
        QVERIFY(signIn(f));
        auto *page = goTo<SupportScreen>(f, location, u"SupportScreen"_s);
        QVERIFY(page);
        QVERIFY(!page->titleBar()); // inside the shell: no bar, no call button
        // The message box is five lines high while still empty.
        const QPlainTextEdit *editor = page->messageField()->textEdit();
        QVERIFY(editor);
        // Waited for, since the editor reaches its five-line height only after layout.
        QTRY_VERIFY(editor->height() >= 5 * editor->fontMetrics().lineSpacing());
        f.server.on("POST", u"/support/messages"_s, wrapped(QJsonObject{{u"id"_s, 1}}));
        page->subjectField()->setText(subject);
        page->messageField()->setText(u" The printer "_s);
        page->phoneController()->setText(digits);
        QTest::mouseClick(page->sendButton(), Qt::LeftButton);
        // A sent message leaves the page for home, so the flash is looked for on the application's
        // window, not the page's.
        QTRY_COMPARE(f.router()->path(), u"/home"_s);
        QCOMPARE(requestsTo(f.server, "POST", u"/support/messages"_s).constFirst().body, body);
        QVERIFY(AppFlash::current(f.app.get()));
        QCOMPARE(AppFlash::current(f.app.get())->message(), u"Message sent to administration"_s);
        settle();
    }

    void supportRefuses_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("flashRequired");
        // A blank message is refused with a warning flash, and the phone field shows no error.
        QTest::newRow("blank message") << u" \n "_s << QString() << true;
        // A two-digit number marks the phone field instead, with no flash.
        QTest::newRow("half-typed number") << u"Hello"_s << u"94"_s << false;
    }

    void supportRefuses()
    {
        QFETCH(QString, message);
        QFETCH(QString, digits);
        QFETCH(bool, flashRequired);
        AuthFixture f;
        QVERIFY(signIn(f));
        auto *page = goTo<SupportScreen>(f, u"/support"_s, u"SupportScreen"_s);
        QVERIFY(page);
        page->messageField()->setText(message);
        page->phoneController()->setText(digits);
        page->send();
        QCOMPARE(page->phoneField()->hasError(), !flashRequired);
        const AppFlash *flash = AppFlash::current(f.app.get());
        QCOMPARE(flash ? flash->message() : QString(),
                 flashRequired ? u"This field is required"_s : QString());
        if (flash)
            QCOMPARE(flash->kind(), FlashKind::Warning);
        QTest::qWait(50);
        QCOMPARE(requestsTo(f.server, "POST", u"/support/messages"_s).size(), 0);
        // Either refusal keeps the user on the support page with nothing sent.
        QCOMPARE(f.router()->path(), u"/support"_s);
    }

    void supportCallOutsideTheShell_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QStringList>("launched");
        QTest::newRow("blanks between groups")
            << u"+963 944 000 001"_s << true << QStringList{u"tel:+963944000001"_s};
        // A setting of only blanks still offers the button, but dials nothing, as telLink gives no
        // link for blanks.
        QTest::newRow("only blanks: offered, dials nothing") << u"   "_s << true << QStringList();
        QTest::newRow("empty: no button") << QString() << false << QStringList();
    }

    void supportCallOutsideTheShell()
    {
        QFETCH(QString, setting);
        QFETCH(bool, offered);
        QFETCH(QStringList, launched);
        // Records in `launched` each link the page opens, so the dial can be checked without
        // placing a call.
        RecordingEngineContext launcher;
        AuthFixture f({.settings = {{u"support_phone"_s, setting}}});
        // The setting must have reached the session before the page is built, since the page
        // decides on its call button as it is shown.
        QTRY_VERIFY(f.session()->ready());
        QTRY_COMPARE(f.session()->settings().values().value(u"support_phone"_s).toString(), setting);
        // Built on its own, outside the shell, so it has its own title bar, which carries the call
        // button.
        SupportScreen page;
        QVERIFY(page.titleBar());
        QCOMPARE(page.callButton() != nullptr, offered);
        if (!offered)
            return;
        QCOMPARE(page.callButton()->toolTip(), u"Call support"_s);
        page.callButton()->click();
        QTest::qWait(50);
        QCOMPARE(launcher.launched, launched);
    }
};

QTEST_MAIN(TestMoreScreens)
#include "tst_more_screens.moc"
