// The server's messages in the client's language. The catalogue is the only source of the texts a
// client reads, so walking it walks every message; the requests below show that a request asking
// for Arabic gets every text, field names included, in Arabic and one asking for English gets the
// English texts as they always were.
#include "server_fixture.h"

#include "message_language.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using MessageLanguage::Message;

namespace {

// Names of picture formats are written as they are in Arabic too.
const QStringList latinNames = {u"JPEG"_s, u"PNG"_s, u"GIF"_s, u"WebP"_s, u"BMP"_s};

// True when any character falls in the Arabic block U+0600 to U+06FF; the pattern is compiled
// once.
bool hasArabic(const QString &text)
{
    static const QRegularExpression arabic(u"[\\x{0600}-\\x{06FF}]"_s);
    return text.contains(arabic);
}

// The text with the given values taken out still has a Latin letter.
bool latinBeyond(QString text, const QStringList &values)
{
    // Each value is removed wherever it occurs, and any ASCII letter left then counts: "المبلغ
    // USD" gives false with the values {"USD"} and true with none.
    for (const QString &value : values)
        text.remove(value);
    static const QRegularExpression latin(u"[A-Za-z]"_s);
    return text.contains(latin);
}

QSet<QString> placeholders(QStringView text)
{
    // Only a percent sign and one digit from 1 to 9 counts, so "%10" is read as "%1"; the set
    // drops repeats, so a wording that uses %1 twice yields one entry.
    static const QRegularExpression mark(u"%[1-9]"_s);
    QSet<QString> found;
    for (auto it = mark.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

// One request over a raw connection, answered by the connection guard: the answer's status and
// its JSON body, once the whole body has come.
std::pair<int, QJsonObject> rawExchange(quint16 port, const QByteArray &request)
{
    // Waits up to 2 seconds to connect and 3 seconds for the answer; either timeout returns status
    // 0 and an empty object, which fail the caller's comparisons.
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, port);
    if (!socket.waitForConnected(2000))
        return {0, {}};
    socket.write(request);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        QTest::qWait(20); // the server answers from this thread's event loop
        answer += socket.readAll();
        // Until the blank line that ends the headers has arrived, there is no body to parse.
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        // A body cut short does not parse, so the loop keeps reading until the whole JSON object
        // is in.
        const QJsonDocument body = QJsonDocument::fromJson(answer.mid(end + 4));
        if (body.isObject())
            return {answer.mid(9, 3).toInt(), body.object()};
    }
    return {0, {}};
}

} // namespace

// The slots share one server and one account. initTestCase makes the records whose ids withIds
// puts into paths and bodies, so it must run before any request.
class TestServerMessages final : public QObject
{
    Q_OBJECT

private:
    HttpResult send(const QByteArray &language,
                    const QByteArray &method,
                    const QString &path,
                    const QByteArray &body);
    QString withIds(QString text);

    // One server for the whole class, so records made by one slot remain for the next.
    ServerFixture m_fixture;
    // The signed-in account whose session sends every request; send sets its language each time.
    ServerFixture::Account m_account;
    // Ids of the shared records, zero until initTestCase fills them.
    qint64 m_patient = 0;
    qint64 m_invoice = 0;
    qint64 m_lab = 0;
    qint64 m_labBill = 0;
    qint64 m_treatment = 0;
    qint64 m_appointment = 0;

private Q_SLOTS:
    void initTestCase();
    void everyMessageHasBothWordings_data();
    void everyMessageHasBothWordings();
    void everyFieldHasAnArabicName();
    void repliesInTheAskedLanguage_data();
    void repliesInTheAskedLanguage();
    void validationNamesFieldsInArabic_data();
    void validationNamesFieldsInArabic();
    void refusalsBeforeTheHandler_data();
    void refusalsBeforeTheHandler();
};

void TestServerMessages::initTestCase()
{
    m_account = m_fixture.registerAccount();
    HttpSession &http = *m_account.http;
    m_patient = m_fixture.addPatient(http);
    m_treatment = m_fixture.addTreatment(http, m_patient);
    m_appointment = m_fixture.addAppointment(http, m_patient);
    // The invoice totals 100 USD, which the "amount still owed" row overpays with 500.
    m_invoice = http.post(u"/patients/%1/invoices"_s.arg(m_patient),
                          {{u"total_amount"_s, 100}, {u"currency"_s, u"USD"_s}})
                    .at(u"data.id"_s)
                    .toInteger();
    // A lab whose name holds a placeholder: a value is never read as one.
    const HttpResult bill = http.post(u"/patients/%1/lab-bills"_s.arg(m_patient),
                                      {{u"lab_name"_s, u"Lab %2"_s},
                                       {u"amount"_s, 10},
                                       {u"currency"_s, u"USD"_s},
                                       {u"date"_s, u"2025-03-01"_s}});
    // The 10 USD bill leaves the lab owed 10, the sum quoted in the "lab named with a placeholder"
    // row; the lab's id comes back with the bill.
    m_labBill = bill.at(u"data.id"_s).toInteger();
    m_lab = bill.at(u"data.lab_id"_s).toInteger();
    // A zero id would make every path built from it miss.
    QVERIFY(m_invoice && m_labBill && m_lab);
}

QString TestServerMessages::withIds(QString text)
{
    HttpSession &http = *m_account.http;
    // A fresh patient or treatment is made only when asked for, and anew on each call. The delete
    // rows, sent once in English and once in Arabic, therefore each delete their own record and
    // leave the shared ones in place.
    if (text.contains(u"{newPatient}"))
        text.replace(u"{newPatient}"_s, QString::number(m_fixture.addPatient(http)));
    if (text.contains(u"{newTreatment}"))
        text.replace(u"{newTreatment}"_s, QString::number(m_fixture.addTreatment(http, m_patient)));
    // Replacement is plain text, so a placeholder that is absent leaves the text unchanged.
    text.replace(u"{patient}"_s, QString::number(m_patient));
    text.replace(u"{invoice}"_s, QString::number(m_invoice));
    text.replace(u"{lab}"_s, QString::number(m_lab));
    text.replace(u"{labBill}"_s, QString::number(m_labBill));
    text.replace(u"{treatment}"_s, QString::number(m_treatment));
    text.replace(u"{appointment}"_s, QString::number(m_appointment));
    text.replace(u"{email}"_s, m_account.email);
    return text;
}

// A JSON body as written, or a picture upload ("multipart:" and the file's bytes); a GET sends
// its query as part of the path.
HttpResult TestServerMessages::send(const QByteArray &language,
                                    const QByteArray &method,
                                    const QString &path,
                                    const QByteArray &body)
{
    // The language stays set on the shared session, so each request sets its own.
    HttpSession &http = *m_account.http;
    http.language = language;
    if (method == "GET")
        return http.get(withIds(path));
    if (body.startsWith("multipart:")) {
        // body.mid(10) drops the ten characters of "multipart:"; the file goes in one part named
        // image under boundary b.
        const QByteArray form = "--b\r\nContent-Disposition: form-data; name=\"image\"; "
                                "filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n"
                                + body.mid(10) + "\r\n--b--\r\n";
        return http.raw(method, withIds(path), form, "multipart/form-data; boundary=b");
    }
    // Ids are filled into the body as well as the path, as the login row needs {email}.
    return http.raw(method,
                    withIds(path),
                    withIds(QString::fromUtf8(body)).toUtf8(),
                    "application/json");
}

void TestServerMessages::everyMessageHasBothWordings_data()
{
    // Each row is one catalogue entry, named by its English wording.
    QTest::addColumn<int>("index");
    const auto all = MessageLanguage::wordings();
    // The catalogue must hold exactly one wording per Message value.
    QCOMPARE(qsizetype(all.size()), qsizetype(Message::Count));
    for (std::size_t i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].english.toUtf8().constData()) << int(i);
}

void TestServerMessages::everyMessageHasBothWordings()
{
    QFETCH(int, index);
    const MessageLanguage::Wording wording = MessageLanguage::wordings()[std::size_t(index)];
    QCOMPARE(int(wording.message), index); // text() finds a message by its place
    QVERIFY(!wording.english.isEmpty());
    QVERIFY2(hasArabic(wording.arabic.toString()), "no Arabic wording");
    // Both wordings must take the same placeholders, or a value would be dropped, or left as a
    // mark, in one language.
    QCOMPARE(placeholders(wording.arabic), placeholders(wording.english));
    QVERIFY2(!latinBeyond(wording.arabic.toString(), latinNames),
             qPrintable(wording.arabic.toString()));

    // Values go in whole in either language; English is the wording itself.
    QStringList values;
    QString english = wording.english.toString();
    QString arabic = wording.arabic.toString();
    // Each mark from %1 up to the count must appear in English, so a gap such as %1 and %3 fails.
    // Each mark gets a value such as <2>, which has no letters, put into both wordings to give the
    // expected texts.
    for (qsizetype i = 1; i <= placeholders(wording.english).size(); ++i) {
        const QString mark = u'%' + QString::number(i);
        QVERIFY2(english.contains(mark), "values are numbered from %1 on");
        values.append(u"<%1>"_s.arg(i));
        english.replace(mark, values.last());
        arabic.replace(mark, values.last());
    }
    {
        // An English list with a regional variant and a weight must still choose English; the
        // block ends this scope before the Arabic one is made.
        const MessageLanguage::Scope scope("en-GB,en;q=0.9");
        QCOMPARE(MessageLanguage::text(wording.message, values).toString(), english);
    }
    const MessageLanguage::Scope scope("ar");
    QCOMPARE(MessageLanguage::text(wording.message, values).toString(), arabic);
}

void TestServerMessages::everyFieldHasAnArabicName()
{
    // Keys must be unique, and each Arabic name must hold Arabic and no Latin letter at all; in an
    // Arabic scope, fieldName must return exactly that name.
    QSet<QStringView> keys;
    const MessageLanguage::Scope scope("ar");
    for (const MessageLanguage::FieldWording &field : MessageLanguage::fieldWordings()) {
        QVERIFY2(!keys.contains(field.key), qPrintable(field.key.toString()));
        keys.insert(field.key);
        QVERIFY2(hasArabic(field.arabic.toString()) && !latinBeyond(field.arabic.toString(), {}),
                 qPrintable(field.key.toString()));
        QCOMPARE(MessageLanguage::fieldName(field.key.toString()), field.arabic.toString());
    }
}

void TestServerMessages::repliesInTheAskedLanguage_data()
{
    // Each row gives the request, the expected status and English message, and the Latin words the
    // Arabic text may keep.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QStringList>("values"); // what the Arabic text may show in Latin letters

    QTest::newRow("wrong password")
        << "POST"_ba << u"/auth/login"_s << R"({"email":"{email}","password":"wrong-one"})"_ba
        << 422 << u"These credentials do not match our records."_s << QStringList();
    QTest::newRow("no such record") << "GET"_ba << u"/patients/999999"_s << QByteArray() << 404
                                    << u"The requested record was not found."_s << QStringList();
    QTest::newRow("method") << "DELETE"_ba << u"/patients"_s << QByteArray() << 405
                            << u"This method is not allowed here."_s << QStringList();
    QTest::newRow("not an object") << "POST"_ba << u"/patients"_s << "[1]"_ba << 400
                                   << u"The request body must be a JSON object."_s << QStringList();
    QTest::newRow("required field") << "POST"_ba << u"/patients"_s << "{}"_ba << 422
                                    << u"The name field is required."_s << QStringList();
    // The English text shows referring_doctor as "referring doctor", so a field key appears with
    // its underscore as a space.
    QTest::newRow("field of two words")
        << "POST"_ba << u"/patients"_s << R"({"name":"A","referring_doctor":7})"_ba << 422
        << u"The referring doctor must be a text."_s << QStringList();
    QTest::newRow("phone") << "POST"_ba << u"/patients"_s << R"({"name":"A","phone":"0944"})"_ba
                           << 422
                           << u"The phone must be an international number such as +963912345678."_s
                           << QStringList();
    // The allowed values are exempt from the Latin check because they are the words a client must
    // send.
    QTest::newRow("allowed values")
        << "GET"_ba << u"/patients?sort=bogus"_s << QByteArray() << 422
        << u"The sort must be one of: created_at, name, age, last_treatment, next_appointment."_s
        << QStringList{u"created_at"_s,
                       u"name"_s,
                       u"age"_s,
                       u"last_treatment"_s,
                       u"next_appointment"_s};
    QTest::newRow("range") << "GET"_ba << u"/analytics?from=2025-02-01&to=2025-01-01"_s
                           << QByteArray() << 422
                           << u"The end of the range must not be before its start."_s
                           << QStringList();
    QTest::newRow("clinic's currencies")
        << "POST"_ba << u"/patients/{patient}/invoices"_s
        << R"({"total_amount":10,"currency":"EUR"})"_ba << 422
        << u"The currency must be one of the clinic's currencies: USD, SYP."_s
        << QStringList{u"USD"_s, u"SYP"_s};
    QTest::newRow("amount") << "POST"_ba << u"/invoices/{invoice}/payments"_s
                            << R"({"amount":0,"currency":"USD"})"_ba << 422
                            << u"The amount must be greater than zero."_s << QStringList();
    QTest::newRow("amount still owed")
        << "POST"_ba << u"/invoices/{invoice}/payments"_s << R"({"amount":500,"currency":"USD"})"_ba
        << 422 << u"The payment is more than the 100 USD still owed on this invoice."_s
        << QStringList{u"USD"_s};
    // Overpays the 10 USD owed to the lab from initTestCase; its name "Lab %2" must come out
    // exactly as stored.
    QTest::newRow("lab named with a placeholder")
        << "POST"_ba << u"/labs/{lab}/payments"_s << R"({"amount":500,"currency":"USD"})"_ba << 422
        << u"The settlement is more than the 10 USD still owed to Lab %2."_s
        << QStringList{u"USD"_s, u"Lab"_s};
    // The string "11" and the number 11 count as the same tooth.
    QTest::newRow("tooth") << "PUT"_ba << u"/treatments/{treatment}"_s
                           << R"({"treatment_type_id":1,"status":"completed","date":"2025-03-01",)"
                              R"("teeth":[{"tooth_number":"11"},{"tooth_number":11}]})"_ba
                           << 422 << u"The tooth 11 is listed twice."_s << QStringList();
    QTest::newRow("picture kind") << "POST"_ba << u"/treatments/{treatment}/images"_s
                                  << "multipart:not a picture"_ba << 422
                                  << u"The file must be a JPEG, PNG, GIF, WebP or BMP picture."_s
                                  << latinNames;
    // {newPatient} and {newTreatment} give each send its own record, so both languages can delete
    // one and get 200.
    QTest::newRow("patient deleted") << "DELETE"_ba << u"/patients/{newPatient}"_s << QByteArray()
                                     << 200 << u"The patient was deleted."_s << QStringList();
    QTest::newRow("treatment deleted")
        << "DELETE"_ba << u"/treatments/{newTreatment}"_s << QByteArray() << 200
        << u"The treatment was deleted."_s << QStringList();
    QTest::newRow("notifications read")
        << "POST"_ba << u"/notifications/read-all"_s << QByteArray() << 200
        << u"All notifications were marked read."_s << QStringList();
}

void TestServerMessages::repliesInTheAskedLanguage()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, english);
    QFETCH(QStringList, values);

    // The same request is sent in English first and then in Arabic, and both must give the same
    // status.
    const HttpResult inEnglish = send("en", method, path, body);
    QCOMPARE(inEnglish.status, status);
    // Success replies carry their message under data; refusals carry it at the top level.
    const QString message = status == 200 ? u"data.message"_s : u"message"_s;
    QCOMPARE(inEnglish.at(message).toString(), english);

    const HttpResult inArabic = send("ar", method, path, body);
    QCOMPARE(inArabic.status, status);
    QStringList texts{inArabic.at(message).toString()};
    const QJsonObject errors = inArabic.errors();
    for (auto it = errors.begin(); it != errors.end(); ++it) {
        for (const QJsonValue &text : it.value().toArray())
            texts.append(text.toString());
    }
    // Error keys are the field keys themselves and are not translated, so both languages must give
    // the same set.
    QCOMPARE(errors.keys(), inEnglish.errors().keys());
    for (const QString &text : std::as_const(texts))
        QVERIFY2(hasArabic(text) && !latinBeyond(text, values), qPrintable(text));
}

void TestServerMessages::validationNamesFieldsInArabic_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    // Each route with its method; ids in the paths come from withIds.
    const std::pair<QByteArray, QString> routes[] = {
        {"POST", u"/auth/login"_s},
        {"POST", u"/auth/register"_s},
        {"POST", u"/auth/forgot-password"_s},
        {"POST", u"/auth/complete-profile"_s},
        {"PUT", u"/auth/profile"_s},
        {"PUT", u"/auth/password"_s},
        {"POST", u"/clinics"_s},
        {"POST", u"/health-problem-types"_s},
        {"POST", u"/patients"_s},
        {"PUT", u"/patients/{patient}"_s},
        {"PUT", u"/patients/{patient}/medical-record"_s},
        {"POST", u"/patients/{patient}/check-medication"_s},
        {"POST", u"/patients/{patient}/treatments"_s},
        {"PUT", u"/treatments/{treatment}"_s},
        {"POST", u"/appointments"_s},
        {"PUT", u"/appointments/{appointment}"_s},
        {"POST", u"/patients/{patient}/invoices"_s},
        {"PUT", u"/invoices/{invoice}"_s},
        {"POST", u"/invoices/{invoice}/payments"_s},
        {"POST", u"/patients/{patient}/lab-bills"_s},
        {"PUT", u"/lab-bills/{labBill}"_s},
        {"POST", u"/labs/{lab}/payments"_s},
        {"POST", u"/expenses"_s},
        {"POST", u"/support/messages"_s},
        {"GET", u"/patients"_s},
        {"GET", u"/appointments"_s},
        {"GET", u"/analytics"_s},
        {"GET", u"/notifications"_s},
    };
    for (const auto &[method, path] : routes)
        QTest::newRow(QByteArray(method + ' ' + path.toUtf8()).constData()) << method << path;
}

// Every field a route checks, sent missing and then of the wrong kind: each error sits under a
// field the catalogue names, and reads in Arabic. The values a message lists follow its last
// colon.
void TestServerMessages::validationNamesFieldsInArabic()
{
    // Every catalogued field is sent as a one-member JSON object, and each query parameter as x!,
    // values the test expects each checked field to refuse.
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QJsonObject wrongKinds;
    QStringList query;
    for (const MessageLanguage::FieldWording &field : MessageLanguage::fieldWordings()) {
        wrongKinds.insert(field.key.toString(), QJsonObject{{u"x"_s, 1}});
        query.append(field.key.toString() + u"=x!"_s);
    }
    // A GET gets one attempt with everything in its query; other methods get an empty body, then
    // the wrong kinds.
    const QList<std::pair<QString, QByteArray>> attempts
        = method == "GET"
              ? QList<std::pair<QString, QByteArray>>{{path + u'?' + query.join(u'&'), {}}}
              : QList<std::pair<QString, QByteArray>>{{path, "{}"_ba},
                                                      {path,
                                                       QJsonDocument(wrongKinds)
                                                           .toJson(QJsonDocument::Compact)}};

    QSet<QStringView> named;
    for (const MessageLanguage::FieldWording &field : MessageLanguage::fieldWordings())
        named.insert(field.key);
    for (const auto &[target, body] : attempts) {
        const HttpResult result = send("ar", method, target, body);
        // An empty body that passes means the route requires no field; the wrong kinds must still
        // be refused.
        if (body == "{}" && result.status < 300)
            continue; // nothing is required here
        QCOMPARE(result.status, 422);
        const QJsonObject errors = result.errors();
        QVERIFY(!errors.isEmpty());
        for (auto it = errors.begin(); it != errors.end(); ++it) {
            // Each error key must be a field the catalogue names, so that its Arabic name exists.
            QVERIFY2(named.contains(it.key()), qPrintable(u"no Arabic name: "_s + it.key()));
            for (const QJsonValue &value : it.value().toArray()) {
                const QString text = value.toString();
                // Listed values after the last colon may be Latin. With no colon, lastIndexOf
                // gives -1 and left(-1) returns the whole text, so all of it is checked.
                const qsizetype colon = text.lastIndexOf(u':');
                QVERIFY2(hasArabic(text) && !latinBeyond(text.left(colon), {}),
                         qPrintable(it.key() + u": "_s + text));
            }
        }
    }
}

void TestServerMessages::refusalsBeforeTheHandler_data()
{
    // Each head must be refused before any handler runs: a chunked body with no length, a length
    // given twice, or a declared length of about 100 GB.
    QTest::addColumn<QByteArray>("head"); // the request's header lines after Accept-Language
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("english");
    QTest::newRow("chunked") << "Transfer-Encoding: chunked\r\n"_ba << 411
                             << u"Send the request with its length."_s;
    QTest::newRow("two lengths") << "Content-Length: 2\r\nContent-Length: 3\r\n"_ba << 400
                                 << u"The request declares its length more than once."_s;
    QTest::newRow("too large") << "Content-Length: 99999999999\r\n"_ba << 413
                               << u"The request is too large."_s;
}

void TestServerMessages::refusalsBeforeTheHandler()
{
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    QFETCH(QString, english);
    // The port comes from the fixture's base URL; the request is written by hand so these headers
    // reach the server exactly as they are.
    const auto port = static_cast<quint16>(m_fixture.base().port());
    const QByteArray start = "POST /api/patients HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Language: ";

    // The request ends at the blank line after the headers and sends no body, so the answer comes
    // from the headers alone.
    const auto [englishStatus, inEnglish] = rawExchange(port, start + "en\r\n" + head + "\r\n");
    QCOMPARE(englishStatus, status);
    QCOMPARE(inEnglish.value(u"message"_s).toString(), english);

    const auto [arabicStatus, inArabic] = rawExchange(port, start + "ar\r\n" + head + "\r\n");
    QCOMPARE(arabicStatus, status);
    const QString text = inArabic.value(u"message"_s).toString();
    // Unlike the catalogue rows, this refusal may keep no Latin word at all.
    QVERIFY2(hasArabic(text) && !latinBeyond(text, {}), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestServerMessages)

#include "tst_server_messages.moc"
