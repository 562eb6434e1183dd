// What the practice server refuses to a client that guesses, replays, smuggles or mangles.
#include "server_fixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each test builds its own server with these limits, so counts from one test never carry into
// another. The tests below are sized to these numbers: three failed sign-ins for one account,
// eight from one address and two reset requests, each followed by a 429.
std::unique_ptr<ServerFixture> makeServer()
{
    return std::make_unique<ServerFixture>(QJsonObject{}, QJsonObject{}, [](ServerConfig &config) {
        // The tests wait 1100 ms, just past this one-second value, before expecting the right
        // password to pass again.
        config.signInPolicy = {3,
                               std::chrono::seconds(1),
                               std::chrono::seconds(60),
                               std::chrono::seconds(60)};
        // Eight is above the per-account three, so one address can fail once on each of eight
        // accounts without any single account reaching its own limit.
        config.addressPolicy = {8,
                                std::chrono::seconds(1),
                                std::chrono::seconds(60),
                                std::chrono::seconds(60)};
        // Two reset requests pass and the third gets 429.
        config.resetPolicy = {2,
                              std::chrono::seconds(30),
                              std::chrono::seconds(60),
                              std::chrono::seconds(60)};
    });
}

// Posts JSON credentials without a token; callers read the status, or data.token from the result.
HttpResult signIn(HttpSession &http, const QString &email, const QString &password)
{
    return http.post(u"/auth/login"_s, {{u"email"_s, email}, {u"password"_s, password}});
}

quint32 crc32(const QByteArray &bytes)
{
    // Bitwise CRC-32, the checksum PNG puts after each chunk: start from all ones, fold in each
    // byte low bit first, and invert at the end.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    // Most significant byte first, as PNG stores lengths and sizes: 13 becomes 00 00 00 0D.
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(value >> (24 - 8 * i));
    return out;
}

// A PNG whose header declares width x height and that carries no pixels.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    // Width and height, then five fixed bytes, make the 13 data bytes that the length written
    // below declares.
    const QByteArray ihdr = "IHDR" + bigEndian(width) + bigEndian(height)
                            + QByteArray::fromHex("0806000000");
    // Signature, length, type and data, then a CRC over type and data, so the chunk's framing and
    // checksum are well formed and the server must look past them to refuse it.
    return QByteArray("\x89PNG\r\n\x1A\n") + bigEndian(13) + ihdr + bigEndian(crc32(ihdr));
}

} // namespace

// Each slot builds a fresh server from makeServer and checks one refusal by its HTTP status.
class TestServerHardening final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void repeatedWrongPasswordsAreSlowed();
    void unknownAccountsAreSlowedAlike();
    void oneAddressGuessingManyAccountsIsSlowed();
    void passwordResetRequestsAreLimited();
    void passwordChangeSignsOutOtherSessions();
    void wrongCurrentPasswordsAreSlowed();
    void bearerSchemeIgnoresCase_data();
    void bearerSchemeIgnoresCase();
    void unusedTokensExpire();
    void picturesMustDecode_data();
    void picturesMustDecode();
    void deletedPatientsTakeTheirPictures();
    void toothNumbersAreAsciiFdi_data();
    void toothNumbersAreAsciiFdi();
    void textMustBeValidUnicode_data();
    void textMustBeValidUnicode();
    void initialsKeepWholeCharacters();
};

// Three wrong passwords get 422; the fourth attempt gets 429, and so does the right password after
// it, so the limit is checked before the password is.
void TestServerHardening::repeatedWrongPasswordsAreSlowed()
{
    const auto server = makeServer();
    const ServerFixture::Account account = server->registerAccount(u"right-pass"_s);
    const auto http = server->session();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(signIn(*http, account.email, u"wrong-pass"_s).status, 422);
    const HttpResult slowed = signIn(*http, account.email, u"wrong-pass"_s);
    QCOMPARE(slowed.status, 429);
    // While slowed, even the right password waits: otherwise guessing would go on.
    QCOMPARE(signIn(*http, account.email, u"right-pass"_s).status, 429);
    // 1100 ms is just past the one-second value in signInPolicy; after it the slowdown has lifted
    // and the right password signs in.
    QTest::qWait(1100);
    QCOMPARE(signIn(*http, account.email, u"right-pass"_s).status, 200);
}

// An address with no account gets the same 422 as a wrong password and the same 429 on the fourth
// try, so neither the status nor the limit tells whether the account exists.
void TestServerHardening::unknownAccountsAreSlowedAlike()
{
    const auto server = makeServer();
    const auto http = server->session();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(signIn(*http, u"nobody@example.test"_s, u"x"_s).status, 422);
    QCOMPARE(signIn(*http, u"nobody@example.test"_s, u"x"_s).status, 429);
}

// Each of eight addresses fails once, below the per-account three, so the 429 on a ninth, fresh
// address can only come from the per-address count of eight.
void TestServerHardening::oneAddressGuessingManyAccountsIsSlowed()
{
    const auto server = makeServer();
    const auto http = server->session();
    for (int i = 0; i < 8; ++i)
        QCOMPARE(signIn(*http, u"user%1@example.test"_s.arg(i), u"x"_s).status, 422);
    QCOMPARE(signIn(*http, u"another@example.test"_s, u"x"_s).status, 429);
}

// The address need not belong to an account; the third request is refused with code
// too_many_attempts, matching resetPolicy's two.
void TestServerHardening::passwordResetRequestsAreLimited()
{
    const auto server = makeServer();
    const auto http = server->session();
    const QJsonObject body{{u"email"_s, u"someone@example.test"_s}};
    QCOMPARE(http->post(u"/auth/forgot-password"_s, body).status, 200);
    QCOMPARE(http->post(u"/auth/forgot-password"_s, body).status, 200);
    const HttpResult limited = http->post(u"/auth/forgot-password"_s, body);
    QCOMPARE(limited.status, 429);
    QCOMPARE(limited.at(u"code"_s).toString(), u"too_many_attempts"_s);
}

// The second session signs in with its own token; after the password change made through the
// account's session, that token is refused while the changing session's token keeps working.
void TestServerHardening::passwordChangeSignsOutOtherSessions()
{
    const auto server = makeServer();
    ServerFixture::Account account = server->registerAccount(u"first-pass"_s);
    const auto other = server->session();
    other->token = signIn(*other, account.email, u"first-pass"_s).at(u"data.token"_s).toString();
    QCOMPARE(other->get(u"/auth/me"_s).status, 200);

    QCOMPARE(account.http
                 ->put(u"/auth/password"_s,
                       {{u"current_password"_s, u"first-pass"_s},
                        {u"password"_s, u"second-pass"_s},
                        {u"password_confirmation"_s, u"second-pass"_s}})
                 .status,
             200);
    QCOMPARE(other->get(u"/auth/me"_s).status, 401);
    QCOMPARE(account.http->get(u"/auth/me"_s).status, 200);
}

// The current password of a password change is limited like sign-in: three wrong guesses, then 429
// with a positive retry-after, and the right password is refused until 1100 ms have passed.
void TestServerHardening::wrongCurrentPasswordsAreSlowed()
{
    const auto server = makeServer();
    ServerFixture::Account account = server->registerAccount(u"right-pass"_s);
    const auto change = [&account](const QString &current) {
        return account.http->put(u"/auth/password"_s,
                                 {{u"current_password"_s, current},
                                  {u"password"_s, u"new-password"_s},
                                  {u"password_confirmation"_s, u"new-password"_s}});
    };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(change(u"guess-%1"_s.arg(i)).status, 422);
    const HttpResult slowed = change(u"guess-again"_s);
    QCOMPARE(slowed.status, 429);
    QVERIFY(slowed.retryAfter.toInt() > 0);
    QCOMPARE(change(u"right-pass"_s).status, 429);
    QTest::qWait(1100);
    QCOMPARE(change(u"right-pass"_s).status, 200);
}

// Each row pairs the prefix put before the token with the expected status; "no blank" runs scheme
// and token together.
void TestServerHardening::bearerSchemeIgnoresCase_data()
{
    QTest::addColumn<QByteArray>("scheme");
    QTest::addColumn<int>("status");
    QTest::newRow("Bearer") << QByteArray("Bearer ") << 200;
    QTest::newRow("bearer") << QByteArray("bearer ") << 200;
    QTest::newRow("BEARER") << QByteArray("BEARER ") << 200;
    QTest::newRow("no blank") << QByteArray("Bearer") << 401;
    QTest::newRow("Basic") << QByteArray("Basic ") << 401;
}

// A plain QNetworkAccessManager is used so the Authorization header goes out byte for byte as
// built here, not as HttpSession writes it.
void TestServerHardening::bearerSchemeIgnoresCase()
{
    QFETCH(QByteArray, scheme);
    QFETCH(int, status);
    const auto server = makeServer();
    const ServerFixture::Account account = server->registerAccount();
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server->base().toString() + u"/auth/me"_s));
    request.setRawHeader("Authorization", scheme + account.http->token.toLatin1());
    QNetworkReply *reply = network.get(request);
    // QTRY_VERIFY keeps the event loop running until the reply finishes, or fails after its
    // timeout.
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    delete reply;
}

void TestServerHardening::unusedTokensExpire()
{
    const auto server = makeServer();
    ServerFixture::Account account = server->registerAccount();
    // A first request proves the token works, so the 401 after back-dating can only come from its
    // age.
    QCOMPARE(account.http->get(u"/auth/me"_s).status, 200);
    // The token's last use is moved ninety-one days back directly in the database; the test
    // expects that to be past the server's idle limit.
    const QString longAgo = QDateTime::currentDateTimeUtc().addDays(-91).toString(Qt::ISODate);
    server->db().exec(u"UPDATE auth_tokens SET last_used_at = ? WHERE user_id = ?"_s,
                      {longAgo, account.userId});
    QCOMPARE(account.http->get(u"/auth/me"_s).status, 401);
    // The expired token is removed, not just refused: no row is left for the user, so scalar
    // returns an invalid QVariant.
    QVERIFY(!server->db()
                 .scalar(u"SELECT 1 FROM auth_tokens WHERE user_id = ?"_s, {account.userId})
                 .isValid());
}

// Only tinyPng should be stored. The others look like pictures but do not decode: 27 bytes of BM
// and filler, a header chunk with no pixels, a header declaring 100000 by 100000 (ten billion
// pixels) and the first 40 bytes of a real picture.
void TestServerHardening::picturesMustDecode_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("status");
    QTest::newRow("a real picture") << ServerFixture::tinyPng() << 201;
    QTest::newRow("BM and noise") << QByteArray("BM" + QByteArray(25, '\x01')) << 422;
    QTest::newRow("PNG header only") << pngDeclaring(10, 10) << 422;
    QTest::newRow("10 gigapixels declared") << pngDeclaring(100000, 100000) << 422;
    QTest::newRow("truncated picture") << ServerFixture::tinyPng().left(40) << 422;
}

void TestServerHardening::picturesMustDecode()
{
    QFETCH(QByteArray, data);
    QFETCH(int, status);
    const auto server = makeServer();
    ServerFixture::Account account = server->registerAccount();
    const qint64 treatment = server->addTreatment(*account.http, server->addPatient(*account.http));
    const HttpResult result = account.http->upload(u"/treatments/%1/images"_s.arg(treatment),
                                                   data,
                                                   u"x.png"_s);
    QCOMPARE(result.status, status);
    // A refused upload must leave no treatment_images row, so the count is 1 only for the 201 row.
    const QVariant stored = server->db().scalar(u"SELECT COUNT(*) FROM treatment_images"_s);
    QCOMPARE(stored.toInt(), status == 201 ? 1 : 0);
}

void TestServerHardening::deletedPatientsTakeTheirPictures()
{
    const auto server = makeServer();
    ServerFixture::Account account = server->registerAccount();
    HttpSession &http = *account.http;
    const qint64 patient = server->addPatient(http);
    const qint64 treatment = server->addTreatment(http, patient);
    const QString url = http.upload(u"/treatments/%1/images"_s.arg(treatment),
                                    ServerFixture::tinyPng(),
                                    u"x.png"_s)
                            .at(u"data.url"_s)
                            .toString();
    QCOMPARE(http.fetch(url).status, 200);
    QCOMPARE(http.del(u"/patients/%1"_s.arg(patient)).status, 200);
    // After the patient is deleted, the picture's URL gives 404, so the stored picture goes with
    // the patient and is not merely unlinked.
    QCOMPARE(http.fetch(url).status, 404);
}

// FDI numbers are two ASCII digits, quadrant then tooth: 11 and 85 are valid, 19 and 56 are not.
// Digits from other scripts are refused even though Unicode counts them as digits, and so is a
// number that is not whole.
void TestServerHardening::toothNumbersAreAsciiFdi_data()
{
    QTest::addColumn<QJsonValue>("tooth");
    QTest::addColumn<int>("status");
    QTest::newRow("11") << QJsonValue(u"11"_s) << 201;
    QTest::newRow("85 as a number") << QJsonValue(85) << 201;
    QTest::newRow("Arabic-Indic digits") << QJsonValue(u"\u0661\u0661"_s) << 422;
    QTest::newRow("full-width digits") << QJsonValue(u"\uFF11\uFF11"_s) << 422;
    QTest::newRow("19") << QJsonValue(u"19"_s) << 422;
    QTest::newRow("56") << QJsonValue(u"56"_s) << 422;
    QTest::newRow("11.5") << QJsonValue(11.5) << 422;
}

// The tooth value goes in as given, string or JSON number, inside a treatment's teeth array; only
// the status is checked.
void TestServerHardening::toothNumbersAreAsciiFdi()
{
    QFETCH(QJsonValue, tooth);
    QFETCH(int, status);
    const auto server = makeServer();
    ServerFixture::Account account = server->registerAccount();
    const qint64 patient = server->addPatient(*account.http);
    const HttpResult result
        = account.http->post(u"/patients/%1/treatments"_s.arg(patient),
                             {{u"treatment_type_id"_s, server->treatmentTypeId(u"Filling"_s)},
                              {u"status"_s, u"in_progress"_s},
                              {u"date"_s, u"2026-01-05"_s},
                              {u"teeth"_s, QJsonArray{QJsonObject{{u"tooth_number"_s, tooth}}}}});
    QCOMPARE(result.status, status);
}

// Names are raw JSON text, so the escapes reach the server's parser as written. A high escape
// followed by a low one is one character, and a doubled backslash makes the u plain text. An
// unpaired surrogate is refused, and so is a lead byte followed by a byte that cannot continue it.
void TestServerHardening::textMustBeValidUnicode_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("status");
    QTest::newRow("a whole pair") << QByteArray(R"(Ali \ud83d\ude00)") << 201;
    QTest::newRow("escaped backslash then u") << QByteArray(R"(Ali \\ud800)") << 201;
    QTest::newRow("lone high") << QByteArray(R"(Ali \ud800a)") << 422;
    QTest::newRow("lone high at the end") << QByteArray(R"(Ali \ud800)") << 422;
    QTest::newRow("lone low") << QByteArray(R"(Ali \udc00)") << 422;
    QTest::newRow("invalid UTF-8") << QByteArray("Ali \xC3\x28") << 422;
}

// The body is built by hand and sent raw, so no JSON library re-encodes or rejects it before the
// server sees it.
void TestServerHardening::textMustBeValidUnicode()
{
    QFETCH(QByteArray, name);
    QFETCH(int, status);
    const auto server = makeServer();
    ServerFixture::Account account = server->registerAccount();
    const HttpResult result = account.http->raw("POST",
                                                u"/patients"_s,
                                                R"({"name":")" + name + R"("})",
                                                "application/json");
    QCOMPARE(result.status, status);
}

// The name starts with a character outside the Basic Multilingual Plane, two UTF-16 units long;
// the initials must hold both units and then the first Arabic letter.
void TestServerHardening::initialsKeepWholeCharacters()
{
    const auto server = makeServer();
    ServerFixture::Account account = server->registerAccount();
    const qint64 patient = server->addPatient(*account.http,
                                              {{u"name"_s, u"\U0001F600 \u0639\u0644\u064A"_s}});
    const QString initials
        = account.http->get(u"/patients/%1"_s.arg(patient)).at(u"data.initials"_s).toString();
    QCOMPARE(initials, u"\U0001F600\u0639"_s);
    // isValidUtf16 fails on a lone surrogate, which taking initials by code unit would leave.
    QVERIFY(QStringView(initials).isValidUtf16());
}

QTEST_GUILESS_MAIN(TestServerHardening)
#include "tst_server_hardening.moc"
