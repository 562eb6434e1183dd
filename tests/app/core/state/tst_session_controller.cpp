/*
 * Drives SessionController through start-up, sign-in, registration, clinic and language changes,
 * and sign-out, against a scripted server and in-memory or scripted secret stores. SessionRig
 * builds the controller lazily on the first session() call and hands its MemorySecretStore over
 * then. A test can therefore seed preferences, the read cache and the token before construction,
 * and still reach the store afterwards. scriptServer() gives the healthy answers that the
 * background refresh after bootstrap() asks for, and tests then override single routes to force
 * failures. HeldSecretStore and CountingSecretStore stand in where a test needs a store that
 * stalls or one whose calls are counted.
 */
#include "core/state/session_controller.h"

#include "core/auth/preferences.h"
#include "core/auth/secret_store.h"
#include "core/auth/token_store.h"
#include "core/offline/api_cache.h"
#include "core/state/lookup_lists.h"
#include "core/state/public_settings.h"
#include "data/repositories/auth_repository_impl.h"
#include "program_version.h"
#include "session_fixture.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFutureInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A clinic as the server sends it: only id and name.
QJsonObject clinic(qint64 id, const QString &name)
{
    QJsonObject json;
    json.insert(u"id"_s, id);
    json.insert(u"name"_s, name);
    return json;
}

// The account as the server sends it, with two clinics in a fixed order. Clinic 1 is first, which
// sign-in is expected to pick, and clinic 2 is at index 1, which the clinic-switch test takes.
QJsonObject user(qint64 id, const QString &language = u"ar"_s, bool completed = true)
{
    QJsonObject json;
    json.insert(u"id"_s, id);
    json.insert(u"name"_s, u"Dr. Samir"_s);
    json.insert(u"email"_s, u"samir@example.com"_s);
    json.insert(u"language"_s, language);
    json.insert(u"theme"_s, u"light"_s);
    json.insert(u"profile_completed"_s, completed);
    json.insert(u"clinics"_s, QJsonArray{clinic(1, u"Mezzeh"_s), clinic(2, u"Malki"_s)});
    return json;
}

// Compact JSON text, the form in which the cached user preference is seeded.
QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// One adult type (id 1) and one child type (id 2). Tests expect an age of 8 to list only id 2, and
// no age to list id 1 first.
const QJsonArray treatmentTypes{
    QJsonObject{{u"id"_s, 1}, {u"name_ar"_s, u"حشوة"_s}, {u"audience"_s, u"adult"_s}},
    QJsonObject{{u"id"_s, 2}, {u"name_ar"_s, u"قلع لبني"_s}, {u"audience"_s, u"child"_s}},
};

// A session over the fixture's client, with an in-memory secret store the test can look into.
struct SessionRig
{
    // repository is given fx.api, so fx must be built first, as its declaration order ensures.
    explicit SessionRig(bool connected = true)
        : fx(connected)
        , repository(fx.api.get())
    {}

    // Goes through secrets(), so before session() the token lands in the store still held here,
    // and afterwards in the one the controller owns.
    void storeToken(const QString &token) { QCoro::waitFor(secrets().write(u"token"_s, token)); }

    // Built on first call, moving m_secrets in; after this m_secrets is empty and secrets()
    // reaches the store through the controller.
    SessionController &session()
    {
        if (!m_session) {
            m_session = std::make_unique<SessionController>(fx.api.get(),
                                                            &repository,
                                                            std::make_unique<Preferences>(
                                                                fx.preferencesFile()),
                                                            std::move(m_secrets));
        }
        return *m_session;
    }

    // The static_cast holds only because the store handed to the controller is the
    // MemorySecretStore created with this rig.
    MemorySecretStore &secrets()
    {
        if (m_secrets)
            return *m_secrets;
        return static_cast<MemorySecretStore &>(m_session->tokenStore().secrets());
    }

    // Waits only for bootstrap's own task. The background refresh it starts can still run
    // afterwards, which is why tests poll with QTRY for its requests.
    void bootstrap() { QCoro::waitFor(session().bootstrap()); }

    // The answers of a healthy server to the background refresh.
    void scriptServer(const QJsonObject &settings = {})
    {
        fx.server.on("GET", u"/lookups/settings"_s, ScriptedReply::json(200, settings));
        // The refreshed account is user 7 with both clinics.
        fx.server.on("GET", u"/auth/me"_s, ScriptedReply::json(200, user(7)));
        fx.server.on("GET", u"/lookups/treatment-types"_s, ScriptedReply::json(200, treatmentTypes));
        fx.server.on("GET", u"/lookups/lifestyle-types"_s, ScriptedReply::json(200, QJsonArray()));
        // This list comes wrapped in a data object, unlike the bare arrays of the other lookups.
        fx.server.on("GET",
                     u"/health-problem-types"_s,
                     ScriptedReply::json(200, QJsonObject{{u"data"_s, QJsonArray()}}));
        fx.server.on("GET",
                     u"/notifications/unread-count"_s,
                     ScriptedReply::json(200, QJsonObject{{u"count"_s, 0}}));
    }

    // True when any recorded request matches the method and exact path; the query is not part of
    // the path compared here.
    bool requested(const QByteArray &method, const QString &path) const
    {
        const auto &log = fx.server.requests();
        return std::any_of(log.cbegin(), log.cend(), [&](const RecordedRequest &request) {
            return request.method == method && request.path == path;
        });
    }

    ClientFixture fx;
    AuthRepositoryImpl repository;

private:
    std::unique_ptr<MemorySecretStore> m_secrets = std::make_unique<MemorySecretStore>();
    // Declared last, so it is destroyed first, before repository and fx, whose client it points
    // into.
    std::unique_ptr<SessionController> m_session;
};

// A keyring that answers a read only when the test opens its gate (a locked or absent keyring can
// keep a read waiting for many seconds).
class HeldSecretStore final : public SecretStore
{
public:
    // The gate is held through a QPointer, so a destroyed timer leaves the pointer null rather
    // than dangling.
    HeldSecretStore(QTimer *gate, QString token)
        : m_gate(gate)
        , m_token(std::move(token))
    {}
    // Ignores the key. The read stays suspended until the gate's timeout fires, then returns Found
    // with the token given at construction; if the gate never fires, the read never ends.
    QCoro::Task<ReadResult> read(QString) override
    {
        // A future rather than the timer's own signal: QCoro binds that private signal's tag to
        // a null reference.
        QFutureInterface<void> opened;
        // Marks the future as running, so the co_await below suspends until reportFinished().
        opened.reportStarted();
        // The lambda holds its own copy of the interface, which shares state with the awaited
        // future. The isFinished() check stops a second timeout from reporting twice.
        QObject::connect(m_gate.data(), &QTimer::timeout, m_gate.data(), [opened]() mutable {
            if (!opened.isFinished())
                opened.reportFinished();
        });
        co_await opened.future();
        co_return ReadResult{Status::Found, m_token};
    }
    // Writes and removals always report failure, so nothing the session tries to store here
    // sticks.
    QCoro::Task<bool> write(QString, QString) override { co_return false; }
    QCoro::Task<bool> remove(QString) override { co_return false; }

private:
    QPointer<QTimer> m_gate;
    QString m_token;
};

// A secret store that counts what is asked of it.
class CountingSecretStore final : public SecretStore
{
public:
    // Each counter rises before the call is forwarded, so calls that fail in the inner store are
    // counted too.
    QCoro::Task<ReadResult> read(QString key) override
    {
        ++reads;
        co_return co_await m_store.read(std::move(key));
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        ++writes;
        co_return co_await m_store.write(std::move(key), std::move(value));
    }
    QCoro::Task<bool> remove(QString key) override
    {
        ++removals;
        co_return co_await m_store.remove(std::move(key));
    }

    int reads = 0;
    int writes = 0;
    int removals = 0;

private:
    // The in-memory store that does the real work behind the counters.
    MemorySecretStore m_store;
};

} // namespace

class TestSessionController final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartIsSignedOut();
    void startReadsProgramVersionAndSettings();
    void storedTokenOffline_data();
    void storedTokenOffline();
    void cachedUserChoosesLanguageAndClinic_data();
    void cachedUserChoosesLanguageAndClinic();
    void backgroundRefreshFailure_data();
    void backgroundRefreshFailure();
    void anyRejectedRequestEndsTheSession();
    void signInTakesFirstClinicAndStoresSession();
    void signInWithIncompleteProfileLoadsNoLookups();
    void signInTakesTheAccountsLookAtOnce_data();
    void signInTakesTheAccountsLookAtOnce();
    void tokenNeverWrittenInClear_data();
    void tokenNeverWrittenInClear();
    void plainTokenOfEarlierVersionMoves_data();
    void plainTokenOfEarlierVersionMoves();
    void secretStoreThatDoesNotAnswerHoldsNoStart();
    void unusableSecretStoreKeepsTheCachedSession_data();
    void unusableSecretStoreKeepsTheCachedSession();
    void startDoesNotWaitForAStuckServer_data();
    void startDoesNotWaitForAStuckServer();
    void tokenWrittenOnceAndClearedOnce();
    void signOutOfflineClearsEverything();
    void unusableCacheFolderNeitherBlocksStartNorSignOut();
    void failedDeletionKeepsSession();
    void lateReplyOfEndedSessionIsDropped();
    void inboxCountedAtStartAndResetAtSignOut();
    void switchClinicReloadsForTheNewClinic();
    void languageChangeLeavesCachedUserAlone();
};

void TestSessionController::firstStartIsSignedOut()
{
    // No token and no cached user are stored, so start-up should end signed out.
    SessionRig rig;
    rig.scriptServer();
    QSignalSpy changed(&rig.session(), &SessionController::changed);
    rig.bootstrap();

    SessionController &session = rig.session();
    QVERIFY(session.ready());
    QVERIFY(!session.user());
    QCOMPARE(session.language(), u"ar"_s);
    QVERIFY(session.isAr());
    QCOMPARE(session.themeMode(), ThemeMode::Light);
    // 1.0.0 is the version the controller reports when the test sets no ProgramVersion.
    QCOMPARE(session.settings().appVersion(), u"1.0.0"_s);
    QVERIFY(!rig.fx.api->isAuthenticated());
    QVERIFY(changed.count() >= 1);
    // The settings are read by the background refresh after bootstrap() returns, hence the
    // polling.
    QTRY_VERIFY(rig.requested("GET", u"/lookups/settings"_s));
    // Gives a stray /auth/me time to arrive, so its absence means something.
    QTest::qWait(50);
    QVERIFY(!rig.requested("GET", u"/auth/me"_s));
}

void TestSessionController::startReadsProgramVersionAndSettings()
{
    // Held for the test; the server below requires 2.1, which is newer than 2.0.9.
    const ProgramVersion version(u"2.0.9"_s);
    SessionRig rig;
    rig.scriptServer(QJsonObject{{u"app_version"_s, u"2.1"_s}});
    QSignalSpy changed(&rig.session(), &SessionController::changed);
    rig.bootstrap();
    QCOMPARE(rig.session().settings().appVersion(), u"2.0.9"_s);
    // Polled because the settings that make this true arrive with the background refresh.
    QTRY_VERIFY(rig.session().settings().needsUpdate());
    QVERIFY(changed.count() >= 2); // ready, then the settings
}

void TestSessionController::storedTokenOffline_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("cachedMe");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<qint64>("expectedId");
    QTest::addColumn<std::optional<qint64>>("expectedClinic");

    // With nothing cached, the user is a placeholder with id 0 named in the stored language, and
    // it has no clinic.
    QTest::newRow("nothing cached, Arabic")
        << u"ar"_s << false << u"طبيب"_s << qint64(0) << std::optional<qint64>();
    QTest::newRow("nothing cached, English")
        << u"en"_s << false << u"Doctor"_s << qint64(0) << std::optional<qint64>();
    // The seeded /auth/me reply gives id 7 and the account's own name; this row expects clinic 1.
    QTest::newRow("cached /auth/me")
        << u"ar"_s << true << u"Dr. Samir"_s << qint64(7) << std::optional<qint64>(1);
}

void TestSessionController::storedTokenOffline()
{
    QFETCH(QString, locale);
    QFETCH(bool, cachedMe);
    QFETCH(QString, expectedName);
    QFETCH(qint64, expectedId);
    QFETCH(std::optional<qint64>, expectedClinic);

    SessionRig rig(/*connected*/ false);
    rig.fx.preferences().setText(PreferenceKeys::locale, locale);
    // Clinic 2 is stored, and the seeded /auth/me entry is keyed with the same clinic 2.
    rig.fx.preferences().setInteger(PreferenceKeys::clinicId, 2);
    if (cachedMe)
        rig.fx.seedCache(ApiCache::key(u"/auth/me", {}, 2), user(7));
    rig.storeToken(u"stored-token"_s);
    rig.bootstrap();

    SessionController &session = rig.session();
    QVERIFY(session.ready());
    QVERIFY(session.user());
    QCOMPARE(session.user()->name, expectedName);
    QCOMPARE(session.user()->id, expectedId);
    // The placeholder too counts as a completed profile, so it is not sent to profile completion.
    QVERIFY(session.user()->profileCompleted);
    QCOMPARE(session.currentClinic() ? std::optional<qint64>(session.currentClinic()->id)
                                     : std::nullopt,
             expectedClinic);
    QCOMPARE(rig.fx.api->token(), std::optional<QString>(u"stored-token"_s));
    // Offline with a stored token: the session is restored without a single request.
    QCOMPARE(rig.fx.server.requestCount(), 0);
}

void TestSessionController::cachedUserChoosesLanguageAndClinic_data()
{
    QTest::addColumn<qint64>("storedClinic");
    QTest::addColumn<qint64>("expectedClinic");
    QTest::newRow("stored clinic still there") << qint64(2) << qint64(2);
    // Clinic 9 is not among the cached user's clinics 1 and 2, so the first, 1, is taken.
    QTest::newRow("stored clinic gone") << qint64(9) << qint64(1);
}

void TestSessionController::cachedUserChoosesLanguageAndClinic()
{
    QFETCH(qint64, storedClinic);
    QFETCH(qint64, expectedClinic);

    SessionRig rig(/*connected*/ false);
    {
        // The braces end this Preferences object before the token is stored and the controller
        // opens the same file.
        Preferences prefs = rig.fx.preferences();
        prefs.setText(PreferenceKeys::locale, u"ar"_s);
        prefs.setText(PreferenceKeys::theme, u"light"_s);
        prefs.setInteger(PreferenceKeys::clinicId, storedClinic);
        // The cached account says English and dark while the preferences say Arabic and light; the
        // test expects the account to win.
        QJsonObject cached = user(7, u"en"_s);
        cached.insert(u"theme"_s, u"dark"_s);
        prefs.setText(PreferenceKeys::cachedUser, jsonText(cached));
        prefs.setText(PreferenceKeys::cachedTreatments,
                      QString::fromUtf8(QJsonDocument(treatmentTypes).toJson()));
    }
    rig.storeToken(u"t"_s);
    rig.bootstrap();

    SessionController &session = rig.session();
    QCOMPARE(session.language(), u"en"_s);
    QCOMPARE(session.themeMode(), ThemeMode::Dark);
    QVERIFY(session.currentClinic());
    QCOMPARE(session.currentClinic()->id, expectedClinic);
    // The client is set to the chosen clinic as well, not only the session.
    QCOMPARE(rig.fx.api->clinicId(), std::optional<qint64>(expectedClinic));
    QCOMPARE(session.lookups().treatmentTypes().size(), 2);
    // An 8-year-old gets only the child type, id 2.
    QCOMPARE(session.lookups().treatmentTypesForAge(8).size(), 1);
    QCOMPARE(session.lookups().treatmentTypesForAge(8).first().id, 2);
    QCOMPARE(session.lookups().treatmentTypesForAge(std::nullopt).first().id, 1);
}

void TestSessionController::backgroundRefreshFailure_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("signedOut");
    // Only a 401 from the refresh ends the session; a 500 leaves token, cached user and sign-in as
    // they were.
    QTest::newRow("401 signs out") << 401 << true;
    QTest::newRow("500 keeps the session") << 500 << false;
}

void TestSessionController::backgroundRefreshFailure()
{
    QFETCH(int, status);
    QFETCH(bool, signedOut);

    SessionRig rig;
    rig.scriptServer();
    rig.fx.server.on("GET",
                     u"/auth/me"_s,
                     ScriptedReply::json(status, QJsonObject{{u"message"_s, u"no"_s}}));
    // The server rejects the logout, yet the test expects the local sign-out to complete.
    rig.fx.server.on("POST", u"/auth/logout"_s, ScriptedReply::json(401, QJsonObject()));
    rig.fx.preferences().setText(PreferenceKeys::cachedUser, jsonText(user(7)));
    rig.storeToken(u"t"_s);
    QSignalSpy changed(&rig.session(), &SessionController::changed);
    rig.bootstrap();
    QVERIFY(rig.session().user());

    // The refresh ends with a notification either way: the sign-out's, or its own.
    QTRY_VERIFY(rig.requested("GET", u"/auth/me"_s));
    QTRY_VERIFY(changed.count() >= 3);
    // A 401 must clear the in-memory user, the client's token, the stored token and the cached
    // user, and send a logout.
    QCOMPARE(!rig.session().user(), signedOut);
    QCOMPARE(rig.fx.api->isAuthenticated(), !signedOut);
    QCOMPARE(rig.secrets().contains(u"token"_s), !signedOut);
    QCOMPARE(rig.fx.preferences().contains(PreferenceKeys::cachedUser), !signedOut);
    QCOMPARE(rig.requested("POST", u"/auth/logout"_s), signedOut);
}

void TestSessionController::anyRejectedRequestEndsTheSession()
{
    SessionRig rig;
    rig.scriptServer();
    // Any request the server rejects with 401, not only the refresh, is expected to end the
    // session.
    rig.fx.server.on("GET", u"/patients"_s, ScriptedReply::json(401, QJsonObject()));
    rig.fx.server.on("POST", u"/auth/logout"_s, ScriptedReply::json(401, QJsonObject()));
    rig.fx.preferences().setText(PreferenceKeys::cachedUser, jsonText(user(7)));
    rig.storeToken(u"t"_s);
    rig.bootstrap();
    // Waits for the refresh, so the rejected read comes after start-up has finished.
    QTRY_VERIFY(rig.requested("GET", u"/auth/me"_s));
    QVERIFY(rig.session().user());

    // A screen's read answered 401: the token was revoked or has expired.
    bool refused = false;
    // Catching ApiException turns the rejection into the flag instead of letting it escape
    // waitFor().
    const auto read = [&]() -> QCoro::Task<> {
        try {
            co_await rig.fx.api->get(u"/patients"_s);
        } catch (const ApiException &) {
            refused = true;
        }
    };
    QCoro::waitFor(read());
    QVERIFY(refused);
    // The sign-out follows the rejection asynchronously, hence the polling.
    QTRY_VERIFY(!rig.session().user());
    QVERIFY(!rig.fx.api->isAuthenticated());
    QVERIFY(!rig.secrets().contains(u"token"_s));
    const auto &log = rig.fx.server.requests();
    // Exactly one logout: the logout's own 401 must not start a second sign-out.
    QCOMPARE(std::count_if(log.cbegin(),
                           log.cend(),
                           [](const RecordedRequest &r) { return r.path == u"/auth/logout"; }),
             1);
}

void TestSessionController::signInTakesFirstClinicAndStoresSession()
{
    SessionRig rig;
    rig.scriptServer();
    rig.fx.server.on("POST",
                     u"/auth/login"_s,
                     ScriptedReply::json(200,
                                         QJsonObject{{u"data"_s,
                                                      QJsonObject{{u"token"_s, u"9|fresh"_s},
                                                                  {u"user"_s, user(7)}}}}));
    // Sign-in must replace this stored clinic 2 with the account's first clinic, 1.
    rig.fx.preferences().setInteger(PreferenceKeys::clinicId, 2); // worked in Malki before
    rig.bootstrap();
    // Created after bootstrap(), so it counts only notifications from the sign-in.
    QSignalSpy changed(&rig.session(), &SessionController::changed);

    QCoro::waitFor(rig.session().login(u"samir@example.com"_s, u"pw"_s, std::nullopt));

    SessionController &session = rig.session();
    QVERIFY(session.user());
    QCOMPARE(session.currentClinic()->id, 1);
    QCOMPARE(rig.fx.api->clinicId(), std::optional<qint64>(1));
    QCOMPARE(rig.fx.preferences().integer(PreferenceKeys::clinicId), std::optional<qint64>(1));
    QCOMPARE(rig.secrets().value(u"token"_s), std::optional<QString>(u"9|fresh"_s));
    QCOMPARE(rig.fx.api->token(), std::optional<QString>(u"9|fresh"_s));
    QCOMPARE(session.lookups().treatmentTypes().size(), 2);
    QVERIFY(changed.count() >= 1);

    const auto cached = rig.fx.preferences().text(PreferenceKeys::cachedUser);
    QVERIFY(cached);
    // The cached user preference must decode to an AppUser equal to the session's user.
    QCOMPARE(AppUser::fromJson(QJsonDocument::fromJson(cached->toUtf8()).object()), *session.user());
}

void TestSessionController::signInTakesTheAccountsLookAtOnce_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("theme");
    QTest::newRow("English, dark") << u"en"_s << u"dark"_s;
    QTest::newRow("Arabic, light after English, dark") << u"ar"_s << u"light"_s;
}

void TestSessionController::signInTakesTheAccountsLookAtOnce()
{
    QFETCH(QString, language);
    QFETCH(QString, theme);
    SessionRig rig;
    rig.scriptServer();
    QJsonObject account = user(7, language);
    account.insert(u"theme"_s, theme);
    rig.fx.server.on("POST",
                     u"/auth/login"_s,
                     ScriptedReply::json(200,
                                         QJsonObject{{u"data"_s,
                                                      QJsonObject{{u"token"_s, u"9|fresh"_s},
                                                                  {u"user"_s, account}}}}));
    // The program was last in the other language and theme.
    rig.fx.preferences().setText(PreferenceKeys::locale, language == u"en" ? u"ar"_s : u"en"_s);
    rig.fx.preferences().setText(PreferenceKeys::theme, theme == u"dark" ? u"light"_s : u"dark"_s);
    rig.bootstrap();
    // Confirms the program opened in the other language, so the change below comes from the
    // sign-in.
    QVERIFY(rig.session().language() != language);

    QCoro::waitFor(rig.session().login(u"samir@example.com"_s, u"pw"_s, std::nullopt));
    QCOMPARE(rig.session().language(), language);
    QCOMPARE(rig.session().themeMode() == ThemeMode::Dark, theme == u"dark");
    // The client's language follows the account too.
    QCOMPARE(rig.fx.api->language(), language);
    // Kept, so the next start opens in them before anything is read.
    QCOMPARE(rig.fx.preferences().text(PreferenceKeys::locale), std::optional<QString>(language));
    QCOMPARE(rig.fx.preferences().text(PreferenceKeys::theme), std::optional<QString>(theme));
}

void TestSessionController::signInWithIncompleteProfileLoadsNoLookups()
{
    SessionRig rig;
    rig.scriptServer();
    // This reply is bare, without the data wrapper the login replies use, and its profile is not
    // completed.
    rig.fx.server.on("POST",
                     u"/auth/register"_s,
                     ScriptedReply::json(201,
                                         QJsonObject{{u"token"_s, u"t"_s},
                                                     {u"user"_s, user(7, u"ar"_s, false)}}));
    rig.bootstrap();
    // Drops the start-up requests, so only those after registration are checked.
    rig.fx.server.clearLog();

    QCoro::waitFor(rig.session().registerAccount(QJsonObject{{u"name"_s, u"Samir"_s}}));
    QVERIFY(rig.session().user());
    QVERIFY(!rig.session().user()->profileCompleted);
    // With an incomplete profile no lookups are fetched.
    QVERIFY(!rig.requested("GET", u"/lookups/treatment-types"_s));
}

void TestSessionController::tokenNeverWrittenInClear_data()
{
    QTest::addColumn<bool>("secretStoreWorks");
    QTest::newRow("secret store") << true;
    QTest::newRow("no secret store: this run only") << false;
}

void TestSessionController::tokenNeverWrittenInClear()
{
    QFETCH(bool, secretStoreWorks);
    // Its bytes are searched for in every file the run leaves behind.
    const QByteArray token = "31|Zq8nR2vYt6pLw0sKc4dH";

    SessionRig rig;
    rig.scriptServer();
    rig.fx.server.on("POST",
                     u"/auth/login"_s,
                     ScriptedReply::json(200,
                                         QJsonObject{{u"token"_s, QString::fromLatin1(token)},
                                                     {u"user"_s, user(7)}}));
    // An unavailable store forces the token to live only in the client, for this run.
    rig.secrets().setAvailable(secretStoreWorks);
    rig.bootstrap();
    QCoro::waitFor(rig.session().login(u"samir@example.com"_s, u"pw"_s, std::nullopt));
    // Reads that the sign-in made, now in the read cache.
    QCoro::waitFor(rig.session().refreshMe());

    QCOMPARE(rig.fx.api->token(), std::optional<QString>(QString::fromLatin1(token)));
    // The cache must hold files, or the search that follows would pass on an empty folder.
    QVERIFY(ClientFixture::filesUnder(rig.fx.cacheFolder()) > 0);
    QVERIFY(!ClientFixture::occursUnder(rig.fx.cacheFolder(), token));
    QVERIFY(!ClientFixture::occursUnder(rig.fx.dir.path(), token));
    // No copy of the token may be kept in the preferences either, whether the store works or not.
    QVERIFY(!rig.fx.preferences().contains(PreferenceKeys::token));
    QCOMPARE(rig.secrets().contains(u"token"_s), secretStoreWorks);
}

void TestSessionController::plainTokenOfEarlierVersionMoves_data()
{
    QTest::addColumn<bool>("secretStoreWorks");
    QTest::newRow("moved") << true;
    QTest::newRow("left where it was") << false;
}

void TestSessionController::plainTokenOfEarlierVersionMoves()
{
    QFETCH(bool, secretStoreWorks);
    SessionRig rig(/*connected*/ false);
    // A token left in the preferences in clear, as an earlier version stored it.
    rig.fx.preferences().setText(PreferenceKeys::token, u"5|plain"_s);
    rig.secrets().setAvailable(secretStoreWorks);
    rig.bootstrap();

    QCOMPARE(rig.fx.api->token(), std::optional<QString>(u"5|plain"_s));
    QVERIFY(rig.session().user());
    // With a working store the token moves there and leaves the preferences; otherwise it stays
    // where it was, and is still used in both cases.
    QCOMPARE(rig.fx.preferences().contains(PreferenceKeys::token), !secretStoreWorks);
    QCOMPARE(rig.secrets().value(u"token"_s),
             secretStoreWorks ? std::optional<QString>(u"5|plain"_s) : std::nullopt);
}

void TestSessionController::signOutOfflineClearsEverything()
{
    // Offline, so the logout request below cannot succeed.
    SessionRig rig(/*connected*/ false);
    {
        Preferences prefs = rig.fx.preferences();
        prefs.setText(PreferenceKeys::locale, u"en"_s);
        prefs.setInteger(PreferenceKeys::clinicId, 2);
        prefs.setText(PreferenceKeys::cachedUser, jsonText(user(7)));
        prefs.setText(PreferenceKeys::cachedSettings, u"{\"ads_enabled\":true}"_s);
    }
    // A cached read, so the cache folder holds a file that sign-out must remove.
    rig.fx.seedCache(u"2|/patients?"_s, QJsonArray{QJsonObject{{u"id"_s, 3}}});
    // The server drops the logout connection, yet sign-out must still clear everything locally.
    rig.fx.server.on("POST", u"/auth/logout"_s, ScriptedReply::hangUp());
    rig.storeToken(u"t"_s);
    rig.bootstrap();
    QVERIFY(rig.session().user());
    const QString language = rig.session().language();

    QCoro::waitFor(rig.session().logout());

    SessionController &session = rig.session();
    QVERIFY(rig.requested("POST", u"/auth/logout"_s));
    QVERIFY(!session.user());
    QVERIFY(!session.currentClinic());
    QVERIFY(session.lookups().treatmentTypes().isEmpty());
    QVERIFY(!rig.fx.api->token());
    QVERIFY(!rig.fx.api->clinicId());
    QVERIFY(!rig.secrets().contains(u"token"_s));
    QCOMPARE(ClientFixture::filesUnder(rig.fx.cacheFolder()), 0);
    const Preferences prefs = rig.fx.preferences();
    // Every session cache key goes, while the language and the last clinic survive for the next
    // start.
    for (const QStringView key : PreferenceKeys::sessionCache)
        QVERIFY2(!prefs.contains(key), qPrintable(key.toString()));
    QCOMPARE(prefs.text(PreferenceKeys::locale), std::optional<QString>(u"en"_s));
    QCOMPARE(prefs.integer(PreferenceKeys::clinicId), std::optional<qint64>(2));
    QCOMPARE(session.language(), language);
    QVERIFY(session.ready());
}

void TestSessionController::unusableCacheFolderNeitherBlocksStartNorSignOut()
{
    SessionRig rig;
    rig.scriptServer();
    rig.fx.server.on("POST", u"/auth/logout"_s, ScriptedReply::json(200, QJsonObject()));
    // A file where the documents folder should be: the read cache can neither start nor be
    // emptied.
    QFile blocker(rig.fx.documentsFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    rig.fx.preferences().setText(PreferenceKeys::cachedUser, jsonText(user(7)));
    rig.storeToken(u"t"_s);

    rig.bootstrap();
    QVERIFY(rig.session().ready());
    // The user still comes from the cached user preference, though the cache cannot be used.
    QVERIFY(rig.session().user());
    QCOMPARE(rig.session().user()->id, 7);

    QCoro::waitFor(rig.session().logout());
    QVERIFY(!rig.session().user());
    QVERIFY(!rig.fx.api->token());
    QVERIFY(!rig.secrets().contains(u"token"_s));
    QVERIFY(!rig.fx.preferences().contains(PreferenceKeys::cachedUser));
}

void TestSessionController::failedDeletionKeepsSession()
{
    SessionRig rig;
    rig.scriptServer();
    // The server refuses the deletion with 422.
    rig.fx.server.on("DELETE",
                     u"/auth/account"_s,
                     ScriptedReply::json(422, QJsonObject{{u"message"_s, u"open invoices"_s}}));
    rig.fx.preferences().setText(PreferenceKeys::cachedUser, jsonText(user(7)));
    rig.storeToken(u"t"_s);
    rig.bootstrap();
    QTRY_VERIFY(rig.requested("GET", u"/auth/me"_s));

    const auto failure = failureOf(rig.session().deleteAccount());
    // The failure surfaces with its 422 status, and the test expects no part of the session to be
    // cleared.
    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), std::optional<int>(422));
    QVERIFY(rig.session().user());
    QCOMPARE(rig.fx.api->token(), std::optional<QString>(u"t"_s));
    QVERIFY(rig.secrets().contains(u"token"_s));
    QVERIFY(rig.fx.preferences().contains(PreferenceKeys::cachedUser));
}

void TestSessionController::lateReplyOfEndedSessionIsDropped()
{
    SessionRig rig;
    rig.scriptServer();
    // This reply arrives 600 ms after the request, by which time the session has ended.
    rig.fx.server.on("GET", u"/auth/me"_s, ScriptedReply::json(200, user(7)).after(600ms));
    rig.fx.server.on("POST", u"/auth/logout"_s, ScriptedReply::json(200, QJsonObject()));
    rig.storeToken(u"t"_s);
    rig.bootstrap();
    QTRY_VERIFY(rig.requested("GET", u"/auth/me"_s));

    QCoro::waitFor(rig.session().logout());
    QVERIFY(!rig.session().user());
    // 900 ms is past the 600 ms delay, so the late reply has arrived.
    QTest::qWait(900); // the slow reply has come and gone

    QVERIFY(!rig.session().user());
    QVERIFY(!rig.session().currentClinic());
    QVERIFY(rig.session().lookups().treatmentTypes().isEmpty());
    // The late reply must not write the user, lookups or clinic back into the preferences.
    QVERIFY(!rig.fx.preferences().contains(PreferenceKeys::cachedUser));
    QVERIFY(!rig.fx.preferences().contains(PreferenceKeys::cachedTreatments));
    QVERIFY(!rig.fx.preferences().contains(PreferenceKeys::clinicId));
}

void TestSessionController::inboxCountedAtStartAndResetAtSignOut()
{
    SessionRig rig;
    rig.scriptServer();
    rig.fx.server.on("GET",
                     u"/notifications/unread-count"_s,
                     ScriptedReply::json(200, QJsonObject{{u"count"_s, 3}}));
    rig.fx.server.on("POST", u"/auth/logout"_s, ScriptedReply::json(200, QJsonObject()));
    rig.storeToken(u"t"_s);
    NotificationInbox inbox(rig.fx.api.get(), static_cast<AppLifecycle *>(nullptr));
    // Attached before bootstrap(), so the start-up count of 3 reaches it.
    rig.session().setInbox(&inbox);
    rig.bootstrap();
    QTRY_COMPARE(inbox.unreadCount(), 3);

    QCoro::waitFor(rig.session().logout());
    // Sign-out resets the count without another request.
    QCOMPARE(inbox.unreadCount(), 0);
}

void TestSessionController::switchClinicReloadsForTheNewClinic()
{
    SessionRig rig;
    rig.scriptServer();
    rig.fx.preferences().setText(PreferenceKeys::cachedUser, jsonText(user(7)));
    rig.storeToken(u"t"_s);
    int reloads = 0;
    // Counts every time the client reports that data changed.
    rig.fx.api->setOnDataChanged([&reloads] { ++reloads; });
    rig.bootstrap();
    // Waits for the last lookup of the refresh and 50 ms more, so the log cleared next holds only
    // the switch's requests.
    QTRY_VERIFY(rig.requested("GET", u"/health-problem-types"_s));
    QTest::qWait(50);
    rig.fx.server.clearLog();

    // Index 1 is clinic 2 in the account that user() builds.
    const Clinic malki = rig.session().user()->clinics.at(1);
    QCoro::waitFor(rig.session().switchClinic(malki));
    // One switch gives exactly one data-changed report.
    QCOMPARE(reloads, 1);
    QCOMPARE(rig.session().currentClinic()->id, 2);
    QCOMPARE(rig.fx.preferences().integer(PreferenceKeys::clinicId), std::optional<qint64>(2));
    QVERIFY(rig.fx.server.requestCount() >= 1);
    // Requests after the switch carry the new clinic's id in this header.
    QCOMPARE(rig.fx.server.lastRequest().header("x-clinic-id"), QByteArray("2"));
}

void TestSessionController::languageChangeLeavesCachedUserAlone()
{
    SessionRig rig;
    rig.scriptServer();
    rig.fx.server.on("PUT", u"/auth/profile"_s, ScriptedReply::json(200, QJsonObject()));
    rig.fx.server.on("POST",
                     u"/auth/login"_s,
                     ScriptedReply::json(200,
                                         QJsonObject{{u"token"_s, u"t"_s}, {u"user"_s, user(7)}}));
    rig.bootstrap();
    QCoro::waitFor(rig.session().login(u"samir@example.com"_s, u"pw"_s, std::nullopt));
    const auto cachedBefore = rig.fx.preferences().text(PreferenceKeys::cachedUser);

    QCoro::waitFor(rig.session().setLocale(u"en"_s));
    QCoro::waitFor(rig.session().setTheme(ThemeMode::Dark));

    QCOMPARE(rig.session().language(), u"en"_s);
    QCOMPARE(rig.session().themeMode(), ThemeMode::Dark);
    QCOMPARE(rig.fx.preferences().text(PreferenceKeys::locale), std::optional<QString>(u"en"_s));
    QCOMPARE(rig.fx.preferences().text(PreferenceKeys::theme), std::optional<QString>(u"dark"_s));
    // The theme's PUT is the last request, and its body holds only the theme.
    QCOMPARE(rig.fx.server.lastRequest().method, QByteArray("PUT"));
    QCOMPARE(QJsonDocument::fromJson(rig.fx.server.lastRequest().body).object(),
             (QJsonObject{{u"theme"_s, u"dark"_s}}));
    // Neither change may rewrite the cached user.
    QCOMPARE(rig.fx.preferences().text(PreferenceKeys::cachedUser), cachedBefore);
}

// Start-up waits about two seconds for the secret store, then goes on signed out; the token that
// comes later still signs the user in.
void TestSessionController::secretStoreThatDoesNotAnswerHoldsNoStart()
{
    SessionRig rig(/*connected*/ false);
    QTimer gate;
    gate.setSingleShot(true);
    // Built directly rather than through rig.session(), because the store here is a
    // HeldSecretStore.
    SessionController session(rig.fx.api.get(),
                              &rig.repository,
                              std::make_unique<Preferences>(rig.fx.preferencesFile()),
                              std::make_unique<HeldSecretStore>(&gate, u"late-token"_s));
    session.bootstrap();
    // Allows far more than the roughly two seconds start-up waits for the store.
    QTRY_VERIFY_WITH_TIMEOUT(session.ready(), 10000);
    QVERIFY(!rig.fx.api->isAuthenticated());
    QVERIFY(!session.user());

    // A zero interval fires the timeout on the next pass of the event loop, which releases the
    // held read.
    gate.start(0);
    QTRY_COMPARE(rig.fx.api->token(), std::optional<QString>(u"late-token"_s));
    QVERIFY(session.user());
}

// How the secret store behaves at start-up: reports itself unavailable, never answers, or answers
// that no token is stored.
enum class StoreAnswer { Unavailable, NoAnswer, NotFound };

void TestSessionController::unusableSecretStoreKeepsTheCachedSession_data()
{
    QTest::addColumn<StoreAnswer>("answer");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("store says it is unavailable") << StoreAnswer::Unavailable << true;
    QTest::newRow("store does not answer") << StoreAnswer::NoAnswer << true;
    // Only a store that answers and has no token counts as a sign-out.
    QTest::newRow("store has no token: signed out") << StoreAnswer::NotFound << false;
}

// A keyring that cannot be used says nothing of a sign-out: the session the preferences still
// hold stays for the whole run, background refresh included.
void TestSessionController::unusableSecretStoreKeepsTheCachedSession()
{
    QFETCH(StoreAnswer, answer);
    QFETCH(bool, signedIn);

    SessionRig rig;
    rig.scriptServer();
    rig.fx.preferences().setInteger(PreferenceKeys::clinicId, 2);
    rig.fx.preferences().setText(PreferenceKeys::cachedUser, jsonText(user(7, u"en"_s)));
    QTimer gate; // opened at the end only
    gate.setSingleShot(true);
    std::unique_ptr<SecretStore> store;
    // The gate stays shut until the end, so this store's read is still waiting during the whole
    // refresh.
    if (answer == StoreAnswer::NoAnswer) {
        store = std::make_unique<HeldSecretStore>(&gate, u"late-token"_s);
    } else {
        auto memory = std::make_unique<MemorySecretStore>();
        // Unavailable marks the store unusable; NotFound leaves it usable but empty.
        memory->setAvailable(answer != StoreAnswer::Unavailable);
        store = std::move(memory);
    }
    SessionController session(rig.fx.api.get(),
                              &rig.repository,
                              std::make_unique<Preferences>(rig.fx.preferencesFile()),
                              std::move(store));
    QSignalSpy changed(&session, &SessionController::changed);
    session.bootstrap();
    QTRY_VERIFY_WITH_TIMEOUT(session.ready(), 10000);
    // No token reached the client in any row, even where the cached user is kept.
    QVERIFY(!rig.fx.api->isAuthenticated());
    QCOMPARE(session.user().has_value(), signedIn);

    // The background refresh has come and gone: ready, the settings, the end of the refresh.
    QTRY_VERIFY(changed.count() >= 3);
    QVERIFY(rig.requested("GET", u"/lookups/settings"_s));
    QCOMPARE(session.user().has_value(), signedIn);
    if (signedIn) {
        QCOMPARE(session.user()->id, 7);
        QCOMPARE(session.language(), u"en"_s);
        QVERIFY(session.currentClinic());
        QCOMPARE(session.currentClinic()->id, 2);
        QCOMPARE(rig.fx.api->clinicId(), std::optional<qint64>(2));
    }
    // Without a token the refresh never asks for /auth/me, even for a kept user.
    QVERIFY(!rig.requested("GET", u"/auth/me"_s));

    if (answer == StoreAnswer::NoAnswer) {
        // The token that comes after all takes over the session.
        gate.start(0);
        QTRY_COMPARE(rig.fx.api->token(), std::optional<QString>(u"late-token"_s));
        QTRY_VERIFY(rig.requested("GET", u"/auth/me"_s));
    }
}

void TestSessionController::startDoesNotWaitForAStuckServer_data()
{
    QTest::addColumn<bool>("storedSession");
    QTest::newRow("signed out: the sign-in page") << false;
    QTest::newRow("stored session: restored") << true;
}

// A server that takes the connection and never answers holds the start-up for no longer than the
// connection limit: the receive limit here is a minute, the test waits far less.
void TestSessionController::startDoesNotWaitForAStuckServer()
{
    QFETCH(bool, storedSession);
    SessionRig rig;
    rig.scriptServer();
    // Only the first settings request is swallowed; later ones get the scripted answer.
    rig.fx.server.once("GET", u"/lookups/settings"_s, ScriptedReply::silence());
    // A connection limit of one second against a receive limit of a minute.
    rig.fx.api->setTimeouts({std::chrono::milliseconds(1000), std::chrono::minutes(1)});
    if (storedSession) {
        rig.fx.preferences().setText(PreferenceKeys::cachedUser, jsonText(user(7)));
        rig.storeToken(u"t"_s);
    }
    SessionController &session = rig.session();
    session.bootstrap();
    // The timeout leaves room for the one-second connection limit, far below the minute.
    QTRY_VERIFY_WITH_TIMEOUT(session.ready(), 20000);
    QCOMPARE(session.user().has_value(), storedSession);
    // The server took the request: it counts as there, not offline.
    QVERIFY(!rig.fx.api->offline()->isOffline());
    // The background refresh still asks for the settings and gets them.
    QTRY_COMPARE(rig.fx.server.requestCount() > 1, true);
}

// Registration, profile completion and sign-out: the token is written once, when it comes, and
// removed once; nothing else of the session writes it.
void TestSessionController::tokenWrittenOnceAndClearedOnce()
{
    SessionRig rig;
    rig.scriptServer();
    rig.fx.server.on("POST",
                     u"/auth/register"_s,
                     ScriptedReply::json(201,
                                         QJsonObject{{u"token"_s, u"4|new"_s},
                                                     {u"user"_s, user(7, u"ar"_s, false)}}));
    rig.fx.server.on("POST",
                     u"/auth/complete-profile"_s,
                     ScriptedReply::json(200, QJsonObject{{u"user"_s, user(7)}}));
    rig.fx.server.on("POST", u"/auth/logout"_s, ScriptedReply::json(200, QJsonObject()));
    auto counting = std::make_unique<CountingSecretStore>();
    CountingSecretStore *secrets = counting.get();
    SessionController session(rig.fx.api.get(),
                              &rig.repository,
                              std::make_unique<Preferences>(rig.fx.preferencesFile()),
                              std::move(counting));
    QCoro::waitFor(session.bootstrap());
    // Start-up reads the store once.
    QCOMPARE(secrets->reads, 1);

    QCoro::waitFor(session.registerAccount(QJsonObject{{u"name"_s, u"Samir"_s}}));
    QCoro::waitFor(session.completeProfile(QJsonObject{{u"name"_s, u"Samir"_s}}));
    QCOMPARE(rig.fx.api->token(), std::optional<QString>(u"4|new"_s));
    // Registration wrote the token once, and profile completion wrote nothing more.
    QCOMPARE(secrets->writes, 1);
    QCOMPARE(secrets->removals, 0);

    QCoro::waitFor(session.logout());
    QVERIFY(!rig.fx.api->token());
    QCOMPARE(secrets->writes, 1);
    // Sign-out removes the token once, and reads nothing from the store.
    QCOMPARE(secrets->removals, 1);
    QCOMPARE(secrets->reads, 1);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSessionController)
#include "tst_session_controller.moc"
