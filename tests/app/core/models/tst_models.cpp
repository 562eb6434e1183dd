/*
 * Checks that each record type's fromJson accepts well-formed JSON, throws ModelFormatError for an
 * id or member of the wrong kind, and fills defaults for null or missing members. Small snippets
 * are parsed through parseValue and object. Recorded replies are loaded with fixture and read with
 * JsonRead::recordList. The readers table maps a record name to a lambda that calls that type's
 * fromJson and discards the result, so data rows can name a record as text and test only whether
 * reading throws. Further cases cover the JsonRead conversion helpers, clinic currency
 * normalisation, round trips through toJson, and lookup labels and age matching.
 */
#include "core/models/models.h"
#include "money_checks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

// Lets QTest data columns hold optional strings and optional ints, which the birth date, canal
// length and asInt rows need; without these declarations addColumn and QFETCH would not compile
// for those types.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Returns the single value of a JSON snippet. A parse error ends the whole run through qFatal
// instead of failing one row, so malformed test data cannot pass as an expected ModelFormatError.
QJsonValue parseValue(const QByteArray &json)
{
    // Wrapped in a list so that bare values (null, 3.7, "x") parse as well.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]", &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json.constData());
    // The wrapper array holds exactly one element, so index 0 is the parsed snippet.
    return document.array().at(0);
}

// A snippet that is not an object gives an empty QJsonObject, because toObject returns an empty
// object for other kinds.
QJsonObject object(const QByteArray &json)
{
    return parseValue(json).toObject();
}

// Loads a recorded reply from the test data directory. A missing file aborts the run, but the
// bytes are parsed without an error check, so invalid JSON gives a null document whose object()
// and array() are empty.
QJsonDocument fixture(const QString &name)
{
    QFile file(QStringLiteral(QUILLARA_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll());
}

using Reader = std::function<void(const QJsonObject &)>;

// Built once on first call and shared by every data function and test. Each lambda lets any
// exception from fromJson escape and drops the parsed record. value() on an unknown name would
// return an empty std::function, and calling it throws std::bad_function_call.
const QHash<QString, Reader> &readers()
{
    static const QHash<QString, Reader> all{
        {u"AppUser"_s, [](const QJsonObject &o) { AppUser::fromJson(o); }},
        {u"Clinic"_s, [](const QJsonObject &o) { Clinic::fromJson(o); }},
        {u"LookupItem"_s, [](const QJsonObject &o) { LookupItem::fromJson(o); }},
        {u"Patient"_s, [](const QJsonObject &o) { Patient::fromJson(o); }},
        {u"Appointment"_s, [](const QJsonObject &o) { Appointment::fromJson(o); }},
        {u"Treatment"_s, [](const QJsonObject &o) { Treatment::fromJson(o); }},
        {u"TreatmentTooth"_s, [](const QJsonObject &o) { TreatmentTooth::fromJson(o); }},
        {u"TreatmentImage"_s, [](const QJsonObject &o) { TreatmentImage::fromJson(o); }},
        {u"Invoice"_s, [](const QJsonObject &o) { Invoice::fromJson(o); }},
        {u"PaymentItem"_s, [](const QJsonObject &o) { PaymentItem::fromJson(o); }},
        {u"LabBill"_s, [](const QJsonObject &o) { LabBill::fromJson(o); }},
        {u"AppNote"_s, [](const QJsonObject &o) { AppNote::fromJson(o); }},
    };
    return all;
}

} // namespace

class TestModels final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idMustBeAnInteger_data();
    void idMustBeAnInteger();
    void wrongKindFails_data();
    void wrongKindFails();
    void nullsAndMissingMembersTakeDefaults();
    void clinicCurrencies_data();
    void clinicCurrencies();
    void userFlagsAndDates_data();
    void userFlagsAndDates();
    void userSurvivesItsOwnJson();
    void lookupMatchesAge_data();
    void lookupMatchesAge();
    void lookupLabel();
    void toothAndCanal_data();
    void toothAndCanal();
    void labBillName_data();
    void labBillName();
    void appointmentTime_data();
    void appointmentTime();
    void asInt_data();
    void asInt();
    void asDouble_data();
    void asDouble();
    void asDateString_data();
    void asDateString();
    void recordedReplies();
};

// Crosses every record type except TreatmentTooth with each id case. Only the integer row and the
// 1.0 row are expected to read, and every other id kind must throw.
void TestModels::idMustBeAnInteger_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("reads");

    // Each pair is a row label and an object whose id varies. A missing id and a null id are both
    // rejected, so an id is required and never defaulted.
    const QList<QPair<const char *, QByteArray>> cases{
        {"integer", R"({"id": 5})"},
        // The JSON parser folds 1.0 into the integer 1, so it is indistinguishable and accepted.
        {"whole number with a fraction", R"({"id": 1.0})"},
        {"missing", R"({})"},
        {"null", R"({"id": null})"},
        {"fraction", R"({"id": 3.7})"},
        {"digit text", R"({"id": "5"})"},
        {"boolean", R"({"id": true})"},
        {"object", R"({"id": {"id": 5}})"},
    };
    // QHash key order is unspecified, so row order can differ between runs. Row names stay unique
    // because each one joins the record name with the case label.
    for (const QString &record : readers().keys()) {
        if (record == u"TreatmentTooth")
            continue; // has no id
        for (const auto &[name, json] : cases) {
            // qstrcmp compares the label text, because name is a const char pointer and == would
            // compare addresses.
            const bool reads = qstrcmp(name, "integer") == 0
                               || qstrcmp(name, "whole number with a fraction") == 0;
            QTest::addRow("%s, %s", qPrintable(record), name) << record << json << reads;
        }
    }
}

// A row expected to read simply calls the reader, and any exception fails it. A row expected to
// fail must throw ModelFormatError; another exception type, or none, fails the row.
void TestModels::idMustBeAnInteger()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(bool, reads);
    const Reader read = readers().value(record);
    if (reads)
        read(object(json));
    else
        QVERIFY_THROWS_EXCEPTION(ModelFormatError, read(object(json)));
}

// Each row gives one member of one record the wrong JSON kind and keeps a valid id, so that member
// is the only cause of the expected ModelFormatError. Nested records are covered too: clinics in a
// user, a patient in an appointment, and teeth, images and payments in their parents.
void TestModels::wrongKindFails_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("user name is a number") << u"AppUser"_s << R"({"id":1,"name":5})"_ba;
    QTest::newRow("user phone is a number") << u"AppUser"_s << R"({"id":1,"phone":963})"_ba;
    QTest::newRow("user clinics is an object") << u"AppUser"_s << R"({"id":1,"clinics":{}})"_ba;
    // A clinics entry must be an object. A bare number throws, and so does a nested clinic with a
    // text id, which shows that nested records follow the same id rule.
    QTest::newRow("user clinic is a number") << u"AppUser"_s << R"({"id":1,"clinics":[3]})"_ba;
    QTest::newRow("user clinic has a text id")
        << u"AppUser"_s << R"({"id":1,"clinics":[{"id":"3"}]})"_ba;
    QTest::newRow("clinic address is a list") << u"Clinic"_s << R"({"id":1,"address":[]})"_ba;
    QTest::newRow("lookup English name is a number")
        << u"LookupItem"_s << R"({"id":1,"name_en":3})"_ba;
    QTest::newRow("patient address is a number") << u"Patient"_s << R"({"id":1,"address":5})"_ba;
    QTest::newRow("patient initials is a boolean")
        << u"Patient"_s << R"({"id":1,"initials":false})"_ba;
    QTest::newRow("appointment patient is text")
        << u"Appointment"_s << R"({"id":1,"patient":"Omar"})"_ba;
    // A nested patient without an id throws even though the outer appointment is valid.
    QTest::newRow("appointment nested patient has no id")
        << u"Appointment"_s << R"({"id":1,"patient":{"name":"Omar"}})"_ba;
    QTest::newRow("appointment treatment type is a number")
        << u"Appointment"_s << R"({"id":1,"treatment_type":5})"_ba;
    QTest::newRow("appointment patient id is text")
        << u"Appointment"_s << R"({"id":1,"patient_id":"41"})"_ba;
    QTest::newRow("appointment status is a number")
        << u"Appointment"_s << R"({"id":1,"status":2})"_ba;
    QTest::newRow("treatment type is a list") << u"Treatment"_s << R"({"id":1,"type":[]})"_ba;
    QTest::newRow("treatment tooth is a number") << u"Treatment"_s << R"({"id":1,"teeth":[11]})"_ba;
    QTest::newRow("treatment images is text") << u"Treatment"_s << R"({"id":1,"images":"a"})"_ba;
    QTest::newRow("image url is a number") << u"TreatmentImage"_s << R"({"id":1,"url":5})"_ba;
    QTest::newRow("invoice payments is an object")
        << u"Invoice"_s << R"({"id":1,"payments":{"id":1}})"_ba;
    QTest::newRow("invoice payment without id")
        << u"Invoice"_s << R"({"id":1,"payments":[{"amount":5}]})"_ba;
    QTest::newRow("invoice notes is a number") << u"Invoice"_s << R"({"id":1,"notes":1})"_ba;
    QTest::newRow("payment notes is a list") << u"PaymentItem"_s << R"({"id":1,"notes":[]})"_ba;
    // A numeric currency is rejected, unlike the numeric lab name and the numeric lookup audience
    // further down, which are read as text.
    QTest::newRow("lab bill currency is a number")
        << u"LabBill"_s << R"({"id":1,"currency":840})"_ba;
    QTest::newRow("note title is a number") << u"AppNote"_s << R"({"id":1,"title":1})"_ba;
    QTest::newRow("note body is an object") << u"AppNote"_s << R"({"id":1,"body":{}})"_ba;
}

void TestModels::wrongKindFails()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(ModelFormatError, readers().value(record)(object(json)));
}

// Every tested record is read from an object where every member it reads is null, and again from a
// bare id object. Both must give the same defaults, so null and absent members are treated alike.
void TestModels::nullsAndMissingMembersTakeDefaults()
{
    const QByteArray nulls = R"({"id":1,"name":null,"email":null,"phone":null,"gender":null,
        "language":null,"theme":null,"clinics":null,"notes":null,"status":null,"patient":null,
        "treatment_type":null,"type":null,"teeth":null,"images":null,"payments":null,
        "currency":null,"title":null,"body":null,"read_at":null,"audience":null,"time":null})";
    for (const QByteArray &json : {nulls, R"({"id":1})"_ba}) {
        const AppUser user = AppUser::fromJson(object(json));
        QCOMPARE(user.language, u"ar");
        QCOMPARE(user.theme, u"light");
        QCOMPARE(user.phone, std::nullopt);
        QVERIFY(user.clinics.isEmpty());
        // profileCompleted defaults to true, not false, when the flag is null or missing.
        QVERIFY(user.profileCompleted);

        const Appointment appointment = Appointment::fromJson(object(json));
        QCOMPARE(appointment.status, u"scheduled");
        QCOMPARE(appointment.time, QString());
        QCOMPARE(appointment.date, QString());
        // Optional nested records and ids stay empty instead of holding a zero-filled record.
        QVERIFY(!appointment.patient && !appointment.treatmentType && !appointment.patientId);

        const Treatment treatment = Treatment::fromJson(object(json));
        QCOMPARE(treatment.status, u"in_progress");
        QVERIFY(!treatment.type && treatment.teeth.isEmpty() && treatment.images.isEmpty());

        const Invoice invoice = Invoice::fromJson(object(json));
        QCOMPARE(invoice.currency, u"USD");
        // Money() is the zero amount, so a missing total reads as zero.
        QCOMPARE(invoice.totalAmount, Money());
        QVERIFY(invoice.payments.isEmpty());

        QCOMPARE(LookupItem::fromJson(object(json)).audience, u"adult");
        // A missing lab bill date stays nullopt, while the appointment date and time default to
        // empty strings.
        QCOMPARE(LabBill::fromJson(object(json)).date, std::nullopt);

        const AppNote note = AppNote::fromJson(object(json));
        QCOMPARE(note.title, QString());
        // With read_at null or missing, the note counts as unread.
        QVERIFY(!note.isRead());
    }
}

// When currencies is missing, null, not a list, empty, or holds only blank or null entries, the
// clinic falls back to USD and SYP with USD as default. Entries are trimmed and upper-cased. A
// default_currency that is not in the list falls back to the first entry.
void TestModels::clinicCurrencies_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("currencies");
    QTest::addColumn<QString>("defaultCurrency");
    QTest::addColumn<bool>("single");

    const QStringList fallback{u"USD"_s, u"SYP"_s};
    QTest::newRow("no currencies") << R"({"id":1})"_ba << fallback << u"USD"_s << false;
    QTest::newRow("null currencies")
        << R"({"id":1,"currencies":null})"_ba << fallback << u"USD"_s << false;
    QTest::newRow("not a list") << R"({"id":1,"currencies":"USD"})"_ba << fallback << u"USD"_s
                                << false;
    QTest::newRow("empty list") << R"({"id":1,"currencies":[]})"_ba << fallback << u"USD"_s
                                << false;
    QTest::newRow("all blank") << R"({"id":1,"currencies":[" ","",null]})"_ba << fallback
                               << u"USD"_s << false;
    // A list left with one currency after normalising sets single even though no flag is given.
    QTest::newRow("one, lower case with a blank")
        << R"({"id":1,"currencies":["usd "]})"_ba << QStringList{u"USD"_s} << u"USD"_s << true;
    // eur is not among the currencies, so the default becomes the first one, USD.
    QTest::newRow("default not in the list")
        << R"({"id":1,"currencies":["USD","AED"],"default_currency":"eur"})"_ba
        << QStringList{u"USD"_s, u"AED"_s} << u"USD"_s << false;
    QTest::newRow("default normalised")
        << R"({"id":1,"currencies":["USD","AED"],"default_currency":" aed"})"_ba
        << QStringList{u"USD"_s, u"AED"_s} << u"AED"_s << false;
    // single_currency true keeps both currencies in the list. With no default_currency the default
    // is the first entry, SYP.
    QTest::newRow("single flag with two currencies")
        << R"({"id":1,"currencies":["SYP","USD"],"single_currency":true})"_ba
        << QStringList{u"SYP"_s, u"USD"_s} << u"SYP"_s << true;
    // The flag must be a JSON boolean. The number 1 is ignored, so with two currencies single
    // stays false.
    QTest::newRow("single flag that is not a boolean")
        << R"({"id":1,"currencies":["SYP","USD"],"single_currency":1})"_ba
        << QStringList{u"SYP"_s, u"USD"_s} << u"SYP"_s << false;
}

// QTEST compares each field with the named column of the current row.
void TestModels::clinicCurrencies()
{
    QFETCH(QByteArray, json);
    const Clinic clinic = Clinic::fromJson(object(json));
    QTEST(clinic.currencies, "currencies");
    QTEST(clinic.defaultCurrency, "defaultCurrency");
    QTEST(clinic.singleCurrency, "single");
}

// profile_completed turns false only for the JSON boolean false; 0, the text no and null all keep
// the true default. An empty or day-first birth date gives nullopt, and a date followed by a time
// keeps only the date part.
void TestModels::userFlagsAndDates_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("profileCompleted");
    QTest::addColumn<std::optional<QString>>("dateOfBirth");

    QTest::newRow("false") << R"({"id":1,"profile_completed":false})"_ba << false
                           << std::optional<QString>();
    QTest::newRow("zero") << R"({"id":1,"profile_completed":0})"_ba << true
                          << std::optional<QString>();
    QTest::newRow("no") << R"({"id":1,"profile_completed":"no"})"_ba << true
                        << std::optional<QString>();
    QTest::newRow("null") << R"({"id":1,"profile_completed":null})"_ba << true
                          << std::optional<QString>();
    QTest::newRow("empty birth date")
        << R"({"id":1,"date_of_birth":""})"_ba << true << std::optional<QString>();
    QTest::newRow("day first birth date")
        << R"({"id":1,"date_of_birth":"01/02/1990"})"_ba << true << std::optional<QString>();
    QTest::newRow("birth date with a time")
        << R"({"id":1,"date_of_birth":"1990-02-01 00:00:00"})"_ba << true
        << std::optional<QString>(u"1990-02-01"_s);
}

void TestModels::userFlagsAndDates()
{
    QFETCH(QByteArray, json);
    const AppUser user = AppUser::fromJson(object(json));
    QTEST(user.profileCompleted, "profileCompleted");
    QTEST(user.dateOfBirth, "dateOfBirth");
}

// The fixture user must come back equal after toJson and a trip through JSON text, compared with
// AppUser's operator==.
void TestModels::userSurvivesItsOwnJson()
{
    const AppUser user = AppUser::fromJson(fixture(u"auth_me.json"_s).object());
    const QJsonObject written = user.toJson();
    // Through text, as the session stores it.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(written).toJson()).object();
    QCOMPARE(AppUser::fromJson(reread), user);

    // Empty members are written as explicit JSON null, not left out, as the second clinic's
    // address here and the sparse user's phone below show.
    QVERIFY(written.value("clinics"_L1).toArray().at(1).toObject().value("address"_L1).isNull());
    // The birth date is written back as the date alone.
    QCOMPARE(written.value("date_of_birth"_L1).toString(), u"1990-02-01");

    // Only id and a false flag are set. This checks that false survives the round trip, because
    // reading a missing flag would give true.
    AppUser sparse;
    sparse.id = 2;
    sparse.profileCompleted = false;
    const QJsonObject sparseJson = sparse.toJson();
    QVERIFY(sparseJson.contains("phone"_L1) && sparseJson.value("phone"_L1).isNull());
    QCOMPARE(AppUser::fromJson(sparseJson), sparse);

    // A lookup item holding only an Arabic name and a child audience must read back equal.
    LookupItem item;
    item.id = 5;
    item.nameAr = u"حشوة"_s;
    item.audience = u"child"_s;
    QCOMPARE(LookupItem::fromJson(item.toJson()), item);
}

// A child entry matches ages 0 to 13. An adult entry matches ages from 14 and an unknown age,
// while an unknown age never matches a child entry. Audience text other than the exact lowercase
// child behaves as adult, as the Child row shows.
void TestModels::lookupMatchesAge_data()
{
    QTest::addColumn<QString>("audience");
    QTest::addColumn<std::optional<int>>("age");
    QTest::addColumn<bool>("matches");

    QTest::newRow("child, 0") << u"child"_s << std::optional<int>(0) << true;
    QTest::newRow("child, 13") << u"child"_s << std::optional<int>(13) << true;
    QTest::newRow("child, 14") << u"child"_s << std::optional<int>(14) << false;
    QTest::newRow("child, unknown age") << u"child"_s << std::optional<int>() << false;
    QTest::newRow("adult, unknown age") << u"adult"_s << std::optional<int>() << true;
    QTest::newRow("adult, 13") << u"adult"_s << std::optional<int>(13) << false;
    QTest::newRow("adult, 14") << u"adult"_s << std::optional<int>(14) << true;
    // Only the exact word marks a child entry.
    QTest::newRow("Child, 5") << u"Child"_s << std::optional<int>(5) << false;
}

// Only audience is set on a default item, so matchesAge is checked on that field alone.
void TestModels::lookupMatchesAge()
{
    QFETCH(QString, audience);
    QFETCH(std::optional<int>, age);
    LookupItem item;
    item.audience = audience;
    QTEST(item.matchesAge(age), "matches");
}

// label(true) gives the Arabic name. label(false) gives the English name unless it is empty or
// null, and then falls back to the Arabic one.
void TestModels::lookupLabel()
{
    const auto label = [](const QByteArray &json, bool isAr) {
        return LookupItem::fromJson(object(json)).label(isAr);
    };
    QCOMPARE(label(R"({"id":1,"name_ar":"حشوة","name_en":"Filling"})", true), u"حشوة");
    QCOMPARE(label(R"({"id":1,"name_ar":"حشوة","name_en":"Filling"})", false), u"Filling");
    QCOMPARE(label(R"({"id":1,"name_ar":"حشوة","name_en":""})", false), u"حشوة");
    QCOMPARE(label(R"({"id":1,"name_ar":"حشوة","name_en":null})", false), u"حشوة");
    // A numeric audience is read as its text, 7, instead of being rejected.
    QCOMPARE(LookupItem::fromJson(object(R"({"id":1,"audience":7})")).audience, u"7");
}

// TreatmentTooth accepts both snake_case and camelCase keys and uses the camelCase one when the
// snake_case member is null. A canal length is trimmed. Blank text or the word null after trimming
// gives nullopt, and a number becomes its text.
void TestModels::toothAndCanal_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("tooth");
    QTest::addColumn<std::optional<QString>>("canal");

    // The tooth number 11 arrives as a JSON number and is stored as text.
    QTest::newRow("number and the text null")
        << R"({"tooth_number":11,"canal_length":"  null "})"_ba << u"11"_s
        << std::optional<QString>();
    QTest::newRow("camel case keys")
        << R"({"toothNumber":"36"})"_ba << u"36"_s << std::optional<QString>();
    // Both snake_case members are null, so toothNumber 21 and the trimmed canalLength 18 are used.
    QTest::newRow("snake case null falls back")
        << R"({"tooth_number":null,"toothNumber":21,"canal_length":null,"canalLength":" 18 "})"_ba
        << u"21"_s << std::optional<QString>(u"18"_s);
    QTest::newRow("canal as a number") << R"({"tooth_number":"46","canal_length":19.5})"_ba
                                       << u"46"_s << std::optional<QString>(u"19.5"_s);
    QTest::newRow("blank canal") << R"({"tooth_number":"46","canal_length":"  "})"_ba << u"46"_s
                                 << std::optional<QString>();
    // With no members the tooth number is an empty string. TreatmentTooth has no id, so an empty
    // object reads without throwing.
    QTest::newRow("nothing") << R"({})"_ba << QString() << std::optional<QString>();
}

void TestModels::toothAndCanal()
{
    QFETCH(QByteArray, json);
    const TreatmentTooth tooth = TreatmentTooth::fromJson(object(json));
    QTEST(tooth.toothNumber, "tooth");
    QTEST(tooth.canalLength, "canal");
}

// lab_name wins over lab.name. A null lab_name falls back to the nested lab object's name, and a
// numeric lab_name becomes its text.
void TestModels::labBillName_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("labName");

    QTest::newRow("lab name") << R"({"id":1,"lab_name":"Alpha","lab":{"name":"Beta"}})"_ba
                              << u"Alpha"_s;
    QTest::newRow("null lab name, lab object")
        << R"({"id":1,"lab_name":null,"lab":{"name":"Alpha"}})"_ba << u"Alpha"_s;
    QTest::newRow("neither") << R"({"id":1})"_ba << QString();
    // Unlike other wrong kinds, a text lab member does not throw; it only yields an empty name.
    QTest::newRow("lab is not an object") << R"({"id":1,"lab":"Alpha"})"_ba << QString();
    QTest::newRow("numeric lab name") << R"({"id":1,"lab_name":42})"_ba << u"42"_s;
}

void TestModels::labBillName()
{
    QFETCH(QByteArray, json);
    QTEST(LabBill::fromJson(object(json)).labName, "labName");
}

// A time with seconds is cut to hours and minutes, so 09:30:00 becomes 09:30. Text of five
// characters or fewer, such as 9:30, is kept whole.
void TestModels::appointmentTime_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("time");

    QTest::newRow("with seconds") << R"({"id":1,"time":"09:30:00"})"_ba << u"09:30"_s;
    QTest::newRow("hours and minutes") << R"({"id":1,"time":"14:05"})"_ba << u"14:05"_s;
    QTest::newRow("shorter text kept whole") << R"({"id":1,"time":"9:30"})"_ba << u"9:30"_s;
    QTest::newRow("missing") << R"({"id":1})"_ba << QString();
}

void TestModels::appointmentTime()
{
    QFETCH(QByteArray, json);
    QTEST(Appointment::fromJson(object(json)).time, "time");
}

// asInt reads JSON numbers, cutting fractions toward zero (-12.9 gives -12), and trimmed digit
// text. Fraction text, words, booleans and out-of-range numbers give nullopt.
void TestModels::asInt_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<std::optional<int>>("expected");

    QTest::newRow("null") << "null"_ba << std::optional<int>();
    QTest::newRow("integer") << "12"_ba << std::optional<int>(12);
    QTest::newRow("fraction cut toward zero") << "-12.9"_ba << std::optional<int>(-12);
    QTest::newRow("digit text") << R"(" 12 ")"_ba << std::optional<int>(12);
    QTest::newRow("fraction text") << R"("12.5")"_ba << std::optional<int>();
    QTest::newRow("word") << R"("twelve")"_ba << std::optional<int>();
    QTest::newRow("boolean") << "true"_ba << std::optional<int>();
    // 1e12 is far above the 32-bit int maximum of 2147483647, so it gives nullopt instead of a
    // wrapped value.
    QTest::newRow("beyond int") << "1e12"_ba << std::optional<int>();
}

void TestModels::asInt()
{
    QFETCH(QByteArray, value);
    QTEST(JsonRead::asInt(parseValue(value)), "expected");
}

// asDouble returns 0.0 for anything it cannot read: null, words, comma decimals, inf text and
// objects. Numeric text is parsed with a point as the decimal separator.
void TestModels::asDouble_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("null") << "null"_ba << 0.0;
    QTest::newRow("number") << "12.5"_ba << 12.5;
    QTest::newRow("text") << R"("12.5")"_ba << 12.5;
    QTest::newRow("not a number") << R"("twelve")"_ba << 0.0;
    QTest::newRow("comma decimal") << R"("12,5")"_ba << 0.0;
    QTest::newRow("infinity text") << R"("inf")"_ba << 0.0;
    QTest::newRow("object") << R"({"a":1})"_ba << 0.0;
}

void TestModels::asDouble()
{
    QFETCH(QByteArray, value);
    QTEST(JsonRead::asDouble(parseValue(value)), "expected");
}

// A date string and a trimmed timestamp both give their yyyy-MM-dd date. One-digit month or day
// fields, non-ASCII digits and JSON numbers give an empty string.
void TestModels::asDateString_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("null") << "null"_ba << QString();
    QTest::newRow("date") << R"("2024-05-01")"_ba << u"2024-05-01"_s;
    QTest::newRow("timestamp") << R"(" 2024-05-01T10:00:00Z")"_ba << u"2024-05-01"_s;
    QTest::newRow("short fields") << R"("2024-5-1")"_ba << QString();
    QTest::newRow("Arabic-Indic digits") << R"("٢٠٢٤-٠٥-٠١")"_ba << QString();
    QTest::newRow("number") << "20240501"_ba << QString();
}

void TestModels::asDateString()
{
    QFETCH(QByteArray, value);
    QTEST(JsonRead::asDateString(parseValue(value)), "expected");
}

// Reads recorded server replies from start to end and checks chosen fields, so the models are
// exercised on nested lists and objects as well as on crafted snippets.
void TestModels::recordedReplies()
{
    const AppUser user = AppUser::fromJson(fixture(u"auth_me.json"_s).object());
    QCOMPARE(user.clinics.size(), 2);
    QCOMPARE(user.clinics[0].currencies, (QStringList{u"USD"_s, u"SYP"_s, u"AED"_s}));
    QCOMPARE(user.clinics[0].defaultCurrency, u"SYP");
    QCOMPARE(user.clinics[1].countryCode, u"963"_s);
    QCOMPARE(user.clinics[1].currencies, (QStringList{u"USD"_s, u"SYP"_s}));

    const QJsonObject file = fixture(u"patient_file.json"_s).object();
    const Patient patient = Patient::fromJson(file);
    QCOMPARE(patient.age, 12);
    // recordList reads each element of a JSON list with the record's fromJson and keeps their
    // order.
    const auto treatments = JsonRead::recordList<Treatment>(file.value("treatments"_L1));
    QCOMPARE(treatments.size(), 2);
    QCOMPARE(treatments[0].date, u"2025-03-04");
    QCOMPARE(treatments[0].teeth[0].toothNumber, u"75");
    QVERIFY(!treatments[0].teeth[0].canalLength);
    // The second tooth's canal length is kept as text starting with a bracket; it is not parsed
    // further.
    QVERIFY(treatments[0].teeth[1].canalLength->startsWith(u'['));
    QCOMPARE(treatments[0].images[1].url, u"http://127.0.0.1:8000/storage/b.png");
    // type is optional, so this dereference relies on the fixture supplying a treatment type.
    QVERIFY(treatments[0].type->isChild());
    QCOMPARE(treatments[1].status, u"in_progress");
    const auto appointments = JsonRead::recordList<Appointment>(file.value("appointments"_L1));
    QCOMPARE(appointments[0].time, u"09:30");
    QCOMPARE(appointments[0].patient->age, 12);
    QCOMPARE(appointments[0].treatmentTypeId, 5);
    QVERIFY(appointments[1].isCancelled());

    // invoices.json is a top-level array, so it is passed with array().
    const auto invoices = JsonRead::recordList<Invoice>(fixture(u"invoices.json"_s).array());
    QCOMPARE(invoices[0].totalAmount, amount(u"150.5"));
    QCOMPARE(invoices[0].payments.size(), 2);
    QCOMPARE(invoices[0].payments[1].amount, amount(u"40"));
    QCOMPARE(invoices[0].payments[1].date, u"2025-02-15");
    // Large whole amounts such as 1500000 must be read exactly.
    QCOMPARE(invoices[1].remainingAmount, amount(u"1500000"));

    const auto bills = JsonRead::recordList<LabBill>(fixture(u"lab_bills.json"_s).array());
    QCOMPARE(bills[0].amount, amount(u"85"));
    QCOMPARE(bills[1].labName, u"Beta Ceramics");
    QCOMPARE(bills[1].date, std::nullopt);

    // The notes sit under the data member of the notification reply.
    const auto notes = JsonRead::recordList<AppNote>(
        fixture(u"notifications.json"_s).object().value("data"_L1));
    QVERIFY(!notes[0].isRead() && notes[1].isRead());
    QCOMPARE(notes[1].title, QString());

    const QJsonObject lookups = fixture(u"lookups.json"_s).object();
    const auto types = JsonRead::recordList<LookupItem>(lookups.value("treatment_types"_L1));
    // label(false) returns the Arabic name here, which by the fallback rule means this lookup has
    // an empty or null English name.
    QCOMPARE(types[1].label(false), u"بتر لب");
    QCOMPARE(JsonRead::recordList<LookupItem>(lookups.value("health_problem_types"_L1))[0].audience,
             u"adult");

    // One bad id anywhere in a list makes the whole recordList call throw; the element is not
    // skipped.
    QVERIFY_THROWS_EXCEPTION(ModelFormatError,
                             JsonRead::recordList<Patient>(fixture(u"broken_id.json"_s).array()));
    // Not a list at all.
    QVERIFY_THROWS_EXCEPTION(ModelFormatError,
                             JsonRead::recordList<AppNote>(
                                 fixture(u"notifications.json"_s).object()));
}

// Runs without a GUI application object. The moc include supplies the meta-object code for the
// class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
