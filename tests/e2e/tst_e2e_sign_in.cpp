// A user's first minutes with the program, against the real local practice server: the splash
// while the session restores itself, the sign-in page, signing in with the demo account by e-mail
// and, after signing out, by telephone, each time arriving at the home page.
#include "app_setup.h"
#include "core/auth/preferences.h"
#include "core/state/notification_inbox.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/login_identifier_field.h"
#include "core/widgets/phone_field.h"
#include "fake_connectivity.h"
#include "features/auth/login_screen.h"
#include "router/router.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString demoPassword = u"demo-pass-2468"_s;

// quillara-server with the demo practice, in memory, on a free loopback port.
class PracticeServerProcess
{
public:
    bool start(const QString &dataDir)
    {
        m_process.setProgram(QStringLiteral(QUILLARA_SERVER_PROGRAM));
        m_process.setArguments({u"--host"_s,
                                u"127.0.0.1"_s,
                                u"--port"_s,
                                u"0"_s,
                                u"--db"_s,
                                u":memory:"_s,
                                u"--data-dir"_s,
                                dataDir,
                                u"--seed-demo"_s,
                                u"--demo-password"_s,
                                demoPassword});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        // The banner is written at once; read until the demo account's line has come.
        QString banner;
        QElapsedTimer clock;
        clock.start();
        while (!banner.contains(u"demo account:") && clock.elapsed() < 20000) {
            m_process.waitForReadyRead(500);
            banner += QString::fromUtf8(m_process.readAllStandardOutput());
        }
        const auto listening = QRegularExpression(u"listening on (\\S+)"_s).match(banner);
        const auto account = QRegularExpression(u"demo account: (\\S+) / (\\S+)"_s).match(banner);
        if (!listening.hasMatch() || !account.hasMatch())
            return false;
        baseUrl = listening.captured(1);
        email = account.captured(1);
        phone = account.captured(2);
        return true;
    }

    ~PracticeServerProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

    QString baseUrl;
    QString email;
    QString phone;

private:
    QProcess m_process;
};

QWidget *visiblePage(const QWidget *root, const QString &name)
{
    for (QWidget *widget : root->findChildren<QWidget *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

void typeInto(const QString &text)
{
    for (const QChar c : text) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY2(focused, "nothing has the focus");
        QTest::keyClick(focused, char(c.unicode()));
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestEndToEndSignIn final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setEffectEnabled(Qt::UI_General, false); }

    void splashThenSignInByEmailAndByTelephone()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PracticeServerProcess server;
        QVERIFY2(server.start(dir.filePath(u"server"_s)), "quillara-server did not come up");
        QVERIFY(server.phone.startsWith(u"+963"));

        const QString preferencesFile = dir.filePath(u"preferences.ini"_s);
        {
            Preferences preferences(preferencesFile);
            preferences.setText(PreferenceKeys::apiBase, server.baseUrl);
            preferences.setText(PreferenceKeys::locale, u"en"_s);
        }
        // The machine's network as the program sees it: up, told after a moment as the
        // platform's answer would be. The server itself is real.
        QuillaraApp app(testAppSetup(dir.filePath(u"documents"_s), preferencesFile, [] {
            auto source = std::make_unique<FakeConnectivity>();
            source->kindsTime = std::chrono::milliseconds(200);
            return source;
        }));
        app.resize(1280, 800);
        app.show();
        QApplication::setActiveWindow(&app);

        // The first page, before the session is back.
        QCOMPARE(app.router()->path(), u"/splash"_s);
        QVERIFY(visiblePage(&app, u"SplashScreen"_s));

        for (const bool byPhone : {false, true}) {
            QTRY_COMPARE_WITH_TIMEOUT(app.router()->path(), u"/login"_s, 10000);
            auto *login = qobject_cast<LoginScreen *>(visiblePage(&app, u"LoginScreen"_s));
            QVERIFY(login);
            login->identifier()->emailField()->focusEditor();
            // The telephone as a user at the practice writes it: the national number with its zero.
            typeInto(byPhone ? u"0"_s + server.phone.mid(4) : server.email);
            QCOMPARE(login->isPhoneMode(), byPhone);
            if (byPhone)
                QCOMPARE(login->phoneController()->e164(), server.phone);
            login->passwordField()->setText(demoPassword);
            QTest::mouseClick(login->loginButton(), Qt::LeftButton);

            QTRY_COMPARE_WITH_TIMEOUT(app.router()->path(), u"/home"_s, 15000);
            QVERIFY(app.session()->user().has_value());
            QCOMPARE(app.session()->user()->email, server.email);
            QVERIFY(app.session()->currentClinic().has_value());
            QTRY_VERIFY(visiblePage(&app, u"HomeScreen"_s));

            // Signing out leads back to the sign-in page for the second round.
            QCoro::waitFor(app.session()->logout());
        }
        QTRY_COMPARE(app.router()->path(), u"/login"_s);
    }
};

QTEST_MAIN(TestEndToEndSignIn)
#include "tst_e2e_sign_in.moc"
