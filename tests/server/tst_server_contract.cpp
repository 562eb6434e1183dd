// Drives the server over HTTP the way the client does, row by row of the interface: the members
// each reply must carry and their JSON kinds, the values of every record embedded in another
// (it equals the record it names), and the refusals (401, 403, 404, 422, 413).
#include "reply_checks.h"
#include "server_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

// All slots share one ServerFixture. Each test row registers fresh accounts on it, so rows do not
// touch each other's data.
class TestServerContract final : public QObject
{
    Q_OBJECT

private:
    // Ids of the records addRecords makes for one account. fill puts them into the {…}
    // placeholders of paths and bodies.
    struct Ids
    {
        qint64 patient = 0;
        qint64 treatment = 0;
        qint64 appointment = 0;
        qint64 image = 0;
        qint64 notification = 0;
        // Not created by the test: addRecords reads the smallest id in health_problem_types.
        qint64 healthProblem = 0;
    };

    Ids addRecords(ServerFixture::Account &account);
    // Every call increments m_unique, so each call gives {n} a new number.
    QString fill(QString text, const ServerFixture::Account &account, const Ids &ids);
    // A table row's request from `http`, its path and body filled in with the owner's records.
    HttpResult sendRow(HttpSession &http,
                       const QByteArray &method,
                       const QString &path,
                       const QString &body,
                       const ServerFixture::Account &owner,
                       const Ids &ids);

    // One account whose records differ in every member, so that a member read from another
    // column, or from another record, shows as a wrong value.
    struct Practice
    {
        // The account is the only member set when the Practice is built; the other members are
        // filled in step by step by buildPractice.
        ServerFixture::Account account;
        qint64 child = 0;
        qint64 adult = 0;
        QJsonArray teeth;  // as sent for the child's treatment
        QJsonArray images; // as the uploads answered
        QByteArray picture;
        // Holds the last entry of each payment reply's payment list, in the order the payments
        // were posted.
        QJsonArray payments; // as the payments answered
    };
    // Builds the shared practice on the first call from embeddedRecordsEqualWhatTheyName; later
    // rows reuse it.
    void buildPractice();
    // The patient as GET /patients/{id} gives it, without the file's lists.
    QJsonObject patientRecord(qint64 id);
    QJsonObject treatmentType(qint64 id);
    QString embeddedMismatch(const QString &kind, const QJsonObject &record);

    // One server for the whole run, shared by every slot.
    ServerFixture m_fixture;
    // Counts calls to fill across the whole run, so registration e-mails and phone numbers built
    // from {n} never repeat between rows.
    int m_unique = 0;
    // Stays empty until the first embedded-record row needs it.
    std::optional<Practice> m_practice;

private Q_SLOTS:
    void replyShapes_data();
    void replyShapes();
    void embeddedRecordsEqualWhatTheyName_data();
    void embeddedRecordsEqualWhatTheyName();
    void tokenRequired_data();
    void tokenRequired();
    void clinicOfAnotherUser_data();
    void clinicOfAnotherUser();
    void recordOfAnotherClinic_data();
    void recordOfAnotherClinic();
    void rejectedInput_data();
    void rejectedInput();
    void searchTextIsOnlyText();
    void uploadsTakeOnlyImages();
    void oversizedAndMalformedBodies();
};

TestServerContract::Ids TestServerContract::addRecords(ServerFixture::Account &account)
{
    // Everything is created over the account's own session, so the records belong to its clinic.
    HttpSession &http = *account.http;
    Ids ids;
    ids.patient = m_fixture.addPatient(http,
                                       {{u"name"_s, u"Rana Saleh"_s}, {u"gender"_s, u"female"_s}});
    ids.treatment = m_fixture.addTreatment(http, ids.patient);
    ids.appointment = m_fixture.addAppointment(http,
                                               ids.patient,
                                               {{u"treatment_type_id"_s,
                                                 m_fixture.treatmentTypeId(u"Filling"_s)}});
    // The id comes from the data.id member of the upload reply.
    ids.image = http.upload(u"/treatments/%1/images"_s.arg(ids.treatment),
                            ServerFixture::tinyPng(),
                            u"a.png"_s)
                    .at(u"data.id"_s)
                    .toInteger();
    // The notification is inserted by the fixture for this user and clinic, not made over HTTP.
    ids.notification = m_fixture.addNotification(account.userId, account.clinicId);
    ids.healthProblem
        = m_fixture.db().scalar(u"SELECT MIN(id) FROM health_problem_types"_s).toLongLong();
    return ids;
}

QString TestServerContract::fill(QString text, const ServerFixture::Account &account, const Ids &ids)
{
    ++m_unique;
    text.replace(u"{patient}"_s, QString::number(ids.patient));
    text.replace(u"{treatment}"_s, QString::number(ids.treatment));
    text.replace(u"{appointment}"_s, QString::number(ids.appointment));
    text.replace(u"{image}"_s, QString::number(ids.image));
    text.replace(u"{notification}"_s, QString::number(ids.notification));
    text.replace(u"{problem}"_s, QString::number(ids.healthProblem));
    // {type} always resolves to the id of the "Extraction" treatment type.
    text.replace(u"{type}"_s, QString::number(m_fixture.treatmentTypeId(u"Extraction"_s)));
    text.replace(u"{email}"_s, account.email);
    text.replace(u"{phone}"_s, account.phone);
    // The first call in a run gives 10001, so "+96393{n}00" becomes "+963931000100".
    text.replace(u"{n}"_s, QString::number(10000 + m_unique));
    return text;
}

HttpResult TestServerContract::sendRow(HttpSession &http,
                                       const QByteArray &method,
                                       const QString &path,
                                       const QString &body,
                                       const ServerFixture::Account &owner,
                                       const Ids &ids)
{
    // The body is filled before the path, so a row whose path and body both use {n} gets two
    // different numbers.
    const QJsonObject json = jsonBody(fill(body, owner, ids));
    return http.send(method, fill(path, owner, ids), json);
}

void TestServerContract::replyShapes_data()
{
    // The columns come from reply_checks.h. Each members string lists entries of the form
    // path:kind, and | separates the kinds a member may have.
    addReplyShapeColumns();

    // Member paths start with "user.", because the rows below prefix them with "data." for replies
    // that nest the user.
    const QString user
        = u"user.id:int user.name:string user.email:string|null user.phone:string|null "
          "user.date_of_birth:string|null user.gender:string|null user.language:string "
          "user.theme:string user.clinics:array user.profile_completed:bool"_s;
    const QString clinic = u"id:int name:string phone:string|null address:string|null "
                           "country_code:string|null currencies:array currencies[0]:string "
                           "default_currency:string single_currency:bool"_s;
    const QString lookup
        = u"data:array data[0].id:int data[0].name_ar:string data[0].name_en:string|null "
          "data[0].audience:string"_s;
    const QString patient = u"id:int name:string phone:string|null age:int|null gender:string|null "
                            "address:string|null referring_doctor:string|null initials:string|null"_s;
    const QString appointment = u"id:int date:string time:string notes:string|null status:string "
                                "patient:object patient.id:int treatment_type:object|null "
                                "treatment_type.id:int patient_id:int treatment_type_id:int|null"_s;
    // canal_length is a JSON string that holds JSON text, and the second tooth sends null for it.
    // {type} becomes the Extraction id.
    const QString treatmentBody
        = uR"({"treatment_type_id":{type},"status":"completed","date":"2025-04-01","notes":"ok","teeth":[{"tooth_number":"36","canal_length":"[{\"code\":\"MB\",\"name\":\"\",\"length\":\"20\"}]"},{"tooth_number":"11","canal_length":null}]})"_s;
    const QString patientBody
        = uR"({"name":"Omar Aziz","phone":"+971501234567","address":null,"age":41,"gender":"male","referring_doctor":null})"_s;
    const QString appointmentBody
        = uR"({"patient_id":{patient},"treatment_type_id":null,"date":"2025-03-20","time":"09:15","notes":null})"_s;

    QTest::newRow("1 sign in by e-mail")
        << "POST"_ba << u"/auth/login"_s << uR"({"password":"secret-pass","email":"{email}"})"_s
        << 200 << u"data.token:string "_s + prefixedMembers(u"data."_s, user);
    QTest::newRow("1 sign in by telephone")
        << "POST"_ba << u"/auth/login"_s << uR"({"password":"secret-pass","phone":"{phone}"})"_s
        << 200 << u"data.token:string data.user.id:int"_s;
    // Uses {n} so each run registers a new e-mail address and phone number.
    QTest::newRow("2 register")
        << "POST"_ba << u"/auth/register"_s
        << uR"({"name":"Sami","phone":"+96393{n}00","email":"new{n}@example.test","date_of_birth":"1990-02-01","gender":"male","password":"longenough","password_confirmation":"longenough","clinic_name":"Smile"})"_s
        << 201
        << u"data.token:string data.user.clinics[0].id:int "_s + prefixedMembers(u"data."_s, user);
    QTest::newRow("3 complete profile")
        << "POST"_ba << u"/auth/complete-profile"_s
        << uR"({"name":"Sami","phone":"+96393{n}11","date_of_birth":null,"gender":"male","clinic_name":"Smile"})"_s
        << 200 << prefixedMembers(u"data."_s, user);
    QTest::newRow("4 current user")
        << "GET"_ba << u"/auth/me"_s << QString() << 200
        << u"data.id:int data.clinics:array "_s + prefixedMembers(u"data.clinics[0]."_s, clinic);
    QTest::newRow("5 password recovery") << "POST"_ba << u"/auth/forgot-password"_s
                                         << uR"({"email":"{email}"})"_s << 200 << u"data:object"_s;
    QTest::newRow("6 sign out") << "POST"_ba << u"/auth/logout"_s << QString() << 200
                                << u"data:object"_s;
    QTest::newRow("7 delete account")
        << "DELETE"_ba << u"/auth/account"_s << QString() << 200 << u"data:object"_s;
    QTest::newRow("8 theme") << "PUT"_ba << u"/auth/profile"_s << uR"({"theme":"dark"})"_s << 200
                             << u"data.theme:string"_s;
    QTest::newRow("8 language") << "PUT"_ba << u"/auth/profile"_s << uR"({"language":"en"})"_s
                                << 200 << u"data.language:string"_s;
    QTest::newRow("8 profile")
        << "PUT"_ba << u"/auth/profile"_s
        << uR"({"name":"Dr. Lina","phone":"+96395{n}22","email":"lina{n}@example.test"})"_s << 200
        << u"data.id:int"_s;
    // Works because each row's account is new and still has the password "secret-pass".
    QTest::newRow("9 password")
        << "PUT"_ba << u"/auth/password"_s
        << uR"({"current_password":"secret-pass","password":"another-pass","password_confirmation":"another-pass"})"_s
        << 200 << u"data:object"_s;
    QTest::newRow("10 public settings")
        << "GET"_ba << u"/lookups/settings"_s << QString() << 200
        << u"data.app_version:string data.app_update_url:string data.support_phone:string "
           "data.admin_contact_phone:string data.ai_enabled:bool data.ads_enabled:bool "
           "data.news_enabled:bool data.rates_enabled:bool"_s;
    QTest::newRow("11 treatment types")
        << "GET"_ba << u"/lookups/treatment-types"_s << QString() << 200 << lookup;
    QTest::newRow("12 lifestyle types")
        << "GET"_ba << u"/lookups/lifestyle-types"_s << QString() << 200 << lookup;
    QTest::newRow("13 health problems")
        << "GET"_ba << u"/health-problem-types"_s << QString() << 200 << lookup;
    QTest::newRow("14 health problems, lookups path")
        << "GET"_ba << u"/lookups/health-problem-types"_s << QString() << 200 << lookup;
    QTest::newRow("15 add health problem")
        << "POST"_ba << u"/health-problem-types"_s << uR"({"name_ar":"فقر دم {n}"})"_s << 201
        << u"data.id:int data.name_ar:string data.name_en:null data.audience:string"_s;
    // Filters on gender=female, and addRecords made its one patient female, so data[0] exists to
    // be checked.
    QTest::newRow("16 patients, list query")
        << "GET"_ba << u"/patients?search=&gender=female&sort=created_at&order=desc&per_page=50"_s
        << QString() << 200 << u"data:array "_s + prefixedMembers(u"data[0]."_s, patient);
    QTest::newRow("16 patients, form query") << "GET"_ba << u"/patients?per_page=100"_s << QString()
                                             << 200 << u"data:array data[0].id:int"_s;
    QTest::newRow("17 add patient")
        << "POST"_ba << u"/patients"_s << patientBody << 201 << u"data.id:int"_s;
    // The file's first treatment has one tooth and one image from addRecords, so the teeth[0] and
    // images[0] entries exist.
    QTest::newRow("18 patient file")
        << "GET"_ba << u"/patients/{patient}"_s << QString() << 200
        << prefixedMembers(u"data."_s, patient)
               + u" data.treatments:array data.treatments[0].id:int "
                 u"data.treatments[0].status:string "
                 "data.treatments[0].date:string data.treatments[0].notes:string|null "
                 "data.treatments[0].type.id:int data.treatments[0].type.name_ar:string "
                 "data.treatments[0].teeth[0].tooth_number:string "
                 "data.treatments[0].teeth[0].canal_length:string|null "
                 "data.treatments[0].images[0].id:int data.treatments[0].images[0].url:string "
                 "data.appointments:array "_s
               + prefixedMembers(u"data.appointments[0]."_s, appointment);
    QTest::newRow("19 change patient")
        << "PUT"_ba << u"/patients/{patient}"_s << patientBody << 200 << u"data.id:int"_s;
    QTest::newRow("20 delete patient")
        << "DELETE"_ba << u"/patients/{patient}"_s << QString() << 200 << u"data:object"_s;
    QTest::newRow("21 unpaid summary")
        << "GET"_ba << u"/patients/{patient}/unpaid-summary"_s << QString() << 200
        << u"data.has_unpaid:bool data.totals:array"_s;
    QTest::newRow("22 medical record")
        << "GET"_ba << u"/patients/{patient}/medical-record"_s << QString() << 200
        << u"data.record:object data.record.notes:string data.record.medication_items:array "
           "data.record.allergy_items:array data.record.marital_status:string|null "
           "data.record.maternity_status:string|null data.record.pregnancy_month:int|null "
           "data.patient.gender:string|null data.patient.age:int|null data.lifestyles:array "
           "data.health_problems:array"_s;
    // {problem} becomes the smallest health problem type id.
    QTest::newRow("23 save medical record")
        << "PUT"_ba << u"/patients/{patient}/medical-record"_s
        << uR"({"medications":["Metformin"],"allergies":["Latex"],"notes":" as typed ","marital_status":"married","maternity_status":"pregnant","pregnancy_month":4,"lifestyle_ids":[],"health_problem_ids":[{problem}]})"_s
        << 200 << u"data:object"_s;
    QTest::newRow("24 medication check")
        << "POST"_ba << u"/patients/{patient}/check-medication"_s
        << uR"({"medication":"Ibuprofen"})"_s << 200
        << u"data.title:string data.risk:string data.message:string data.recommendation:string "
           "data.findings:array data.citations:array"_s;
    QTest::newRow("25 add treatment")
        << "POST"_ba << u"/patients/{patient}/treatments"_s << treatmentBody << 201
        << u"data.id:int data.teeth[0].tooth_number:string"_s;
    QTest::newRow("26 change treatment")
        << "PUT"_ba << u"/treatments/{treatment}"_s << treatmentBody << 200 << u"data.id:int"_s;
    QTest::newRow("27 delete treatment")
        << "DELETE"_ba << u"/treatments/{treatment}"_s << QString() << 200 << u"data:object"_s;
    QTest::newRow("29 delete image")
        << "DELETE"_ba << u"/treatment-images/{image}"_s << QString() << 200 << u"data:object"_s;
    // The range covers March 2025, and the booking addRecords makes has to fall inside it for
    // data[0] to exist.
    QTest::newRow("30 appointments")
        << "GET"_ba << u"/appointments?from=2025-03-01&to=2025-03-31&order=asc"_s << QString()
        << 200 << u"data:array "_s + prefixedMembers(u"data[0]."_s, appointment);
    QTest::newRow("30 appointments of a type")
        << "GET"_ba
        << u"/appointments?from=2025-03-01&to=2025-03-31&treatment_type_id=1&order=desc"_s
        << QString() << 200 << u"data:array"_s;
    QTest::newRow("31 book") << "POST"_ba << u"/appointments"_s << appointmentBody << 201
                             << u"data.id:int"_s;
    QTest::newRow("32 change booking")
        << "PUT"_ba << u"/appointments/{appointment}"_s << appointmentBody << 200
        << u"data.id:int data.time:string"_s;
    QTest::newRow("33 cancel booking")
        << "DELETE"_ba << u"/appointments/{appointment}"_s << QString() << 200 << u"data:object"_s;
    QTest::newRow("49 clinics") << "GET"_ba << u"/clinics"_s << QString() << 200
                                << u"data:array "_s + prefixedMembers(u"data[0]."_s, clinic);
    QTest::newRow("50 add clinic")
        << "POST"_ba << u"/clinics"_s << uR"({"name":"Second"})"_s << 201 << u"data.id:int"_s;
    // read_at must be null because the notification addRecords inserted has not yet been read.
    QTest::newRow("51 notifications, bell")
        << "GET"_ba << u"/notifications?per_page=12"_s << QString() << 200
        << u"data:array data[0].id:int data[0].title:string data[0].body:string "
           u"data[0].read_at:null "
           "data[0].created_at:string"_s;
    QTest::newRow("51 notifications, page")
        << "GET"_ba << u"/notifications"_s << QString() << 200 << u"data[0].id:int"_s;
    QTest::newRow("52 unread count")
        << "GET"_ba << u"/notifications/unread-count"_s << QString() << 200 << u"data.count:int"_s;
    QTest::newRow("53 read all") << "POST"_ba << u"/notifications/read-all"_s << QString() << 200
                                 << u"data:object"_s;
    QTest::newRow("54 read one") << "POST"_ba << u"/notifications/{notification}/read"_s
                                 << QString() << 200 << u"data:object"_s;
    QTest::newRow("55 support message")
        << "POST"_ba << u"/support/messages"_s
        << uR"({"kind":"support","subject":null,"body":"The printer is stuck","phone":null})"_s
        << 201 << u"data.id:int"_s;
}

void TestServerContract::replyShapes()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, members);

    // Every row on a fresh account, so sign-out or deletion in one row touches no other.
    ServerFixture::Account account = m_fixture.registerAccount();
    // A new account for every row, with its own records.
    const Ids ids = addRecords(account);
    const HttpResult result = sendRow(*account.http, method, path, body, account, ids);
    // An empty string means the status and every listed member matched.
    const QString wrong = replyMismatch(result, status, members);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestServerContract::buildPractice()
{
    // Aggregate initialisation sets only the account; the ids and lists are filled below.
    Practice practice{m_fixture.registerAccount()};
    HttpSession &http = *practice.account.http;
    // Each patient differs in every member, so a value taken from the wrong patient or column
    // would show.
    practice.child = m_fixture.addPatient(http,
                                          {{u"name"_s, u"مريم حداد"_s},
                                           {u"phone"_s, u"+963944123456"_s},
                                           {u"address"_s, u"Homs, Al-Hamra"_s},
                                           {u"age"_s, 7},
                                           {u"gender"_s, u"female"_s},
                                           {u"referring_doctor"_s, u"Dr. Nour"_s}});
    practice.adult = m_fixture.addPatient(http,
                                          {{u"name"_s, u"Omar Aziz"_s},
                                           {u"age"_s, 39},
                                           {u"gender"_s, u"male"_s}});
    m_fixture.addAppointment(http,
                             practice.child,
                             {{u"treatment_type_id"_s, m_fixture.treatmentTypeId(u"Filling"_s)},
                              {u"date"_s, u"2025-03-12"_s},
                              {u"time"_s, u"09:15"_s},
                              {u"notes"_s, u"first visit"_s}});
    m_fixture.addAppointment(http,
                             practice.adult,
                             {{u"treatment_type_id"_s, m_fixture.treatmentTypeId(u"Extraction"_s)},
                              {u"date"_s, u"2025-03-14"_s},
                              {u"time"_s, u"16:40"_s}});
    // The third booking has no treatment type, which exercises the null treatment_type case in
    // embeddedMismatch.
    m_fixture.addAppointment(http, practice.adult, {{u"date"_s, u"2025-03-20"_s}});

    // Kept exactly as sent, because embeddedMismatch compares the child's treatment teeth against
    // this array as a whole.
    practice.teeth = QJsonArray{
        QJsonObject{
            {u"tooth_number"_s, u"75"_s},
            {u"canal_length"_s,
             uR"([{"code":"D","name":"","length":"12.5"},{"code":"M","name":"","length":"12"}])"_s}},
        QJsonObject{{u"tooth_number"_s, u"51"_s}, {u"canal_length"_s, QJsonValue::Null}},
    };
    const qint64 treatment = m_fixture.addTreatment(http,
                                                    practice.child,
                                                    {{u"teeth"_s, practice.teeth},
                                                     {u"notes"_s, u"calm"_s}});
    m_fixture.addTreatment(http, practice.adult);
    practice.picture = ServerFixture::tinyPng();
    for (const QString &name : {u"a.png"_s, u"b.png"_s}) {
        const HttpResult upload = http.upload(u"/treatments/%1/images"_s.arg(treatment),
                                              practice.picture,
                                              name);
        // Stores each image as the upload replied with it. The child's treatment must later list
        // the same objects in the same order.
        practice.images.append(upload.data());
    }

    const HttpResult invoice = http.post(u"/patients/%1/invoices"_s.arg(practice.child),
                                         {{u"total_amount"_s, 250.5}, {u"currency"_s, u"USD"_s}});
    const QString payments = u"/invoices/%1/payments"_s.arg(invoice.at(u"data.id"_s).toInteger());
    // Pairs of amount and date; the second pair {40, …} converts to the first pair's type. The two
    // amounts add up to 140.25.
    for (const auto &[amount, date] : {std::pair{100.25, u"2025-03-01"_s}, {40, u"2025-03-05"_s}}) {
        const HttpResult paid = http.post(payments,
                                          {{u"amount"_s, amount},
                                           {u"currency"_s, u"USD"_s},
                                           {u"date"_s, date}});
        // The payment just posted is taken as the last entry of the payment list in the reply.
        practice.payments.append(paid.at(u"data.payments"_s).toArray().last());
    }
    http.post(u"/patients/%1/invoices"_s.arg(practice.adult),
              {{u"total_amount"_s, 90}, {u"currency"_s, u"SYP"_s}});
    http.post(u"/patients/%1/lab-bills"_s.arg(practice.child),
              {{u"lab_name"_s, u"Ivory Lab"_s},
               {u"amount"_s, 80},
               {u"currency"_s, u"USD"_s},
               {u"date"_s, u"2025-03-02"_s}});
    // Moved in only once every record has been created.
    m_practice = std::move(practice);
}

QJsonObject TestServerContract::patientRecord(qint64 id)
{
    QJsonObject record = m_practice->account.http->get(u"/patients/%1"_s.arg(id)).data().toObject();
    // The lists are removed so the object can be compared as a whole with a patient that is
    // embedded in another record.
    record.remove(u"treatments"_s);
    record.remove(u"appointments"_s);
    return record;
}

QJsonObject TestServerContract::treatmentType(qint64 id)
{
    const QJsonArray types
        = m_practice->account.http->get(u"/lookups/treatment-types"_s).data().toArray();
    // A linear scan of the lookup list. An unknown id gives an empty object, which equals no
    // non-empty embedded type.
    for (const QJsonValue &type : types) {
        if (type[u"id"_s].toInteger() == id)
            return type.toObject();
    }
    return {};
}

namespace {

QString differs(const QString &what, const QJsonValue &got, const QJsonValue &want)
{
    // QJsonValue equality covers the whole value, nested objects and arrays included. An empty
    // string means the two are the same.
    if (got == want)
        return {};
    const auto text = [](const QJsonValue &value) {
        // The value is wrapped in a one-element array because QJsonDocument only holds arrays or
        // objects; this way a bare number or string can still be printed, for example "[5]".
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    };
    return u"%1: got %2, the record is %3"_s.arg(what, text(got), text(want));
}

} // namespace

// The first embedded value of `record` (of the row's kind) that is not the record it names.
QString TestServerContract::embeddedMismatch(const QString &kind, const QJsonObject &record)
{
    const Practice &practice = *m_practice;
    if (kind == u"patient")
        return differs(u"patient"_s, record, patientRecord(record[u"id"_s].toInteger()));
    if (kind == u"booking") {
        // A missing or null treatment_type_id converts to 0, and then the expected treatment_type
        // is null.
        const qint64 typeId = record[u"treatment_type_id"_s].toInteger();
        const QJsonValue type = typeId ? QJsonValue(treatmentType(typeId)) : QJsonValue::Null;
        const QString patient = differs(u"patient"_s,
                                        record[u"patient"_s],
                                        patientRecord(record[u"patient_id"_s].toInteger()));
        // The patient is checked first, and if it differs that message is returned and the type is
        // not compared.
        return patient.isEmpty() ? differs(u"treatment_type"_s, record[u"treatment_type"_s], type)
                                 : patient;
    }
    if (kind == u"treatment") {
        const qint64 patient = record[u"patient_id"_s].toInteger();
        QString wrong = differs(u"type"_s,
                                record[u"type"_s],
                                treatmentType(record[u"treatment_type_id"_s].toInteger()));
        // Only the child's treatment has known teeth, images and picture bytes, so the adult's
        // treatment is checked for its type alone.
        if (wrong.isEmpty() && patient == practice.child) {
            wrong = differs(u"teeth"_s, record[u"teeth"_s], practice.teeth);
            if (wrong.isEmpty())
                wrong = differs(u"images"_s, record[u"images"_s], practice.images);
            for (const QJsonValue &image : record[u"images"_s].toArray()) {
                // Downloads each image URL and compares the bytes with the uploaded picture. Once
                // wrong is set, the remaining images are skipped.
                if (wrong.isEmpty()
                    && m_practice->account.http->fetch(image[u"url"_s].toString()).body
                           != practice.picture)
                    wrong = u"image %1 does not serve the picture sent"_s.arg(
                        image[u"url"_s].toString());
            }
        }
        return wrong;
    }
    if (kind == u"invoice") {
        double paid = 0;
        for (const QJsonValue &payment : record[u"payments"_s].toArray())
            paid += payment[u"amount"_s].toDouble();
        // paid_amount must equal the sum of the listed payments: 100.25 + 40 = 140.25 for the
        // child's invoice.
        QString wrong = differs(u"paid_amount"_s, record[u"paid_amount"_s], paid);
        if (wrong.isEmpty() && record[u"patient_id"_s].toInteger() == practice.child)
            wrong = differs(u"payments"_s, record[u"payments"_s], practice.payments);
        return wrong;
    }
    if (kind == u"lab bill") {
        const QJsonObject patient = patientRecord(record[u"patient_id"_s].toInteger());
        QString wrong = differs(u"patient_name"_s, record[u"patient_name"_s], patient[u"name"_s]);
        const QJsonArray labs = m_practice->account.http->get(u"/labs"_s).data().toArray();
        for (const QJsonValue &lab : labs) {
            // Looks for the lab with the bill's lab_id in /labs and compares names. No lab with
            // that id means no lab_name check.
            if (wrong.isEmpty() && lab[u"id"_s] == record[u"lab_id"_s])
                wrong = differs(u"lab_name"_s, record[u"lab_name"_s], lab[u"name"_s]);
        }
        return wrong;
    }
    // A kind without a check is reported as a mismatch, so such a row fails instead of passing
    // unchecked.
    return u"no check for "_s + kind;
}

void TestServerContract::embeddedRecordsEqualWhatTheyName_data()
{
    QTest::addColumn<QString>("path"); // {child}: the child's id
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    // The counts follow buildPractice: two patients, three bookings in March, and one booking,
    // treatment, invoice and lab bill for the child.
    QTest::newRow("patients list") << u"/patients?sort=name"_s << u"data"_s << u"patient"_s << 2;
    QTest::newRow("calendar bookings") << u"/appointments?from=2025-03-01&to=2025-03-31&order=asc"_s
                                       << u"data"_s << u"booking"_s << 3;
    QTest::newRow("bookings of the patient file")
        << u"/patients/{child}"_s << u"data.appointments"_s << u"booking"_s << 1;
    QTest::newRow("treatments of the patient file")
        << u"/patients/{child}"_s << u"data.treatments"_s << u"treatment"_s << 1;
    QTest::newRow("invoices") << u"/patients/{child}/invoices"_s << u"data"_s << u"invoice"_s << 1;
    QTest::newRow("lab bills") << u"/patients/{child}/lab-bills"_s << u"data"_s << u"lab bill"_s
                               << 1;
}

void TestServerContract::embeddedRecordsEqualWhatTheyName()
{
    QFETCH(QString, path);
    QFETCH(QString, list);
    QFETCH(QString, kind);
    QFETCH(int, count);
    if (!m_practice)
        buildPractice();

    path.replace(u"{child}"_s, QString::number(m_practice->child));
    const HttpResult result = m_practice->account.http->get(path);
    QCOMPARE(result.status, 200);
    const QJsonArray records = result.at(list).toArray();
    // The count is checked before the records, so an empty list cannot pass with no record
    // checked.
    QCOMPARE(records.size(), count);
    for (const QJsonValue &record : records) {
        const QString wrong = embeddedMismatch(kind, record.toObject());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

void TestServerContract::tokenRequired_data()
{
    addRouteRows({
        {"POST", u"/auth/complete-profile"_s},
        {"GET", u"/auth/me"_s},
        {"POST", u"/auth/logout"_s},
        {"DELETE", u"/auth/account"_s},
        {"PUT", u"/auth/profile"_s},
        {"PUT", u"/auth/password"_s},
        {"GET", u"/lookups/treatment-types"_s},
        {"GET", u"/lookups/lifestyle-types"_s},
        {"GET", u"/health-problem-types"_s},
        {"GET", u"/lookups/health-problem-types"_s},
        {"POST", u"/health-problem-types"_s},
        {"GET", u"/patients"_s},
        {"POST", u"/patients"_s},
        {"GET", u"/patients/{patient}"_s},
        {"PUT", u"/patients/{patient}"_s},
        {"DELETE", u"/patients/{patient}"_s},
        {"GET", u"/patients/{patient}/unpaid-summary"_s},
        {"GET", u"/patients/{patient}/medical-record"_s},
        {"PUT", u"/patients/{patient}/medical-record"_s},
        {"POST", u"/patients/{patient}/check-medication"_s},
        {"POST", u"/patients/{patient}/treatments"_s},
        {"PUT", u"/treatments/{treatment}"_s},
        {"DELETE", u"/treatments/{treatment}"_s},
        {"POST", u"/treatments/{treatment}/images"_s},
        {"DELETE", u"/treatment-images/{image}"_s},
        {"GET", u"/appointments"_s},
        {"POST", u"/appointments"_s},
        {"PUT", u"/appointments/{appointment}"_s},
        {"DELETE", u"/appointments/{appointment}"_s},
        {"GET", u"/clinics"_s},
        {"POST", u"/clinics"_s},
        {"GET", u"/notifications"_s},
        {"GET", u"/notifications/unread-count"_s},
        {"POST", u"/notifications/read-all"_s},
        {"POST", u"/notifications/{notification}/read"_s},
        {"POST", u"/support/messages"_s},
    });
}

void TestServerContract::tokenRequired()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    ServerFixture::Account account = m_fixture.registerAccount();
    const Ids ids = addRecords(account);
    const QString target = fill(path, account, ids);

    auto anonymous = m_fixture.session();
    // Three ways to lack a valid token are tried against the same route: no token, a token this
    // server never issued, and a token revoked by signing out.
    QCOMPARE(anonymous->send(method, target).status, 401);

    auto forged = m_fixture.session();
    forged->token = u"not-a-token-of-this-server"_s;
    QCOMPARE(forged->send(method, target).status, 401);

    const QString revoked = account.http->token;
    // Signing out revokes the token. The stale session below reuses it.
    QCOMPARE(account.http->post(u"/auth/logout"_s).status, 200);
    auto stale = m_fixture.session();
    stale->token = revoked;
    // The session gets the account's clinic id as well, so the 401 can only come from the token.
    stale->clinicId = account.clinicId;
    const HttpResult result = stale->send(method, target);
    QCOMPARE(result.status, 401);
    // The message text is compared exactly.
    QCOMPARE(result.at(u"message"_s).toString(), u"Unauthenticated."_s);
}

void TestServerContract::clinicOfAnotherUser_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    // Any value other than "other" is sent as the clinic header unchanged.
    QTest::addColumn<QString>("clinicHeader"); // "other": the other account's clinic
    const QList<Route> routes = {
        {"GET", u"/health-problem-types"_s},
        {"POST", u"/health-problem-types"_s},
        {"GET", u"/patients"_s},
        {"POST", u"/patients"_s},
        {"GET", u"/patients/{patient}"_s},
        {"PUT", u"/patients/{patient}/medical-record"_s},
        {"POST", u"/patients/{patient}/treatments"_s},
        {"DELETE", u"/treatments/{treatment}"_s},
        {"DELETE", u"/treatment-images/{image}"_s},
        {"GET", u"/appointments"_s},
        {"POST", u"/appointments"_s},
        {"DELETE", u"/appointments/{appointment}"_s},
        {"GET", u"/notifications"_s},
        {"GET", u"/notifications/unread-count"_s},
        {"POST", u"/notifications/read-all"_s},
        {"POST", u"/support/messages"_s},
    };
    // Each listed route becomes one row that uses the other account's clinic.
    for (const auto &[method, path] : routes)
        QTest::addRow("%s %s", method.constData(), qPrintable(path))
            << method << path << u"other"_s;
    // A clinic id that does not exist and a value that is not a number are also refused with 403.
    QTest::newRow("no such clinic") << "GET"_ba << u"/patients"_s << u"999999"_s;
    QTest::newRow("not a number") << "GET"_ba << u"/patients"_s << u"1 OR 1=1"_s;
}

void TestServerContract::clinicOfAnotherUser()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, clinicHeader);
    ServerFixture::Account owner = m_fixture.registerAccount();
    ServerFixture::Account other = m_fixture.registerAccount();
    const Ids ids = addRecords(owner);

    // The owner's own valid token is sent with a clinic header naming a clinic the owner does not
    // have.
    owner.http->clinicHeader = clinicHeader == u"other" ? QByteArray::number(other.clinicId)
                                                        : clinicHeader.toLatin1();
    // Sent with an empty JSON body, so a refusal cannot be put down to a missing body.
    const HttpResult result = owner.http->send(method, fill(path, owner, ids), {});
    QVERIFY2(result.status == 403, result.body.constData());
    // With the header cleared, the owner's own clinic is used again for the check that follows.
    owner.http->clinicHeader.clear();
    // Nothing of the owner's was touched.
    QVERIFY(owner.http->get(u"/patients/%1"_s.arg(ids.patient)).status == 200);
}

void TestServerContract::recordOfAnotherClinic_data()
{
    // The columns come from reply_checks.h and hold the method, path and body of each row.
    addRequestColumns();
    const QString patientBody = uR"({"name":"X","age":3,"gender":"male"})"_s;
    const QString treatmentBody
        = uR"({"treatment_type_id":{type},"status":"completed","date":"2025-04-01","teeth":[]})"_s;
    const QString bookingBody = uR"({"patient_id":{patient},"date":"2025-03-20","time":"09:15"})"_s;
    QTest::newRow("read patient") << "GET"_ba << u"/patients/{patient}"_s << QString();
    QTest::newRow("change patient") << "PUT"_ba << u"/patients/{patient}"_s << patientBody;
    QTest::newRow("delete patient") << "DELETE"_ba << u"/patients/{patient}"_s << QString();
    QTest::newRow("unpaid summary")
        << "GET"_ba << u"/patients/{patient}/unpaid-summary"_s << QString();
    QTest::newRow("read medical record")
        << "GET"_ba << u"/patients/{patient}/medical-record"_s << QString();
    QTest::newRow("save medical record")
        << "PUT"_ba << u"/patients/{patient}/medical-record"_s << u"{}"_s;
    QTest::newRow("medication check") << "POST"_ba << u"/patients/{patient}/check-medication"_s
                                      << uR"({"medication":"aspirin"})"_s;
    QTest::newRow("add treatment")
        << "POST"_ba << u"/patients/{patient}/treatments"_s << treatmentBody;
    QTest::newRow("change treatment") << "PUT"_ba << u"/treatments/{treatment}"_s << treatmentBody;
    QTest::newRow("delete treatment") << "DELETE"_ba << u"/treatments/{treatment}"_s << QString();
    QTest::newRow("delete image") << "DELETE"_ba << u"/treatment-images/{image}"_s << QString();
    QTest::newRow("change booking") << "PUT"_ba << u"/appointments/{appointment}"_s << bookingBody;
    QTest::newRow("delete booking") << "DELETE"_ba << u"/appointments/{appointment}"_s << QString();
    QTest::newRow("read notification")
        << "POST"_ba << u"/notifications/{notification}/read"_s << QString();
}

// The second account uses the first account's record ids and must get 404 for each of them.
void TestServerContract::recordOfAnotherClinic()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    ServerFixture::Account owner = m_fixture.registerAccount();
    ServerFixture::Account other = m_fixture.registerAccount();
    const Ids ids = addRecords(owner);
    // The other clinic holds a patient of its own, so it is not empty.
    m_fixture.addPatient(*other.http);

    // The placeholders are filled with the owner's ids, but the request is sent over the other
    // account's session.
    const HttpResult result = sendRow(*other.http, method, path, body, owner, ids);
    QVERIFY2(result.status == 404, result.body.constData());

    const HttpResult file = owner.http->get(u"/patients/%1"_s.arg(ids.patient));
    QCOMPARE(file.status, 200);
    // After the refused request, the owner's treatment still has its one image and its one
    // booking.
    QCOMPARE(file.at(u"data.treatments[0].images"_s).toArray().size(), 1);
    QCOMPARE(file.at(u"data.appointments"_s).toArray().size(), 1);
    // A refused "read notification" leaves read_at null in the database.
    QVERIFY(m_fixture.db()
                .scalar(u"SELECT read_at FROM notifications WHERE id = ?"_s, {ids.notification})
                .isNull());
}

void TestServerContract::rejectedInput_data()
{
    addRefusalColumns();

    // A valid registration body that the rows below change one member at a time.
    const QString registration
        = uR"({"name":"Sami","phone":"+96393{n}00","email":"r{n}@example.test","date_of_birth":null,"gender":"male","password":"longenough","password_confirmation":"longenough","clinic_name":"Smile"})"_s;
    // Parses the registration, sets or removes one key, and writes it back compactly. Placeholder
    // text such as "{email}" is kept as a string value and filled per row by fill.
    const auto changed = [&registration](const QString &key, const QJsonValue &value) {
        QJsonObject body = jsonBody(registration);
        // Passing QJsonValue::Undefined removes the key instead of setting it.
        if (value.isUndefined())
            body.remove(key);
        else
            body.insert(key, value);
        return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    };

    QTest::newRow("sign in without password")
        << "POST"_ba << u"/auth/login"_s << uR"({"email":"{email}"})"_s << u"password"_s;
    QTest::newRow("sign in without identifier")
        << "POST"_ba << u"/auth/login"_s << uR"({"password":"secret-pass"})"_s << u"email"_s;
    QTest::newRow("sign in, wrong password")
        << "POST"_ba << u"/auth/login"_s << uR"({"password":"wrong-pass","email":"{email}"})"_s
        << u"email"_s;
    QTest::newRow("sign in, unknown telephone")
        << "POST"_ba << u"/auth/login"_s
        << uR"({"password":"secret-pass","phone":"+15550000000"})"_s << u"phone"_s;
    QTest::newRow("register, e-mail taken")
        << "POST"_ba << u"/auth/register"_s << changed(u"email"_s, u"{email}"_s) << u"email"_s;
    QTest::newRow("register, e-mail taken in other case")
        << "POST"_ba << u"/auth/register"_s << changed(u"email"_s, u"  USER1@Example.TEST "_s)
        << u"email"_s;
    QTest::newRow("register, telephone taken")
        << "POST"_ba << u"/auth/register"_s << changed(u"phone"_s, u"{phone}"_s) << u"phone"_s;
    QTest::newRow("register, national telephone")
        << "POST"_ba << u"/auth/register"_s << changed(u"phone"_s, u"0944123456"_s) << u"phone"_s;
    QTest::newRow("register, bad e-mail")
        << "POST"_ba << u"/auth/register"_s << changed(u"email"_s, u"no-at-sign"_s) << u"email"_s;
    QTest::newRow("register, 7-character password")
        << "POST"_ba << u"/auth/register"_s << changed(u"password"_s, u"seven77"_s)
        << u"password"_s;
    QTest::newRow("register, confirmation differs")
        << "POST"_ba << u"/auth/register"_s << changed(u"password_confirmation"_s, u"longenougH"_s)
        << u"password_confirmation"_s;
    QTest::newRow("register, gender")
        << "POST"_ba << u"/auth/register"_s << changed(u"gender"_s, u"other"_s) << u"gender"_s;
    QTest::newRow("register, birth date")
        << "POST"_ba << u"/auth/register"_s << changed(u"date_of_birth"_s, u"01/02/1990"_s)
        << u"date_of_birth"_s;
    QTest::newRow("register, impossible date")
        << "POST"_ba << u"/auth/register"_s << changed(u"date_of_birth"_s, u"1990-02-30"_s)
        << u"date_of_birth"_s;
    QTest::newRow("register, no clinic")
        << "POST"_ba << u"/auth/register"_s << changed(u"clinic_name"_s, QJsonValue::Undefined)
        << u"clinic_name"_s;
    // The name is the JSON number 5 instead of a string.
    QTest::newRow("register, name a number")
        << "POST"_ba << u"/auth/register"_s << changed(u"name"_s, 5) << u"name"_s;
    QTest::newRow("complete profile, no telephone")
        << "POST"_ba << u"/auth/complete-profile"_s
        << uR"({"name":"A","phone":"","gender":"male","clinic_name":"C"})"_s << u"phone"_s;
    QTest::newRow("theme") << "PUT"_ba << u"/auth/profile"_s << uR"({"theme":"blue"})"_s
                           << u"theme"_s;
    QTest::newRow("language") << "PUT"_ba << u"/auth/profile"_s << uR"({"language":"fr"})"_s
                              << u"language"_s;
    QTest::newRow("profile, blank name")
        << "PUT"_ba << u"/auth/profile"_s
        << uR"({"name":"  ","phone":"{phone}","email":"{email}"})"_s << u"name"_s;
    QTest::newRow("password, wrong current")
        << "PUT"_ba << u"/auth/password"_s
        << uR"({"current_password":"nope-nope","password":"another-pass","password_confirmation":"another-pass"})"_s
        << u"current_password"_s;
    QTest::newRow("forgot password, nothing given")
        << "POST"_ba << u"/auth/forgot-password"_s << u"{}"_s << u"email"_s;
    QTest::newRow("health problem without name")
        << "POST"_ba << u"/health-problem-types"_s << u"{}"_s << u"name_ar"_s;
    // A sort key holding SQL text must be refused as a field error, naming sort.
    QTest::newRow("list, unknown sort key")
        << "GET"_ba << u"/patients?search=&sort=name;DROP TABLE patients&order=asc"_s << QString()
        << u"sort"_s;
    QTest::newRow("list, unknown order")
        << "GET"_ba << u"/patients?sort=name&order=sideways"_s << QString() << u"order"_s;
    QTest::newRow("list, page size 0")
        << "GET"_ba << u"/patients?per_page=0"_s << QString() << u"per_page"_s;
    QTest::newRow("list, bad date")
        << "GET"_ba << u"/patients?date=2025-13-01"_s << QString() << u"date"_s;
    QTest::newRow("list, bad type id")
        << "GET"_ba << u"/patients?treatment_type_id=abc"_s << QString() << u"treatment_type_id"_s;
    QTest::newRow("patient without name")
        << "POST"_ba << u"/patients"_s << uR"({"name":"","age":3})"_s << u"name"_s;
    QTest::newRow("patient age as text")
        << "POST"_ba << u"/patients"_s << uR"({"name":"A","age":"old"})"_s << u"age"_s;
    QTest::newRow("patient age 131")
        << "POST"_ba << u"/patients"_s << uR"({"name":"A","age":131})"_s << u"age"_s;
    QTest::newRow("patient gender")
        << "PUT"_ba << u"/patients/{patient}"_s << uR"({"name":"A","gender":"f"})"_s << u"gender"_s;
    QTest::newRow("medical, pregnant without month")
        << "PUT"_ba << u"/patients/{patient}/medical-record"_s
        << uR"({"medications":[],"allergies":[],"notes":"","marital_status":"married","maternity_status":"pregnant","pregnancy_month":null,"lifestyle_ids":[],"health_problem_ids":[]})"_s
        << u"pregnancy_month"_s;
    QTest::newRow("medical, month 10")
        << "PUT"_ba << u"/patients/{patient}/medical-record"_s
        << uR"({"maternity_status":"pregnant","pregnancy_month":10})"_s << u"pregnancy_month"_s;
    QTest::newRow("medical, unknown lifestyle")
        << "PUT"_ba << u"/patients/{patient}/medical-record"_s << uR"({"lifestyle_ids":[999999]})"_s
        << u"lifestyle_ids"_s;
    QTest::newRow("medical, medications not a list")
        << "PUT"_ba << u"/patients/{patient}/medical-record"_s
        << uR"({"medications":"aspirin, ibuprofen"})"_s << u"medications"_s;
    QTest::newRow("medication check without drug")
        << "POST"_ba << u"/patients/{patient}/check-medication"_s << u"{}"_s << u"medication"_s;
    QTest::newRow("treatment without type")
        << "POST"_ba << u"/patients/{patient}/treatments"_s
        << uR"({"status":"completed","date":"2025-04-01","teeth":[]})"_s << u"treatment_type_id"_s;
    QTest::newRow("treatment, unknown type")
        << "POST"_ba << u"/patients/{patient}/treatments"_s
        << uR"({"treatment_type_id":999999,"status":"completed","date":"2025-04-01"})"_s
        << u"treatment_type_id"_s;
    QTest::newRow("treatment status")
        << "PUT"_ba << u"/treatments/{treatment}"_s
        << uR"({"treatment_type_id":{type},"status":"done","date":"2025-04-01"})"_s << u"status"_s;
    QTest::newRow("treatment date")
        << "POST"_ba << u"/patients/{patient}/treatments"_s
        << uR"({"treatment_type_id":{type},"status":"completed","date":"10/03/2025"})"_s
        << u"date"_s;
    QTest::newRow("tooth 19")
        << "POST"_ba << u"/patients/{patient}/treatments"_s
        << uR"({"treatment_type_id":{type},"status":"completed","date":"2025-04-01","teeth":[{"tooth_number":"19"}]})"_s
        << u"teeth"_s;
    // "11" as a string and 11 as a number count as the same tooth.
    QTest::newRow("tooth twice")
        << "POST"_ba << u"/patients/{patient}/treatments"_s
        << uR"({"treatment_type_id":{type},"status":"completed","date":"2025-04-01","teeth":[{"tooth_number":"11"},{"tooth_number":11}]})"_s
        << u"teeth"_s;
    QTest::newRow("booking without patient")
        << "POST"_ba << u"/appointments"_s << uR"({"date":"2025-03-20","time":"09:15"})"_s
        << u"patient_id"_s;
    QTest::newRow("booking, hour 25")
        << "POST"_ba << u"/appointments"_s
        << uR"({"patient_id":{patient},"date":"2025-03-20","time":"25:00"})"_s << u"time"_s;
    QTest::newRow("booking without date")
        << "PUT"_ba << u"/appointments/{appointment}"_s
        << uR"({"patient_id":{patient},"time":"09:00"})"_s << u"date"_s;
    QTest::newRow("calendar, bad range start")
        << "GET"_ba << u"/appointments?from=2025-3-1&to=2025-03-31"_s << QString() << u"from"_s;
    QTest::newRow("calendar, bad order")
        << "GET"_ba << u"/appointments?order=random()"_s << QString() << u"order"_s;
    QTest::newRow("clinic without name")
        << "POST"_ba << u"/clinics"_s << uR"({"name":""})"_s << u"name"_s;
    QTest::newRow("clinic with a blank name")
        << "POST"_ba << u"/clinics"_s << uR"({"name":"   "})"_s << u"name"_s;
    QTest::newRow("notifications page size")
        << "GET"_ba << u"/notifications?per_page=-1"_s << QString() << u"per_page"_s;
    QTest::newRow("support without message") << "POST"_ba << u"/support/messages"_s
                                             << uR"({"kind":"support","body":" "})"_s << u"body"_s;
    QTest::newRow("support, call-back number")
        << "POST"_ba << u"/support/messages"_s
        << uR"({"kind":"support","body":"Hi","phone":"call me"})"_s << u"phone"_s;
}

void TestServerContract::rejectedInput()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, field);
    ServerFixture::Account account = m_fixture.registerAccount();
    const Ids ids = addRecords(account);
    const HttpResult result = sendRow(*account.http, method, path, body, account, ids);
    // Checks the refusal and the field the row names; an empty string means they match.
    const QString wrong = refusalMismatch(result, field);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // Every refusal must also carry a non-empty message.
    QVERIFY(!result.at(u"message"_s).toString().isEmpty());
}

void TestServerContract::searchTextIsOnlyText()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    // The names contain quotes, a percent sign and Arabic text; the third patient also has a phone
    // number.
    m_fixture.addPatient(http, {{u"name"_s, u"O'Brien \"Bobby\" Tables"_s}});
    m_fixture.addPatient(http, {{u"name"_s, u"Discount 100% Smile"_s}});
    m_fixture.addPatient(http, {{u"name"_s, u"ليلى النجار"_s}, {u"phone"_s, u"+963944555666"_s}});

    const auto names = [&http](const QString &search) {
        QUrlQuery query;
        // The text is percent-encoded before it goes into the query, so characters such as '&',
        // '=' and '%' arrive as part of the search value.
        query.addQueryItem(u"search"_s, QString::fromLatin1(QUrl::toPercentEncoding(search)));
        const HttpResult result = http.get(u"/patients"_s, query);
        QStringList found;
        for (const QJsonValue &row : result.data().toArray())
            found.append(row[u"name"_s].toString());
        found.sort();
        return found;
    };
    // Text that would widen a SQL condition finds nothing, because it is matched as plain text.
    QCOMPARE(names(u"' OR '1'='1"_s), QStringList());
    QCOMPARE(names(u"x'); DROP TABLE patients; --"_s), QStringList());
    QCOMPARE(names(u"\" OR \"\"=\""_s), QStringList());
    // Lower case finds the mixed-case name, so the match ignores case.
    QCOMPARE(names(u"o'brien \"bobby\""_s), QStringList{u"O'Brien \"Bobby\" Tables"_s});
    // "%" finds only the name that contains a literal percent sign, and "_" finds nothing, so
    // neither works as a wildcard.
    QCOMPARE(names(u"%"_s), QStringList{u"Discount 100% Smile"_s});
    QCOMPARE(names(u"_"_s), QStringList());
    // A search for "555" finds the patient by phone number.
    QCOMPARE(names(u"555"_s), QStringList{u"ليلى النجار"_s});
    QCOMPARE(names(u""_s).size(), 3);
    // The database still holds all three patients after the searches, so nothing was deleted.
    QCOMPARE(m_fixture.db()
                 .scalar(u"SELECT COUNT(*) FROM patients WHERE clinic_id = ?"_s, {account.clinicId})
                 .toInt(),
             3);
}

void TestServerContract::uploadsTakeOnlyImages()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const qint64 patient = m_fixture.addPatient(http);
    const qint64 treatment = m_fixture.addTreatment(http, patient);
    const QString path = u"/treatments/%1/images"_s.arg(treatment);

    // A shell script with a .png name is refused with an error on "image", so the name alone is
    // not enough.
    const HttpResult script = http.upload(path,
                                          "#!/bin/sh\necho hello from a picture\n"_ba,
                                          u"photo.png"_s);
    QCOMPARE(script.status, 422);
    QVERIFY(script.errors().contains(u"image"_s));
    const HttpResult huge = http.upload(path,
                                        ServerFixture::tinyPng() + QByteArray(300 * 1024, 'x'),
                                        u"big.png"_s);
    // 300 KiB of extra bytes may be refused either as too large or as not an image.
    QVERIFY(huge.status == 413 || huge.status == 422);

    // A file name with "../" parts is still accepted, and the URL pattern below shows the stored
    // name is 32 hex digits followed by .png.
    const HttpResult stored = http.upload(path, ServerFixture::tinyPng(), u"../../etc/passwd.png"_s);
    QCOMPARE(stored.status, 201);
    const QString url = stored.at(u"data.url"_s).toString();
    QVERIFY2(QRegularExpression(u"^/storage/treatment-images/[0-9a-f]{32}\\.png$"_s)
                 .match(url)
                 .hasMatch(),
             qPrintable(url));

    const HttpResult image = http.fetch(url);
    QCOMPARE(image.status, 200);
    QCOMPARE(image.contentType, "image/png"_ba);
    QCOMPARE(image.body, ServerFixture::tinyPng());
    // A percent-encoded path that climbs out of the storage folder gets 404.
    QCOMPARE(http.fetch(u"/storage/treatment-images/..%2F..%2Fetc%2Fpasswd"_s).status, 404);

    const HttpResult file = http.get(u"/patients/%1"_s.arg(patient));
    QCOMPARE(file.at(u"data.treatments[0].images"_s).toArray().size(), 1);
    QCOMPARE(file.at(u"data.treatments[0].images[0].url"_s).toString(), url);

    // Deleting the picture removes the file as well.
    QCOMPARE(http.del(u"/treatment-images/%1"_s.arg(stored.at(u"data.id"_s).toInteger())).status,
             200);
    // Once the image is deleted, its URL answers 404.
    QCOMPARE(http.fetch(url).status, 404);
}

void TestServerContract::oversizedAndMalformedBodies()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const QByteArray big = "{\"name\":\"" + QByteArray(70 * 1024, 'a') + "\"}";
    // About 70 KiB of JSON is refused with 413.
    QCOMPARE(http.raw("POST", u"/patients"_s, big, "application/json").status, 413);
    // JSON cut off in the middle gets 400 and a message.
    const HttpResult broken = http.raw("POST", u"/patients"_s, "{\"name\": ", "application/json");
    QCOMPARE(broken.status, 400);
    QVERIFY(!broken.at(u"message"_s).toString().isEmpty());
    // A JSON array as the body gets 400.
    QCOMPARE(http.raw("POST", u"/patients"_s, "[1,2]", "application/json").status, 400);
    // 4 << 20 is 4194304 bytes of spaces, refused with 413.
    QCOMPARE(http.raw("POST", u"/patients"_s, QByteArray(4 << 20, ' '), "application/json").status,
             413);

    // Pictures may be larger than JSON bodies, up to their own limit; the connection is
    // still usable after a refusal.
    const qint64 treatment = m_fixture.addTreatment(http, m_fixture.addPatient(http));
    const QString images = u"/treatments/%1/images"_s.arg(treatment);
    // A picture of 200 KiB plus the tiny PNG is accepted.
    QCOMPARE(http.upload(images, ServerFixture::tinyPng() + QByteArray(200 * 1024, '\0'), u"a.png"_s)
                 .status,
             201);
    // A picture with 1 << 20 = 1048576 extra bytes is refused with 413.
    QCOMPARE(http.upload(images, ServerFixture::tinyPng() + QByteArray(1 << 20, '\0'), u"b.png"_s)
                 .status,
             413);
    // The session still works after the refusals: a normal read succeeds, an unknown path gets 404
    // and an unsupported method gets 405.
    QCOMPARE(http.get(u"/patients"_s).status, 200);
    QCOMPARE(http.get(u"/no-such-thing"_s).status, 404);
    QCOMPARE(http.send("PATCH", u"/patients"_s).status, 405);
}

QTEST_GUILESS_MAIN(TestServerContract)
#include "tst_server_contract.moc"
