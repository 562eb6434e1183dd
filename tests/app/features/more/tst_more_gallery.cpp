// Renders the profile, settings, clinics, notifications and support pages in the shell, in both
// languages, both themes and both widths, to PNG files under build/<dir>/screenshots/more, for a
// person to look at.
#include "auth_fixture.h"
#include "core/widgets/modal_layer.h"
#include "features/more/clinics_screen.h"
#include "features/more/profile_screen.h"
#include "features/more/settings_screen.h"
#include "features/more/support_screen.h"
#include "features/notifications/notifications_screen.h"
#include "test_ui.h"
#include "ui_setup.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Puts the payload under a "data" key of a 200 JSON reply, the shape of every scripted answer in
// this test.
ScriptedReply wrapped(const QJsonValue &data)
{
    return ScriptedReply::json(200, QJsonObject{{u"data"_s, data}});
}

} // namespace

class TestMoreGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every row, so the shared UI setup and the disabled effects hold for the
    // whole run.
    void initTestCase()
    {
        // Turns off Qt's general UI effects so animations cannot delay or vary what each
        // screenshot captures.
        QApplication::setEffectEnabled(Qt::UI_General, false);
        AuthUiSetup::setUp();
    }

    // The rows come from AuthUiSetup::addPageRows and must supply the locale, theme and size
    // columns fetched below; each row's data tag names its files.
    void pages_data() { AuthUiSetup::addPageRows(); }

    void pages()
    {
        QFETCH(QString, locale);
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        // The tag ends every file name, so each combination writes its own files, e.g. "/profile"
        // with a tag gives "profile-" followed by that tag.
        const QString suffix = QString::fromUtf8(QTest::currentDataTag());
        AuthFixture f({.locale = locale, .theme = theme, .size = size});
        // The signed-in user carries the row's language and theme, the same ones the fixture was
        // built with.
        QJsonObject user = AuthFixture::user(true);
        user.insert(u"language"_s, locale);
        user.insert(u"theme"_s, theme);
        user.insert(u"phone"_s, u"+963944123456"_s);
        // The second clinic has no address, so the clinics page shows cards both with and without
        // one.
        const QJsonArray clinics{QJsonObject{{u"id"_s, 3},
                                             {u"name"_s, u"Lina Dental"_s},
                                             {u"address"_s, u"Damascus, Mezzeh"_s}},
                                 QJsonObject{{u"id"_s, 9}, {u"name"_s, u"North Clinic"_s}}};
        user.insert(u"clinics"_s, clinics);
        f.server.on("GET", u"/clinics"_s, wrapped(clinics));
        f.server.on("POST", u"/notifications/read-all"_s, wrapped(QJsonObject{}));
        // One unread entry (read_at null) and one read entry, so both looks of a notification card
        // are captured.
        f.server
            .on("GET",
                u"/notifications"_s,
                wrapped(
                    QJsonArray{QJsonObject{{u"id"_s, 5},
                                           {u"title"_s, u"Lab work ready"_s},
                                           {u"body"_s,
                                            u"The crown for Samir Khoury came back from the lab."_s},
                                           {u"read_at"_s, QJsonValue::Null}},
                               QJsonObject{{u"id"_s, 6},
                                           {u"title"_s, u"Appointment moved"_s},
                                           {u"body"_s, u"Tomorrow 10:30 is now 11:00."_s},
                                           {u"read_at"_s, u"2026-01-01 10:00:00"_s}}}));
        // The fixture starts signed out; the login reply is scripted only once the login route is
        // showing.
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        f.server.on("POST",
                    u"/auth/login"_s,
                    wrapped(QJsonObject{{u"token"_s, u"tok-1"_s}, {u"user"_s, user}}));
        // waitFor blocks on the coroutine, so the session is signed in before the route is
        // checked.
        QCoro::waitFor(f.session()->login(u"lina@clinic.test"_s, u"pw"_s, std::nullopt));
        QTRY_COMPARE(f.router()->path(), u"/home"_s);

        const QList<std::pair<QString, QString>> pages{{u"/profile"_s, u"ProfileScreen"_s},
                                                       {u"/settings"_s, u"SettingsScreen"_s},
                                                       {u"/clinics"_s, u"ClinicsScreen"_s},
                                                       {u"/notifications"_s,
                                                        u"NotificationsScreen"_s},
                                                       {u"/support"_s, u"SupportScreen"_s}};
        for (const auto &[path, name] : pages) {
            f.router()->go(path);
            QTRY_VERIFY(f.page<QWidget>(name));
            // A short pause after the page exists lets layout and loaded content settle before
            // capture.
            QTest::qWait(150);
            if (path == u"/profile") // the errors of the password card
                f.page<ProfileScreen>(name)->changePassword();
            QTest::qWait(50);
            QVERIFY(TestUi::saveShot(f.app.get(), u"more"_s, path.mid(1) + u'-' + suffix));
            // The dialogs of the two pages that have one.
            if (path == u"/profile")
                f.page<ProfileScreen>(name)->deleteAccount();
            else if (path == u"/clinics")
                f.page<ClinicsScreen>(name)->add();
            else
                continue;
            // Only the profile and clinics pages reach this point; the others took the continue
            // above.
            QTRY_VERIFY(ModalDialog::topmost(f.app.get()));
            QTest::qWait(100);
            QVERIFY(TestUi::saveShot(f.app.get(), u"more"_s, path.mid(1) + u"-dialog-"_s + suffix));
            // Closing the dialog and waiting until none is topmost keeps it out of the next page's
            // shot.
            ModalDialog::topmost(f.app.get())->reject();
            QTRY_VERIFY(!ModalDialog::topmost(f.app.get()));
        }
        // Ends back on the home route before the fixture is destroyed.
        f.router()->go(u"/home"_s);
        QTest::qWait(100);
    }
};

QTEST_MAIN(TestMoreGallery)
#include "tst_more_gallery.moc"
