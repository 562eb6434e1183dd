/*
 * Tests ApiClient against a loopback server whose replies are scripted per verb and path, either
 * for every call (on) or for one call (once). They cover how replies are unwrapped and failures
 * turned into messages, which headers and query go out, and when reads fall back to the read
 * cache. They also cover when the offline flag turns on or stays off, which writes are refused or
 * announce a data change, and the rules for server addresses, redirects and requests cut short.
 * Each test builds its own Rig, so no state passes from one test to the next.
 */
#include "core/api/api_client.h"
#include "core/api/api_exception.h"

#include "loopback_client.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One client against one scripted server, with its cache in a temporary folder and a scripted
// connectivity source that answers "reachable".
struct Rig : LoopbackClient
{
    // Ends the test early if the server is not listening or the temporary folder could not be
    // made; every data-change callback the client fires is counted in bumps.
    Rig()
    {
        QVERIFY(listening);
        QVERIFY(folder.isValid());
        api->setOnDataChanged([this] { ++bumps; });
    }

    // Runs one read to completion and returns its value or its error.
    CallOutcome get(const QString &path, GetOptions options = {})
    {
        return awaitCall(api->get(path, std::move(options)));
    }

    // A second name for the temporary folder, for tests that put files in it.
    QTemporaryDir &folder = dir;
    // Counts data-change callbacks; writes that fail or touch no data leave it at zero.
    int bumps = 0;
};

// Wraps the text in brackets, because fromJson takes only an array or an object; this way a bare
// value also parses, so "17" becomes [17] and 17 is returned.
QJsonValue parse(const char *json)
{
    return QJsonDocument::fromJson("[" + QByteArray(json) + "]").array().first();
}

const QJsonArray patients{QJsonObject{{u"id"_s, 1}, {u"name"_s, u"Lina"_s}}};

} // namespace

class TestApiClient final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replyEnvelope_data();
    void replyEnvelope();
    void failureReading_data();
    void failureReading();
    void sessionHeaders_data();
    void sessionHeaders();
    void queryGoesOutInOrderWithPlusIntact();
    void serverErrorIsNotServedFromCache();
    void unauthorisedReadsNeverComeFromCache_data();
    void unauthorisedReadsNeverComeFromCache();
    void receiveTimeOutFallsBackToCache_data();
    void receiveTimeOutFallsBackToCache();
    void unreachableServerWithoutCacheIsOffline();
    void queuedReadsWaitForTheirConnection();
    void downServerKeepsTheFlagWhileTheNameResolves();
    void unusableCacheFolderLosesOnlyTheCopy();
    void clientRefusalsAreNotOffline_data();
    void clientRefusalsAreNotOffline();
    void interfaceLanguageGoesWithEveryRequest();
    void offlineReadsServeTheCacheWithoutSending();
    void lookupsShareOneEntryAcrossClinics();
    void offlineWritesAreRefusedButSignOutIsSent();
    void writeThatCannotReachTheServerIsRefusedAsOffline();
    void dataChangeRule_data();
    void dataChangeRule();
    void writeBodies();
    void uploadSendsOneImageField();
    void unreadableUploadLeavesTheFlagAlone();
    void baseAddressRules_data();
    void baseAddressRules();
    void retiredServerAddressIsDropped();
    void redirectsStayOnTheSameOrigin();
    void requestsInFlightEndWhenTheClientGoes_data();
    void requestsInFlightEndWhenTheClientGoes();
};

// An object with a data key yields that key's value, even null, and other keys such as meta are
// dropped. Any other body comes back whole, and an empty body reads as null.
void TestApiClient::replyEnvelope_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QJsonValue>("expected");

    QTest::newRow("data holds a list") << QByteArray(R"({"data":[1,2]})") << parse("[1,2]");
    QTest::newRow("data holds null")
        << QByteArray(R"({"data":null})") << QJsonValue(QJsonValue::Null);
    QTest::newRow("data holds an object")
        << QByteArray(R"({"data":{"id":3},"meta":1})") << parse(R"({"id":3})");
    QTest::newRow("bare list") << QByteArray("[1,2,3]") << parse("[1,2,3]");
    QTest::newRow("object without data")
        << QByteArray(R"({"id":4,"name":"x"})") << parse(R"({"id":4,"name":"x"})");
    QTest::newRow("bare number") << QByteArray("17") << QJsonValue(17);
    QTest::newRow("empty body") << QByteArray() << QJsonValue(QJsonValue::Null);
}

void TestApiClient::replyEnvelope()
{
    QFETCH(QByteArray, body);
    QFETCH(QJsonValue, expected);
    Rig rig;
    rig.server.on("GET", u"/thing"_s, ScriptedReply::raw(200, body, "application/json"));

    const CallOutcome outcome = rig.get(u"/thing"_s);
    // what() is passed so that a failure shows the client's own error text.
    QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
    QCOMPARE(*outcome.value, expected);
}

void TestApiClient::failureReading_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code"); // "-" for none

    // "name" sorts before "phone"; the first error is the one the server wrote first.
    QTest::newRow("422, first value of errors is a list")
        << ScriptedReply::raw(422,
                              R"({"errors":{"phone":["bad phone","too short"],"name":["x"]}})",
                              "application/json")
        << u"bad phone"_s << 422 << u"-"_s;
    // A single text under errors is taken as it is.
    QTest::newRow("422, errors value is a text")
        << ScriptedReply::json(422, QJsonObject{{u"errors"_s, QJsonObject{{u"date"_s, u"taken"_s}}}})
        << u"taken"_s << 422 << u"-"_s;
    // When errors holds nothing, message is used instead.
    QTest::newRow("422, empty errors and a message")
        << ScriptedReply::json(422,
                               QJsonObject{{u"errors"_s, QJsonObject{}},
                                           {u"message"_s, u"Invalid input"_s}})
        << u"Invalid input"_s << 422 << u"-"_s;
    QTest::newRow("message and the server's code")
        << ScriptedReply::json(409,
                               QJsonObject{{u"message"_s, u"Busy slot"_s},
                                           {u"code"_s, u"slot_taken"_s}})
        << u"Busy slot"_s << 409 << u"slot_taken"_s;
    // A body that is not JSON falls back to the status line, with the code http.
    QTest::newRow("500 with an HTML body")
        << ScriptedReply::html(500, "<html><body>Oops</body></html>")
        << u"HTTP 500 Internal Server Error"_s << 500 << u"http"_s;
    // A JSON object with neither errors nor message also gives the status line, but no code.
    QTest::newRow("JSON object with nothing to say")
        << ScriptedReply::json(404, QJsonObject{{u"ok"_s, false}}) << u"HTTP 404 Not Found"_s << 404
        << u"-"_s;
}

// The same reply is tried on a read and on a write. Both must give the same message, status and
// code, and neither may count as an offline error. Afterwards the flag stays off and no data
// change has been announced.
void TestApiClient::failureReading()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, message);
    QFETCH(int, status);
    QFETCH(QString, code);
    Rig rig;
    rig.server.on("GET", u"/thing"_s, reply);
    rig.server.on("POST", u"/thing"_s, reply);

    for (const bool write : {false, true}) {
        const CallOutcome outcome = write ? awaitCall(rig.api->post(u"/thing"_s))
                                          : rig.get(u"/thing"_s);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->message(), message);
        QCOMPARE(outcome.error->statusCode(), std::optional<int>(status));
        QCOMPARE(outcome.error->code().value_or(u"-"_s), code);
        QVERIFY(!outcome.error->isOffline());
    }
    QVERIFY(!rig.offline->isOffline());
    QCOMPARE(rig.bumps, 0);
}

void TestApiClient::sessionHeaders_data()
{
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<std::optional<qint64>>("clinic");

    QTest::newRow("signed out") << std::optional<QString>() << std::optional<qint64>();
    QTest::newRow("token only") << std::optional<QString>(u"t0k"_s) << std::optional<qint64>();
    QTest::newRow("clinic only") << std::optional<QString>() << std::optional<qint64>(7);
    QTest::newRow("both") << std::optional<QString>(u"t0k"_s) << std::optional<qint64>(12);
}

// Authorization and X-Clinic-Id are each sent only when set, independently of each other. Accept
// is always JSON, and isAuthenticated follows the token alone.
void TestApiClient::sessionHeaders()
{
    QFETCH(std::optional<QString>, token);
    QFETCH(std::optional<qint64>, clinic);
    Rig rig;
    rig.server.on("GET", u"/me"_s, ScriptedReply::json(200, QJsonObject{}));
    rig.api->setToken(token);
    rig.api->setClinicId(clinic);

    QVERIFY(!rig.get(u"/me"_s).error);
    const RecordedRequest request = rig.server.lastRequest();
    QCOMPARE(request.header("Accept"), "application/json");
    QCOMPARE(request.hasHeader("Authorization"), token.has_value());
    if (token)
        QCOMPARE(request.header("Authorization"), "Bearer " + token->toUtf8());
    QCOMPARE(request.hasHeader("X-Clinic-Id"), clinic.has_value());
    if (clinic)
        QCOMPARE(request.header("X-Clinic-Id"), QByteArray::number(*clinic));
    QCOMPARE(rig.api->isAuthenticated(), token.has_value());
}

void TestApiClient::queryGoesOutInOrderWithPlusIntact()
{
    Rig rig;
    rig.server.on("GET", u"/patients"_s, ScriptedReply::json(200, patients));

    const ApiQuery query{{u"search"_s, u"+963 944"_s}, {u"sort"_s, u"name"_s}, {u"a&b"_s, u"c=d"_s}};
    QVERIFY(!rig.get(u"/patients"_s, GetOptions(query)).error);
    const RecordedRequest request = rig.server.lastRequest();
    // A literal + would be read as a space by form decoding, so it must go out as %2B. The pairs
    // keep their given order, and & and = inside a key or value are escaped so the pairs still
    // split the same way.
    QCOMPARE(request.rawQuery, "search=%2B963%20944&sort=name&a%26b=c%3Dd");
    QCOMPARE(request.query, query);
}

// The first read is cached. The 500 after it comes back as an http error instead of the cached
// list, and it does not count as offline.
void TestApiClient::serverErrorIsNotServedFromCache()
{
    Rig rig;
    rig.server.once("GET", u"/patients"_s, ScriptedReply::json(200, patients));
    rig.server.on("GET", u"/patients"_s, ScriptedReply::html(500, "<h1>down</h1>"));
    QVERIFY(rig.get(u"/patients"_s).value);

    const CallOutcome outcome = rig.get(u"/patients"_s);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), std::optional<QString>(u"http"_s));
    QVERIFY(!rig.offline->isOffline());
}

void TestApiClient::unauthorisedReadsNeverComeFromCache_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("401") << 401;
    QTest::newRow("403") << 403;
}

// After a cached success, a 401 or 403 still reaches the caller with the server's message, so an
// expired session is never hidden behind old data.
void TestApiClient::unauthorisedReadsNeverComeFromCache()
{
    QFETCH(int, status);
    Rig rig;
    rig.server.once("GET", u"/patients"_s, ScriptedReply::json(200, patients));
    rig.server.on("GET",
                  u"/patients"_s,
                  ScriptedReply::json(status, QJsonObject{{u"message"_s, u"Unauthenticated."_s}}));
    QVERIFY(rig.get(u"/patients"_s).value);

    const CallOutcome outcome = rig.get(u"/patients"_s);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->statusCode(), std::optional<int>(status));
    QCOMPARE(outcome.error->message(), u"Unauthenticated."_s);
}

void TestApiClient::receiveTimeOutFallsBackToCache_data()
{
    QTest::addColumn<bool>("fresh");
    QTest::newRow("plain read turns the flag on") << false;
    QTest::newRow("fresh read leaves the flag alone") << true;
}

// A 150 ms receive timeout meets a reply held back for 3 s. Finishing in under 2.5 s shows the
// timeout ended the wait, and the cached list is served instead. A plain read turns the offline
// flag on, while a read asking for fresh data leaves it off.
void TestApiClient::receiveTimeOutFallsBackToCache()
{
    QFETCH(bool, fresh);
    Rig rig;
    rig.connectivity->resolvable = false;
    rig.api->setTimeouts({.connect = 2000ms, .receive = 150ms});
    rig.server.once("GET", u"/patients"_s, ScriptedReply::json(200, patients));
    rig.server.on("GET", u"/patients"_s, ScriptedReply::json(200, QJsonArray{}).after(3s));
    QVERIFY(rig.get(u"/patients"_s).value);

    QElapsedTimer clock;
    clock.start();
    const CallOutcome outcome = rig.get(u"/patients"_s, GetOptions({}, fresh));
    QVERIFY(clock.elapsed() < 2500);
    QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
    QCOMPARE(*outcome.value, QJsonValue(patients));
    QCOMPARE(rig.offline->isOffline(), !fresh);

    // Nothing cached for this one: the connection failure itself reaches the caller.
    rig.server.on("GET", u"/appointments"_s, ScriptedReply::silence());
    const CallOutcome uncached = rig.get(u"/appointments"_s, GetOptions({}, true));
    QVERIFY(uncached.error);
    QCOMPARE(uncached.error->message(), ApiText::cannotConnect.toString());
    QCOMPARE(uncached.error->code(), std::optional<QString>(u"offline"_s));
    QVERIFY(!uncached.error->statusCode());
    QVERIFY(uncached.error->isOffline());
}

// A server is opened and closed to get a port nothing listens on, so the read cannot connect. With
// nothing cached the error reaches the caller, the flag turns on with exactly one change signal,
// and probing starts.
void TestApiClient::unreachableServerWithoutCacheIsOffline()
{
    Rig rig;
    rig.connectivity->resolvable = false;
    quint16 closedPort = 0;
    {
        LoopbackHttpServer gone;
        QVERIFY(gone.listen());
        closedPort = gone.port();
    }
    MemoryApiBaseStore store(u"http://127.0.0.1:"_s + QString::number(closedPort) + u"/api"_s);
    rig.api->loadBaseUrl(store);
    QSignalSpy changes(rig.offline, &OfflineController::offlineChanged);

    const CallOutcome outcome = rig.get(u"/patients"_s);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->message(), ApiText::cannotConnect.toString());
    QVERIFY(outcome.error->isOffline());
    QVERIFY(rig.offline->isOffline());
    QCOMPARE(changes.size(), 1);
    QVERIFY(rig.offline->isProbing());
}

void TestApiClient::queuedReadsWaitForTheirConnection()
{
    // More slow reads at once than the network layer opens connections to one host (six over
    // HTTP/1.1): the ones that wait in its queue must not count the wait as connecting.
    Rig rig;
    // Six reads run at once, so reads seven to nine can only start after the first six finish at
    // about 600 ms, well past the 300 ms connect limit. All nine must still succeed.
    rig.api->setTimeouts({.connect = 300ms, .receive = 5000ms});
    rig.server.on("GET", u"/patients"_s, ScriptedReply::json(200, patients).after(600ms));
    constexpr int reads = 9;
    std::vector<CallOutcome> outcomes(reads);
    std::vector<QCoro::Task<void>> calls;
    for (int i = 0; i < reads; ++i)
        calls.push_back(NetTest::capture(rig.api->get(u"/patients"_s), &outcomes[size_t(i)]));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(outcomes.cbegin(),
                                         outcomes.cend(),
                                         [](const CallOutcome &o) { return o.value || o.error; }),
                             10000);
    for (const CallOutcome &outcome : outcomes)
        QVERIFY2(outcome.value, outcome.error ? outcome.error->what() : "");
    QVERIFY(!rig.offline->isOffline());
}

// initOffline finishes without error while turning the flag on. After markOnline, a failed read
// sets the flag again, and about eight probes at 50 ms during the 400 ms wait must not clear it.
void TestApiClient::downServerKeepsTheFlagWhileTheNameResolves()
{
    Rig rig;
    quint16 closedPort = 0;
    {
        LoopbackHttpServer gone;
        QVERIFY(gone.listen());
        closedPort = gone.port();
    }
    const QString down = u"http://127.0.0.1:"_s + QString::number(closedPort) + u"/api"_s;
    MemoryApiBaseStore store(down);
    rig.api->loadBaseUrl(store);
    rig.offline->setTimings({.probeInterval = 50ms});

    // A start with the server down shows the banner, though the name lookup succeeds.
    QVERIFY(!awaitVoid(rig.api->initOffline()));
    QVERIFY(rig.offline->isOffline());

    rig.offline->markOnline();
    QVERIFY(rig.get(u"/patients"_s).error);
    QVERIFY(rig.offline->isOffline());
    QTest::qWait(400);
    QVERIFY2(rig.offline->isOffline(), "the probe cleared the flag while the server is down");

    // The server answers again (any reply counts): the next probe clears it.
    MemoryApiBaseStore back(rig.server.baseUrl());
    rig.api->loadBaseUrl(back);
    QTRY_VERIFY(!rig.offline->isOffline());
    // The last request the live server received is under /lookups/.
    QVERIFY(rig.server.lastRequest().path.startsWith(u"/lookups/"_s));
}

// The cache cannot be opened, so a warning is logged, yet initOffline still succeeds. Reads then
// go to the server and return normally, and the flag stays off.
void TestApiClient::unusableCacheFolderLosesOnlyTheCopy()
{
    Rig rig;
    // A documents "folder" that is a file: the cache folder can never be made.
    QFile blocker(rig.folder.filePath(u"documents"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto *offline = new OfflineController(std::make_unique<FakeConnectivity>(), u"localhost"_s);
    ApiClient api(std::make_unique<ApiCache>(blocker.fileName()), offline);
    MemoryApiBaseStore store(rig.server.baseUrl());
    api.loadBaseUrl(store);
    rig.server.on("GET", u"/patients"_s, ScriptedReply::json(200, patients));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"read cache unavailable"_s));
    QVERIFY(!awaitVoid(api.initOffline()));
    const CallOutcome outcome = awaitCall(api.get(u"/patients"_s));
    QVERIFY2(outcome.value, outcome.error ? outcome.error->what() : "");
    QCOMPARE(*outcome.value, QJsonValue(patients));
    QVERIFY(!offline->isOffline());
}

void TestApiClient::clientRefusalsAreNotOffline_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("message");
    QTest::newRow("unsafe server address")
        << u"http://practice.example/api"_s << false << ApiText::unsafeServerAddress.toString();
    QTest::newRow("unreadable file") << QString() << true << ApiText::unreadableFile.toString();
}

// An empty baseUrl keeps the Rig's own address. A plain-http address to another host, or an upload
// of a missing file, is refused before anything is sent: the error is a client refusal rather than
// offline, and the server receives no request.
void TestApiClient::clientRefusalsAreNotOffline()
{
    QFETCH(QString, baseUrl);
    QFETCH(bool, upload);
    QFETCH(QString, message);
    Rig rig;
    if (!baseUrl.isEmpty()) {
        MemoryApiBaseStore store(baseUrl);
        rig.api->loadBaseUrl(store);
    }
    std::optional<ApiException> error;
    if (upload) {
        error = awaitCall(
                    rig.api->upload(u"/treatments/4/images"_s, rig.folder.filePath(u"gone.png"_s)))
                    .error;
    } else {
        error = awaitCall(rig.api->get(u"/patients"_s)).error;
    }
    QVERIFY(error);
    QCOMPARE(error->message(), message);
    QVERIFY(error->isClientRefusal());
    QVERIFY(!error->isOffline());
    QVERIFY(!rig.offline->isOffline());
    QCOMPARE(rig.server.requestCount(), 0);
}

// The language header starts as ar and follows setLanguage from the next request on.
void TestApiClient::interfaceLanguageGoesWithEveryRequest()
{
    Rig rig;
    rig.server.on("GET", u"/patients"_s, ScriptedReply::json(200, patients));
    QVERIFY(rig.get(u"/patients"_s).value);
    QCOMPARE(rig.server.lastRequest().header("Accept-Language"), "ar");
    rig.api->setLanguage(u"en"_s);
    QVERIFY(rig.get(u"/patients"_s).value);
    QCOMPARE(rig.server.lastRequest().header("Accept-Language"), "en");
}

// The cache is keyed on the query as well as the path: sort=name was stored and sort=age was not.
// While offline, a cached read is served without sending, and a read with nothing cached fails
// with noSavedData and the offline code.
void TestApiClient::offlineReadsServeTheCacheWithoutSending()
{
    Rig rig;
    rig.connectivity->resolvable = false;
    rig.api->setClinicId(7);
    rig.server.on("GET",
                  u"/patients"_s,
                  ScriptedReply::json(200, QJsonObject{{u"data"_s, patients}}));
    QVERIFY(rig.get(u"/patients"_s, GetOptions({{u"sort"_s, u"name"_s}})).value);
    rig.offline->markOffline();
    rig.server.clearLog();

    const CallOutcome cached = rig.get(u"/patients"_s, GetOptions({{u"sort"_s, u"name"_s}}));
    QVERIFY(cached.value);
    // What the cache holds is the list unwrapped from the data envelope.
    QCOMPARE(*cached.value, QJsonValue(patients));

    const CallOutcome missing = rig.get(u"/patients"_s, GetOptions({{u"sort"_s, u"age"_s}}));
    QVERIFY(missing.error);
    QCOMPARE(missing.error->message(), ApiText::noSavedData.toString());
    QCOMPARE(missing.error->code(), std::optional<QString>(u"offline"_s));
    QCOMPARE(rig.server.requestCount(), 0);

    // A fresh read still asks the server, and its success brings the program back online.
    const CallOutcome fresh = rig.get(u"/patients"_s, GetOptions({{u"sort"_s, u"age"_s}}, true));
    QVERIFY(fresh.value);
    QCOMPARE(rig.server.requestCount(), 1);
    QVERIFY(!rig.offline->isOffline());
}

// Lookups have one cache entry for every clinic, so settings read under clinic 3 are served under
// clinic 9. Patients read under clinic 3 are not served there.
void TestApiClient::lookupsShareOneEntryAcrossClinics()
{
    Rig rig;
    rig.connectivity->resolvable = false;
    rig.server.on("GET",
                  u"/lookups/settings"_s,
                  ScriptedReply::json(200, QJsonObject{{u"app_version"_s, u"1.0.0"_s}}));
    rig.server.on("GET", u"/patients"_s, ScriptedReply::json(200, patients));
    rig.api->setClinicId(3);
    QVERIFY(rig.get(u"/lookups/settings"_s).value);
    QVERIFY(rig.get(u"/patients"_s).value);

    rig.offline->markOffline();
    rig.api->setClinicId(9);
    QVERIFY(rig.get(u"/lookups/settings"_s).value);
    const CallOutcome patientsOfClinic9 = rig.get(u"/patients"_s);
    QVERIFY(patientsOfClinic9.error);
    QCOMPARE(patientsOfClinic9.error->message(), ApiText::noSavedData.toString());
}

// While offline, post, put, delete and upload are refused with offlineWrite before anything is
// sent. The upload is refused with that message although its file does not exist, so the offline
// check comes before reading the file. Sign-out is still sent, and its success clears the flag.
void TestApiClient::offlineWritesAreRefusedButSignOutIsSent()
{
    Rig rig;
    rig.connectivity->resolvable = false;
    rig.server.on("POST", u"/auth/logout"_s, ScriptedReply::json(200, QJsonObject{}));
    rig.offline->markOffline();

    for (const auto &call :
         {std::function([&] { return rig.api->post(u"/patients"_s, QJsonObject{}); }),
          std::function([&] { return rig.api->put(u"/patients/4"_s, QJsonObject{}); }),
          std::function([&] { return rig.api->deleteResource(u"/patients/4"_s); }),
          std::function(
              [&] { return rig.api->upload(u"/treatments/4/images"_s, u"/nonexistent.png"_s); })}) {
        const CallOutcome outcome = awaitCall(call());
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->message(), ApiText::offlineWrite.toString());
        QCOMPARE(outcome.error->code(), std::optional<QString>(u"offline"_s));
    }
    QCOMPARE(rig.server.requestCount(), 0);

    const CallOutcome signOut = awaitCall(rig.api->post(u"/auth/logout"_s));
    QVERIFY(signOut.value);
    QCOMPARE(rig.server.requestCount(), 1);
    QVERIFY(!rig.offline->isOffline());
    QCOMPARE(rig.bumps, 0);
}

// A write whose connection is hung up is reported as offlineWrite and turns the flag on. No data
// change is announced for it.
void TestApiClient::writeThatCannotReachTheServerIsRefusedAsOffline()
{
    Rig rig;
    rig.connectivity->resolvable = false;
    rig.server.on("POST", u"/appointments"_s, ScriptedReply::hangUp());
    rig.server.on("POST", u"/auth/logout"_s, ScriptedReply::hangUp());

    const CallOutcome write = awaitCall(rig.api->post(u"/appointments"_s, QJsonObject{}));
    QVERIFY(write.error);
    QCOMPARE(write.error->message(), ApiText::offlineWrite.toString());
    QCOMPARE(write.error->code(), std::optional<QString>(u"offline"_s));
    QVERIFY(rig.offline->isOffline());

    // A sign-out keeps its own failure.
    const CallOutcome signOut = awaitCall(rig.api->post(u"/auth/logout"_s));
    QVERIFY(signOut.error);
    QCOMPARE(signOut.error->message(), ApiText::cannotConnect.toString());
    QCOMPARE(rig.bumps, 0);
}

// Only successful writes to data paths count as one change. Auth, notifications, medication
// checks, health problem types, ad clicks, and any write answered 422 count none.
void TestApiClient::dataChangeRule_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("bumps");

    QTest::newRow("treatment added")
        << QByteArray("POST") << u"/patients/5/treatments"_s << 201 << 1;
    QTest::newRow("appointment changed") << QByteArray("PUT") << u"/appointments/8"_s << 200 << 1;
    QTest::newRow("lab bill deleted") << QByteArray("DELETE") << u"/lab-bills/2"_s << 200 << 1;
    QTest::newRow("sign-in") << QByteArray("POST") << u"/auth/login"_s << 200 << 0;
    QTest::newRow("profile") << QByteArray("PUT") << u"/auth/profile"_s << 200 << 0;
    QTest::newRow("notifications read")
        << QByteArray("POST") << u"/notifications/read-all"_s << 200 << 0;
    QTest::newRow("medication check")
        << QByteArray("POST") << u"/patients/5/check-medication"_s << 200 << 0;
    QTest::newRow("health problem type")
        << QByteArray("POST") << u"/health-problem-types"_s << 201 << 0;
    QTest::newRow("ad click") << QByteArray("POST") << u"/ads/3/click"_s << 200 << 0;
    QTest::newRow("rejected write") << QByteArray("POST") << u"/patients"_s << 422 << 0;
}

void TestApiClient::dataChangeRule()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(int, bumps);
    Rig rig;
    int bumpsBeforeReply = -1;
    // bumpsBeforeReply is read inside the server's handler, so a value of 0 there shows the change
    // is announced only after the reply arrives.
    rig.server.setFallback([&](const RecordedRequest &) {
        bumpsBeforeReply = rig.bumps;
        return ScriptedReply::json(status, QJsonObject{{u"data"_s, QJsonObject{{u"id"_s, 1}}}});
    });

    const QJsonObject body{{u"x"_s, 1}};
    const CallOutcome outcome = awaitCall(verb == "POST"  ? rig.api->post(path, body)
                                          : verb == "PUT" ? rig.api->put(path, body)
                                                          : rig.api->deleteResource(path));
    // Only statuses of 300 and above are errors.
    QCOMPARE(outcome.error.has_value(), status >= 300);
    QCOMPARE(bumpsBeforeReply, 0);
    QCOMPARE(rig.bumps, bumps);
    QCOMPARE(rig.server.lastRequest().method, verb);
}

// A post without a body sends nothing, a put sends its object as JSON with that content type, and
// a delete sends no body.
void TestApiClient::writeBodies()
{
    Rig rig;
    rig.server.setFallback([](const RecordedRequest &) { return ScriptedReply::json(200, {}); });

    QVERIFY(awaitCall(rig.api->post(u"/notifications/read-all"_s)).value);
    QVERIFY(rig.server.lastRequest().body.isEmpty());

    QVERIFY(
        awaitCall(rig.api->put(u"/patients/2"_s, QJsonObject{{u"phone"_s, u"+963944"_s}})).value);
    QCOMPARE(rig.server.lastRequest().header("Content-Type"), "application/json");
    QCOMPARE(QJsonDocument::fromJson(rig.server.lastRequest().body).object(),
             (QJsonObject{{u"phone"_s, u"+963944"_s}}));

    QVERIFY(awaitCall(rig.api->deleteResource(u"/patients/2"_s)).value);
    QCOMPARE(rig.server.lastRequest().method, "DELETE");
    QVERIFY(rig.server.lastRequest().body.isEmpty());
}

// The upload is a single multipart part named image, carrying the file's name with its space and
// the file's bytes. The reply's data envelope is unwrapped, and the upload counts as one data
// change.
void TestApiClient::uploadSendsOneImageField()
{
    Rig rig;
    rig.server.on("POST",
                  u"/treatments/4/images"_s,
                  ScriptedReply::json(201, QJsonObject{{u"data"_s, QJsonObject{{u"id"_s, 9}}}}));
    const QString path = rig.folder.filePath(u"molar x-ray.png"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG-bytes");
    file.close();

    const CallOutcome outcome = awaitCall(rig.api->upload(u"/treatments/4/images"_s, path));
    QVERIFY2(outcome.value, outcome.error ? outcome.error->what() : "");
    QCOMPARE(*outcome.value, QJsonValue(QJsonObject{{u"id"_s, 9}}));
    const RecordedRequest request = rig.server.lastRequest();
    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
    QVERIFY(request.body.contains(R"(form-data; name="image"; filename="molar x-ray.png")"));
    QVERIFY(request.body.contains("\x89PNG-bytes"));
    QCOMPARE(request.body.count("Content-Disposition"), 1);
    QCOMPARE(rig.bumps, 1);
}

// A file that cannot be read stops the upload before sending and leaves the flag off.
void TestApiClient::unreadableUploadLeavesTheFlagAlone()
{
    Rig rig;
    const CallOutcome outcome = awaitCall(
        rig.api->upload(u"/treatments/4/images"_s, rig.folder.filePath(u"gone.png"_s)));
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->message(), ApiText::unreadableFile.toString());
    QVERIFY(!rig.offline->isOffline());
    QCOMPARE(rig.server.requestCount(), 0);
}

void TestApiClient::baseAddressRules_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("sent");

    QTest::newRow("plain http to another host") << u"http://192.168.1.20:%1/api"_s << false;
    QTest::newRow("plain http by name") << u"http://clinic.example:%1/api"_s << false;
    QTest::newRow("no scheme") << u"127.0.0.1:%1/api"_s << false;
    QTest::newRow("loopback address") << u"http://127.0.0.1:%1/api"_s << true;
    QTest::newRow("localhost") << u"http://localhost:%1/api"_s << true;
}

void TestApiClient::baseAddressRules()
{
    QFETCH(QString, base);
    QFETCH(bool, sent);
    Rig rig;
    rig.server.on("GET", u"/patients"_s, ScriptedReply::json(200, patients));
    rig.server.on("POST", u"/patients"_s, ScriptedReply::json(200, patients));
    rig.api->setToken(u"secret"_s);
    MemoryApiBaseStore store(base.arg(rig.server.port()));
    rig.api->loadBaseUrl(store);
    // The address is kept exactly as given, even when requests to it will be refused.
    QCOMPARE(rig.api->baseUrl(), base.arg(rig.server.port()));

    const CallOutcome read = rig.get(u"/patients"_s);
    const CallOutcome write = awaitCall(rig.api->post(u"/patients"_s, QJsonObject{}));
    QCOMPARE(read.value.has_value(), sent);
    QCOMPARE(write.value.has_value(), sent);
    // A refused address receives no request, so the token set above never leaves the client.
    if (!sent) {
        QCOMPARE(read.error->message(), ApiText::unsafeServerAddress.toString());
        QCOMPARE(write.error->message(), ApiText::unsafeServerAddress.toString());
        QCOMPARE(rig.server.requestCount(), 0);
        QVERIFY(!rig.offline->isOffline());
    }
}

// A stored address on the retired host is removed from the store once, and the default base takes
// its place. An empty store removes nothing and also ends on the default.
void TestApiClient::retiredServerAddressIsDropped()
{
    Rig rig;
    MemoryApiBaseStore retired(u"https://"_s + QString::fromUtf8(QUILLARA_RETIRED_API_HOST)
                               + u"/api"_s);
    rig.api->loadBaseUrl(retired);
    QCOMPARE(retired.removals, 1);
    QCOMPARE(rig.api->baseUrl(), QString::fromUtf8(QUILLARA_DEFAULT_API_BASE));

    MemoryApiBaseStore none;
    rig.api->loadBaseUrl(none);
    QCOMPARE(none.removals, 0);
    QCOMPARE(rig.api->baseUrl(), QString::fromUtf8(QUILLARA_DEFAULT_API_BASE));
}

// A redirect on the same origin is followed and keeps the Authorization header. One to another
// origin ends in an error, and that other server receives nothing.
void TestApiClient::redirectsStayOnTheSameOrigin()
{
    Rig rig;
    LoopbackHttpServer elsewhere;
    QVERIFY(elsewhere.listen());
    elsewhere.setFallback([](const RecordedRequest &) { return ScriptedReply::json(200, {}); });
    rig.api->setToken(u"secret"_s);
    rig.api->setClinicId(4);
    rig.server.on("GET", u"/moved"_s, ScriptedReply::redirect(302, "/api/here"));
    rig.server.on("GET", u"/here"_s, ScriptedReply::json(200, QJsonObject{{u"data"_s, 5}}));
    rig.server.on("GET",
                  u"/away"_s,
                  ScriptedReply::redirect(302, (elsewhere.baseUrl() + u"/steal"_s).toUtf8()));

    const CallOutcome moved = rig.get(u"/moved"_s);
    QVERIFY2(moved.value, moved.error ? moved.error->what() : "");
    QCOMPARE(*moved.value, QJsonValue(5));
    QCOMPARE(rig.server.lastRequest().path, u"/here"_s);
    QCOMPARE(rig.server.lastRequest().header("Authorization"), "Bearer secret");

    const CallOutcome away = rig.get(u"/away"_s);
    QVERIFY(away.error);
    // Gives any stray request time to arrive before counting.
    QTest::qWait(100);
    QCOMPARE(elsewhere.requestCount(), 0);
}

void TestApiClient::requestsInFlightEndWhenTheClientGoes_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("read") << false;
    QTest::newRow("write") << true;
}

// The network layer deletes the replies it still holds when it goes, without finishing them; a
// request waiting on one would stay suspended for good, and so would everything awaiting it.
void TestApiClient::requestsInFlightEndWhenTheClientGoes()
{
    QFETCH(bool, write);
    Rig rig;
    rig.server.on("GET", u"/patients"_s, ScriptedReply::silence());
    rig.server.on("POST", u"/patients"_s, ScriptedReply::silence());

    CallOutcome outcome;
    bool ended = false;
    // Sets done only once the captured task has finished, so ended tells whether the request ever
    // resumed.
    auto call = [](QCoro::Task<QJsonValue> task, CallOutcome *into, bool *done) -> QCoro::Task<> {
        co_await NetTest::capture(std::move(task), into);
        *done = true;
    };
    QCoro::Task<> waiting = call(write ? rig.api->post(u"/patients"_s, QJsonObject{})
                                       : rig.api->get(u"/patients"_s),
                                 &outcome,
                                 &ended);
    // Waits until the server holds the request, so it is truly in flight when the client is
    // destroyed.
    QTRY_COMPARE(rig.server.requests().size(), 1);
    QVERIFY(!ended);
    QSignalSpy offlineChanges(rig.offline, &OfflineController::offlineChanged);

    // Destroying the client must end the waiting task at once, with the cancelled code.
    rig.api.reset();
    QVERIFY(ended);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code(), std::optional<QString>(ApiText::cancelledCode.toString()));
    // Nothing went wrong with the network: the program does not turn offline on its way out.
    QVERIFY(!outcome.error->isOffline());
    QCOMPARE(offlineChanges.size(), 0);
}

QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
