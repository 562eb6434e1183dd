/*
 * Tests AuthRepositoryImpl against the fixture's scripted local server. Each test prepares the
 * client, scripts a reply for one method and path, builds a repository on the fixture's client,
 * and drives a coroutine to its end with QCoro::waitFor. It then checks the recorded request or
 * the outcome. The cases cover which body keys are sent, which reply shapes are read, and that a
 * sign-in token stays with the repository until takeToken rather than going onto the client. They
 * also cover failures that must leave no token, or keep the one already held.
 */
#include "data/repositories/auth_repository_impl.h"

#include "core/models/model_format_error.h"
#include "session_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The user used in the scripted replies; signInReplyShapes checks its id 5 and language "en", and
// completeProfileReplyShapes compares against AppUser::fromJson of it.
const QJsonObject doctor{{u"id"_s, 5}, {u"name"_s, u"Dr. Rana"_s}, {u"language"_s, u"en"_s}};

// A body that is not a JSON object parses to a null document, whose object() is empty, so such a
// request compares unequal to any expected keys.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

class TestAuthRepository final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signInBodyKeys_data();
    void signInBodyKeys();
    void signInReplyShapes_data();
    void signInReplyShapes();
    void replyWithoutUserSignsNobodyIn_data();
    void replyWithoutUserSignsNobodyIn();
    void completeProfileReplyShapes_data();
    void completeProfileReplyShapes();
    void passwordResetSendsOnlyWhatIsGiven();
    void signOutIsSentEvenWhenServerIsUnreachable();
    void failedDeletionKeepsToken();
};

void TestAuthRepository::signInBodyKeys_data()
{
    QTest::addColumn<std::optional<QString>>("email");
    QTest::addColumn<std::optional<QString>>("phone");
    QTest::addColumn<QJsonObject>("expected");

    // The spaces are part of the password, and every row expects it in the body exactly as given,
    // untrimmed.
    const QString password = u" secret "_s;
    QTest::newRow("e-mail") << std::optional<QString>(u"a@b.co"_s) << std::optional<QString>()
                            << QJsonObject{{u"password"_s, password}, {u"email"_s, u"a@b.co"_s}};
    QTest::newRow("phone") << std::optional<QString>() << std::optional<QString>(u"+963911111111"_s)
                           << QJsonObject{{u"password"_s, password},
                                          {u"phone"_s, u"+963911111111"_s}};
    // Present but empty strings must be left out just like absent ones, so only the password key
    // remains.
    QTest::newRow("both empty") << std::optional<QString>(QString())
                                << std::optional<QString>(QString())
                                << QJsonObject{{u"password"_s, password}};
}

void TestAuthRepository::signInBodyKeys()
{
    QFETCH(std::optional<QString>, email);
    QFETCH(std::optional<QString>, phone);
    QFETCH(QJsonObject, expected);

    ClientFixture fx;
    fx.prepareClient();
    fx.server.on("POST",
                 u"/auth/login"_s,
                 ScriptedReply::json(200, QJsonObject{{u"token"_s, u"t1"_s}, {u"user"_s, doctor}}));
    AuthRepositoryImpl repository(fx.api.get());

    // The returned user is ignored here; only the request body is compared.
    QCoro::waitFor(repository.login(email, u" secret "_s, phone));
    QCOMPARE(bodyOf(fx.server.lastRequest()), expected);
}

void TestAuthRepository::signInReplyShapes_data()
{
    QTest::addColumn<QJsonObject>("reply");
    // The same reply, bare or nested under "data", must give the same user and token.
    const QJsonObject bare{{u"token"_s, u"42|abc"_s}, {u"user"_s, doctor}};
    QTest::newRow("bare") << bare;
    QTest::newRow("in data") << QJsonObject{{u"data"_s, bare}};
}

void TestAuthRepository::signInReplyShapes()
{
    QFETCH(QJsonObject, reply);
    ClientFixture fx;
    fx.prepareClient();
    fx.server.on("POST", u"/auth/login"_s, ScriptedReply::json(200, reply));
    AuthRepositoryImpl repository(fx.api.get());

    const AppUser user = QCoro::waitFor(repository.login(u"a@b.co"_s, u"pw"_s, std::nullopt));
    QCOMPARE(user.id, 5);
    QCOMPARE(user.language, u"en"_s);
    // Handed over once, to the session's keeper of the token; the client gets it from there.
    QCOMPARE(repository.takeToken(), std::optional<QString>(u"42|abc"_s));
    // A second take finds nothing, so the token can be taken only once.
    QVERIFY(!repository.takeToken());
    QVERIFY(!fx.api->token());
}

void TestAuthRepository::replyWithoutUserSignsNobodyIn_data()
{
    QTest::addColumn<QJsonObject>("reply");
    // Each row lacks a usable user or token: no user, a user that is a number, an id given as
    // text, or a numeric token.
    QTest::newRow("no user") << QJsonObject{{u"token"_s, u"t"_s}};
    QTest::newRow("user not an object") << QJsonObject{{u"token"_s, u"t"_s}, {u"user"_s, 5}};
    QTest::newRow("user unreadable")
        << QJsonObject{{u"token"_s, u"t"_s}, {u"user"_s, QJsonObject{{u"id"_s, u"5"_s}}}};
    QTest::newRow("token not text") << QJsonObject{{u"token"_s, 7}, {u"user"_s, doctor}};
}

void TestAuthRepository::replyWithoutUserSignsNobodyIn()
{
    QFETCH(QJsonObject, reply);
    ClientFixture fx;
    fx.prepareClient();
    fx.server.on("POST", u"/auth/register"_s, ScriptedReply::json(201, reply));
    AuthRepositoryImpl repository(fx.api.get());

    // The scripted 201 still fails as a format error, and neither the repository nor the client
    // keeps the token from the reply.
    QVERIFY(failsWith<ModelFormatError>(repository.registerAccount(QJsonObject())));
    QVERIFY(!repository.takeToken());
    QVERIFY(!fx.api->token());
}

void TestAuthRepository::completeProfileReplyShapes_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::newRow("user itself") << doctor;
    QTest::newRow("under user") << QJsonObject{{u"user"_s, doctor}};
    QTest::newRow("under data and user")
        << QJsonObject{{u"data"_s, QJsonObject{{u"user"_s, doctor}}}};
}

void TestAuthRepository::completeProfileReplyShapes()
{
    QFETCH(QJsonObject, reply);
    ClientFixture fx;
    fx.prepareClient();
    // A token set beforehand must survive completing the profile, and the repository must not pick
    // up a new one.
    fx.api->setToken(u"kept"_s);
    fx.server.on("POST", u"/auth/complete-profile"_s, ScriptedReply::json(200, reply));
    AuthRepositoryImpl repository(fx.api.get());

    const AppUser user = QCoro::waitFor(repository.completeProfile(QJsonObject{}));
    QCOMPARE(user, AppUser::fromJson(doctor));
    QCOMPARE(fx.api->token(), std::optional<QString>(u"kept"_s));
    QVERIFY(!repository.takeToken());
}

void TestAuthRepository::passwordResetSendsOnlyWhatIsGiven()
{
    ClientFixture fx;
    fx.prepareClient();
    fx.server.on("POST", u"/auth/forgot-password"_s, ScriptedReply::json(200, QJsonObject{}));
    AuthRepositoryImpl repository(fx.api.get());

    // An empty e-mail is left out, so the body holds only the phone.
    QCoro::waitFor(repository.forgotPassword(QString(), u"+963911111111"_s));
    QCOMPARE(bodyOf(fx.server.lastRequest()), (QJsonObject{{u"phone"_s, u"+963911111111"_s}}));
}

void TestAuthRepository::signOutIsSentEvenWhenServerIsUnreachable()
{
    // The fixture starts disconnected and the server hangs up, yet logout must still send its
    // request.
    ClientFixture fx(/*connected*/ false);
    fx.prepareClient();
    QVERIFY(fx.api->offline()->isOffline());
    fx.server.on("POST", u"/auth/logout"_s, ScriptedReply::hangUp());
    AuthRepositoryImpl repository(fx.api.get());
    fx.api->setToken(u"t"_s);

    const auto failure = failureOf(repository.logout());
    QVERIFY(failure);
    QVERIFY(failure->isOffline());
    QVERIFY(fx.server.requestCount() >= 1); // attempted even offline
    QCOMPARE(fx.server.lastRequest().path, u"/auth/logout"_s);
    // The bearer header carries the token set on the client before logout.
    QCOMPARE(fx.server.lastRequest().header("authorization"), QByteArray("Bearer t"));
}

void TestAuthRepository::failedDeletionKeepsToken()
{
    ClientFixture fx;
    fx.prepareClient();
    fx.server.on("POST",
                 u"/auth/login"_s,
                 ScriptedReply::json(200, QJsonObject{{u"token"_s, u"t9"_s}, {u"user"_s, doctor}}));
    // A 422 reply whose message is what the failure must report.
    fx.server.on("DELETE",
                 u"/auth/account"_s,
                 ScriptedReply::json(422, QJsonObject{{u"message"_s, u"unpaid invoices"_s}}));
    AuthRepositoryImpl repository(fx.api.get());
    // Sign in first so the repository holds "t9" before the deletion is attempted.
    QCoro::waitFor(repository.login(u"a@b.co"_s, u"pw"_s, std::nullopt));

    const auto failure = failureOf(repository.deleteAccount());
    QVERIFY(failure);
    QCOMPARE(failure->statusCode(), std::optional<int>(422));
    QCOMPARE(failure->message(), u"unpaid invoices"_s);
    // The failed deletion leaves that token in the repository, ready to be taken.
    QCOMPARE(repository.takeToken(), std::optional<QString>(u"t9"_s));
}

QTEST_GUILESS_MAIN(TestAuthRepository)
#include "tst_auth_repository.moc"
