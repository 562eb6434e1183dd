// The account's own screens against the real local practice server, as a user drives them:
// clinics, notifications, settings, the profile and support. What each shows is the server's, and
// what each sends is read back from the server or its database.
#include "e2e_practice.h"
#include "page_probes.h"

#include "core/state/session_controller.h"
#include "core/widgets/app_flash.h"
#include "router/router.h"

#include <QCoroTask>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Answers the first visible button under root that has this accessible name, or null. The settings
// test finds the theme choices by their shown label this way.
QAbstractButton *buttonNamed(const QWidget *root, const QString &accessibleName)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->accessibleName() == accessibleName)
            return button;
    }
    return nullptr;
}

} // namespace

class TestE2eAccount final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Turns off Qt's UI effects so that widgets appear without animated transitions during the
        // checks.
        QApplication::setEffectEnabled(Qt::UI_General, false);
        // Every test relies on the shared server. If it did not start or sign in, the run stops
        // here and prints the server's output.
        QVERIFY2(E2ePractice::shared().isRunning(), qPrintable(E2ePractice::shared().startupLog()));
    }

    // QtTest runs these slots in the order they are declared, and all of them share one server, so
    // what one test changes (a clinic added, notifications read, a password changed) is seen by
    // the tests after it.
    void clinicsListAndAdd();
    // Before the notifications page, which marks every notification read.
    void bellListsAndMarksAllRead();
    void notificationsAsTheServerHasThem();
    void settingsThemeIsStored();
    void profileNameIsStored();
    void supportMessageIsStored();
    void passwordRecoveryIsRecorded();
    // Last: a new password signs out every other session, the shared reader's among them.
    void passwordChangeThenSignInWithIt();
};

void TestE2eAccount::clinicsListAndAdd()
{
    E2ePractice &practice = E2ePractice::shared();
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    QWidget *page = program.open(u"/clinics"_s, u"ClinicsScreen"_s);
    QVERIFY(page);
    // The server's list, in its own order, is what the clinic cards must show, compared through
    // the cards' accessible names.
    QStringList names;
    for (const QJsonValue &clinic : practice.get(u"/clinics"_s).toArray())
        names.append(clinic[u"name"_s].toString());
    QVERIFY(!names.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(accessibleNames(page, u"clinicCard"_s), names, 15000);

    clickShown(page->findChild<QWidget *>(u"addClinicButton"_s));
    // The QPointer becomes null if the dialog is deleted, so a closed dialog is never touched
    // afterwards.
    QPointer<ModalDialog> dialog = waitForModal(program.app(), u"addClinicDialog"_s);
    QVERIFY(dialog);
    QVERIFY(typeInto(dialog, u"clinicNameField"_s, u"Harbour Branch"_s));
    clickShown(dialog->findChild<QWidget *>(u"addClinicSave"_s));
    // The new card appearing shows that the program took the save. The server is then asked again
    // and the whole list compared, so the card order must follow the server's.
    QVERIFY(waitForAccessibleName(page, u"clinicCard"_s, u"Harbour Branch"_s));
    names.clear();
    for (const QJsonValue &clinic : practice.get(u"/clinics"_s).toArray())
        names.append(clinic[u"name"_s].toString());
    // The added clinic stays on the shared server for the tests that follow.
    QVERIFY(names.contains(u"Harbour Branch"_s));
    QTRY_COMPARE_WITH_TIMEOUT(accessibleNames(page, u"clinicCard"_s), names, 15000);
}

void TestE2eAccount::notificationsAsTheServerHasThem()
{
    E2ePractice &practice = E2ePractice::shared();
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    QStringList titles;
    // The titles are read before the page opens. bellListsAndMarksAllRead has already marked them
    // read, so only the list itself is compared.
    for (const QJsonValue &note : practice.get(u"/notifications"_s).toArray())
        titles.append(note[u"title"_s].toString());
    QVERIFY(!titles.isEmpty());
    QWidget *page = program.open(u"/notifications"_s, u"NotificationsScreen"_s);
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(accessibleNames(page, u"noteCard"_s), titles, 15000);
}

void TestE2eAccount::bellListsAndMarksAllRead()
{
    E2ePractice &practice = E2ePractice::shared();
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    QStringList titles;
    // E2ePractice::get splits this query off the path, so the request asks for a page of 12, the
    // list that the dialog's rows must equal.
    for (const QJsonValue &note : practice.get(u"/notifications?per_page=12"_s).toArray())
        titles.append(note[u"title"_s].toString());
    QVERIFY(!titles.isEmpty());
    // A count above zero at this point makes the later zero a change caused by the click.
    QVERIFY(practice.get(u"/notifications/unread-count"_s)[u"count"_s].toInt() > 0);

    QWidget *bell = program.shown(u"notificationBell"_s);
    QVERIFY(bell);
    clickShown(bell);
    QPointer<ModalDialog> dialog = waitForModal(program.app(), u"notificationsDialog"_s);
    QVERIFY(dialog);
    const auto rows = [&dialog] {
        QStringList names;
        for (QWidget *row : dialog->findChildren<QWidget *>()) {
            // Row object names start with notificationRow: and go on with more text, so rows are
            // matched by that prefix.
            if (row->isVisible() && row->objectName().startsWith(u"notificationRow:"))
                names.append(row->accessibleName());
        }
        return names;
    };
    QTRY_COMPARE_WITH_TIMEOUT(rows(), titles, 15000);
    clickShown(dialog->findChild<QWidget *>(u"markAllRead"_s));
    // QTRY evaluates the expression again on each poll, so the server is asked anew until the
    // count reaches 0.
    QTRY_COMPARE_WITH_TIMEOUT(practice.get(u"/notifications/unread-count"_s)[u"count"_s].toInt(),
                              0,
                              15000);
}

void TestE2eAccount::settingsThemeIsStored()
{
    E2ePractice &practice = E2ePractice::shared();
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    QWidget *page = program.open(u"/settings"_s, u"SettingsScreen"_s);
    QVERIFY(page);
    // Dark first, then Light, which leaves the dentist on the light theme for later tests; each
    // click must reach /auth/me before the next one.
    for (const QString &theme : {u"dark"_s, u"light"_s}) {
        QAbstractButton *choice = buttonNamed(page, theme == u"dark" ? u"Dark"_s : u"Light"_s);
        QVERIFY(choice);
        clickShown(choice);
        QTRY_COMPARE_WITH_TIMEOUT(practice.get(u"/auth/me"_s)[u"theme"_s].toString(), theme, 15000);
        // Checked only after the server agreed, so the button must show the stored choice.
        QVERIFY(choice->isChecked());
    }
}

void TestE2eAccount::profileNameIsStored()
{
    E2ePractice &practice = E2ePractice::shared();
    // Read before the program starts, so the header can be compared with the stored name and the
    // name put back at the end.
    const QString before = practice.get(u"/auth/me"_s)[u"name"_s].toString();
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    QWidget *page = program.open(u"/profile"_s, u"ProfileScreen"_s);
    QVERIFY(page);
    const auto headerName = [page] {
        const QList<QWidget *> labels = visibleNamed(page, u"profileHeaderName"_s);
        auto *label = labels.isEmpty() ? nullptr : qobject_cast<QLabel *>(labels.first());
        return label ? label->text() : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(headerName(), before, 15000);
    QVERIFY(typeInto(page, u"nameField"_s, u"Dr. Maya Salem"_s));
    clickShown(page->findChild<QWidget *>(u"saveProfileButton"_s));
    QTRY_COMPARE_WITH_TIMEOUT(practice.get(u"/auth/me"_s)[u"name"_s].toString(),
                              u"Dr. Maya Salem"_s,
                              15000);
    // The header must follow the save without the page being reopened.
    QTRY_COMPARE_WITH_TIMEOUT(headerName(), u"Dr. Maya Salem"_s, 15000);
    // Puts the old name back on the shared server; the reply is not checked.
    practice.send("PUT", u"/auth/profile"_s, {{u"name"_s, before}});
}

void TestE2eAccount::supportMessageIsStored()
{
    E2ePractice &practice = E2ePractice::shared();
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    QWidget *page = program.open(u"/support"_s, u"SupportScreen"_s);
    QVERIFY(page);
    QVERIFY(typeInto(page, u"subjectField"_s, u"Printer"_s));
    QVERIFY(typeInto(page, u"messageField"_s, u"The receipt printer is stuck"_s));
    clickShown(page->findChild<QWidget *>(u"sendMessageButton"_s));
    // The newest support message must hold the kind support, the typed subject and body, and the
    // clinic id that E2ePractice took from its login.
    QTRY_COMPARE_WITH_TIMEOUT(
        practice.row(
            u"SELECT kind, subject, body, clinic_id FROM support_messages ORDER BY id DESC"_s),
        (QVariantList{u"support"_s,
                      u"Printer"_s,
                      u"The receipt printer is stuck"_s,
                      practice.clinicId()}),
        15000);
}

void TestE2eAccount::passwordRecoveryIsRecorded()
{
    E2ePractice &practice = E2ePractice::shared();
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    // The forgot-password page is opened while signed out, and the router is first seen back at
    // /login.
    QCoro::waitFor(program.app()->session()->logout());
    QTRY_COMPARE_WITH_TIMEOUT(program.app()->router()->path(), u"/login"_s, 15000);
    QWidget *page = program.open(u"/forgot"_s, u"ForgotPasswordScreen"_s);
    QVERIFY(page);
    QVERIFY(typeInto(page, u"identifierEmail"_s, u"Front.Desk@Example.org"_s));
    clickShown(page->findChild<QWidget *>(u"sendResetButton"_s));
    // The address as the server keeps it, trimmed and in small letters, for no account.
    QTRY_COMPARE_WITH_TIMEOUT(
        practice.row(u"SELECT identifier, user_id IS NULL FROM password_reset_requests "
                     "ORDER BY id DESC"_s),
        (QVariantList{u"front.desk@example.org"_s, 1}),
        15000);
    // (The home page's last request, cut off by the signing out, may flash before it.)
    const auto said = [&program] {
        // Only a success flash counts. Any other flash yields an empty string, and the wait goes
        // on.
        const AppFlash *flash = AppFlash::current(program.app());
        return flash && flash->kind() == FlashKind::Success ? flash->message() : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(said(), u"If the account exists, a reset link will be sent"_s, 15000);
}

void TestE2eAccount::passwordChangeThenSignInWithIt()
{
    E2ePractice &practice = E2ePractice::shared();
    const QString newPassword = u"Harbour-Lights 42"_s;
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    QWidget *page = program.open(u"/profile"_s, u"ProfileScreen"_s);
    QVERIFY(page);
    // All three fields must take the typed text before the change is sent.
    QVERIFY(typeInto(page, u"currentPasswordField"_s, PracticeServerProcess::demoPassword()));
    QVERIFY(typeInto(page, u"newPasswordField"_s, newPassword));
    QVERIFY(typeInto(page, u"confirmPasswordField"_s, newPassword));
    clickShown(page->findChild<QWidget *>(u"changePasswordButton"_s));
    // Waits for any flash to appear, then requires that it be a success.
    QTRY_VERIFY_WITH_TIMEOUT(AppFlash::current(program.app()), 15000);
    QCOMPARE(AppFlash::current(program.app())->kind(), FlashKind::Success);

    // The old password is refused now, and the new one, as typed, signs in again.
    practice.send("POST",
                  u"/auth/login"_s,
                  {{u"email"_s, PracticeServerProcess::demoEmail()},
                   {u"password"_s, PracticeServerProcess::demoPassword()}});
    // The server refuses the old password with status 422.
    QCOMPARE(practice.lastStatus(), 422);
    SessionController *session = program.app()->session();
    // Signing out brings the router back to /login; reaching /home afterwards shows that the
    // sign-in with the new password worked.
    QCoro::waitFor(session->logout());
    QTRY_COMPARE_WITH_TIMEOUT(program.app()->router()->path(), u"/login"_s, 15000);
    QCoro::waitFor(session->login(PracticeServerProcess::demoEmail(), newPassword, std::nullopt));
    QTRY_COMPARE_WITH_TIMEOUT(program.app()->router()->path(), u"/home"_s, 15000);
}

QTEST_MAIN(TestE2eAccount)
#include "tst_e2e_account.moc"
