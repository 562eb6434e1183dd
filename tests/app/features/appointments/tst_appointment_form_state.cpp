// The appointment form's rules without a window: where its opening values come from, the types
// offered by the patient's age, the past rule and the body it sends.

#include "core/models/model_format_error.h"
#include "features/appointments/appointment_form_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A fixed clock passed to every call, so the rows do not depend on real time. One hour on is
// 17:20:30.
const QDateTime now(QDate(2026, 5, 10), QTime(16, 20, 30));

// Both names carry the id, for example "Type 2", so options are told apart only by id and
// audience.
LookupItem type(qint64 id, const QString &audience)
{
    return LookupItem{id,
                      u"نوع"_s + QString::number(id),
                      u"Type "_s + QString::number(id),
                      audience};
}

// Ids 1 and 2 are for adults and 3 is for children. Expected option lists keep this order.
const QList<LookupItem> allTypes = {type(1, u"adult"_s), type(2, u"adult"_s), type(3, u"child"_s)};

Patient patient(qint64 id, std::optional<int> age)
{
    Patient p;
    p.id = id;
    p.name = u"Patient "_s + QString::number(id);
    p.age = age;
    return p;
}

// Types are compared by id alone, so a change in names cannot break the checks.
QList<qint64> idsOf(const QList<LookupItem> &types)
{
    QList<qint64> ids;
    for (const LookupItem &t : types)
        ids.append(t.id);
    return ids;
}

} // namespace

// Needed so AppointmentFormArgs can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(AppointmentFormArgs)

class TestAppointmentFormState final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialValues_data();
    void initialValues();
    void typesForThePatient_data();
    void typesForThePatient();
    void changingThePatient_data();
    void changingThePatient();
    void pastRule_data();
    void pastRule();
    void body();
    void patientReplies();
};

void TestAppointmentFormState::initialValues_data()
{
    QTest::addColumn<AppointmentFormArgs>("args");
    QTest::addColumn<std::optional<qint64>>("patientId");
    QTest::addColumn<std::optional<qint64>>("typeId");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QDateTime>("starts");
    // This keeps the seconds. Only the rows whose date does not parse expect it unchanged.
    const QDateTime inAnHour = now.addSecs(3600);
    const QDate day(2026, 6, 1);
    // Builds the arguments of a new appointment from its query: patient, date and time. Every
    // other field is left at its default.
    const auto args = [](std::optional<qint64> patientId,
                         std::optional<QString> date,
                         std::optional<QString> time) {
        AppointmentFormArgs a;
        a.patientId = patientId;
        a.date = std::move(date);
        a.time = std::move(time);
        return a;
    };
    QTest::newRow("new, no query") << AppointmentFormArgs() << std::optional<qint64>()
                                   << std::optional<qint64>() << u""_s << inAnHour;
    // With a parsed date and no time, the hour and minute of one hour on are used and the seconds
    // are dropped: 16:20:30 gives 17:20 on the given day.
    QTest::newRow("new with a date and no time: the time of now + 1 h")
        << args(5, u"2026-06-01"_s, std::nullopt) << std::optional<qint64>(5)
        << std::optional<qint64>() << u""_s << QDateTime(day, QTime(17, 20));
    QTest::newRow("a time of 14:30")
        << args(std::nullopt, u"2026-06-01"_s, u"14:30"_s) << std::optional<qint64>()
        << std::optional<qint64>() << u""_s << QDateTime(day, QTime(14, 30));
    QTest::newRow("a time without a colon keeps now + 1 h")
        << args(std::nullopt, u"2026-06-01"_s, u"1430"_s) << std::optional<qint64>()
        << std::optional<qint64>() << u""_s << QDateTime(day, QTime(17, 20));
    // "x:05" keeps the hour of one hour on (17) and takes the minute 05. Each part falls back on
    // its own.
    QTest::newRow("parts that are not numbers keep theirs")
        << args(std::nullopt, u"2026-06-01"_s, u"x:05"_s) << std::optional<qint64>()
        << std::optional<qint64>() << u""_s << QDateTime(day, QTime(17, 5));
    // A date that is not ISO is ignored together with its time, so the start is one hour on,
    // seconds included.
    QTest::newRow("a date that does not parse ignores the time too")
        << args(std::nullopt, u"01/06/2026"_s, u"09:00"_s) << std::optional<qint64>()
        << std::optional<qint64>() << u""_s << inAnHour;

    Appointment edited;
    edited.id = 9;
    edited.date = u"2026-04-02"_s;
    edited.time = u"08:45"_s;
    edited.notes = u"Bring the x-ray"_s;
    edited.patient = patient(21, 30);
    edited.treatmentType = type(2, u"adult"_s);
    AppointmentFormArgs fromEmbedded;
    fromEmbedded.id = 9;
    fromEmbedded.appointment = edited;
    // The query's patient 5 is ignored when editing: the row expects the embedded patient 21.
    fromEmbedded.patientId = 5;
    QTest::newRow("edited, from the embedded records, in the past")
        << fromEmbedded << std::optional<qint64>(21) << std::optional<qint64>(2)
        << u"Bring the x-ray"_s << QDateTime(QDate(2026, 4, 2), QTime(8, 45));
    // With ids set as well, they win over the embedded records: patient 22 instead of 21 and type
    // 1 instead of 2.
    edited.patientId = 22;
    edited.treatmentTypeId = 1;
    AppointmentFormArgs fromIds = fromEmbedded;
    fromIds.appointment = edited;
    QTest::newRow("edited, the ids before the embedded records")
        << fromIds << std::optional<qint64>(22) << std::optional<qint64>(1) << u"Bring the x-ray"_s
        << QDateTime(QDate(2026, 4, 2), QTime(8, 45));
}

void TestAppointmentFormState::initialValues()
{
    QFETCH(AppointmentFormArgs, args);
    QFETCH(std::optional<qint64>, patientId);
    QFETCH(std::optional<qint64>, typeId);
    QFETCH(QString, notes);
    QFETCH(QDateTime, starts);
    // The state is built from the arguments and the given moment only.
    const AppointmentFormState state = AppointmentFormState::initial(args, now);
    QCOMPARE(state.patientId, patientId);
    QCOMPARE(state.typeId, typeId);
    QCOMPARE(state.notes, notes);
    QCOMPARE(state.starts, starts);
    // An edited appointment in the past opens as it is and cannot be saved as it is.
    QCOMPARE(state.futureError(now).has_value(), starts <= now);
}

// The child cut-off is between 13 and 14. A patient with no age counts as an adult.
void TestAppointmentFormState::typesForThePatient_data()
{
    QTest::addColumn<std::optional<int>>("age");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<std::optional<qint64>>("typeId");
    QTest::addColumn<QList<qint64>>("options");
    QTest::addColumn<std::optional<qint64>>("value");
    QTest::addColumn<QString>("hint");
    QTest::newRow("13 is a child") << std::optional(13) << true << std::optional<qint64>()
                                   << QList<qint64>{3} << std::optional<qint64>() << u""_s;
    QTest::newRow("14 is an adult") << std::optional(14) << true << std::optional<qint64>(1)
                                    << QList<qint64>{1, 2} << std::optional<qint64>(1) << u""_s;
    QTest::newRow("no age counts as an adult")
        << std::optional<int>() << true << std::optional<qint64>() << QList<qint64>{1, 2}
        << std::optional<qint64>() << u""_s;
    // A child type already chosen for an adult of 40 stays in the options, in allTypes order (1,
    // 2, 3), and stays selected.
    QTest::newRow("the current type stays selectable whatever the age")
        << std::optional(40) << true << std::optional<qint64>(3) << QList<qint64>{1, 2, 3}
        << std::optional<qint64>(3) << u""_s;
    // A patient not found in the loaded list has no known age, so only the current type is
    // offered.
    QTest::newRow("patient not loaded: the current type alone")
        << std::optional(40) << false << std::optional<qint64>(3) << QList<qint64>{3}
        << std::optional<qint64>(3) << u""_s;
    // With no type either, the options are empty and the adult hint is given. The age of 8 is
    // never seen, because the patient is not in the list.
    QTest::newRow("patient not loaded, no type: nothing, with the adult hint")
        << std::optional(8) << false << std::optional<qint64>() << QList<qint64>{}
        << std::optional<qint64>() << u"noAdultTypes"_s;
}

void TestAppointmentFormState::typesForThePatient()
{
    QFETCH(std::optional<int>, age);
    QFETCH(bool, loaded);
    QFETCH(std::optional<qint64>, typeId);
    QFETCH(QList<qint64>, options);
    QFETCH(std::optional<qint64>, value);
    QFETCH(QString, hint);
    // patientId 4 is always set. "Not loaded" means only that patients has no entry with that id.
    AppointmentFormState state;
    state.patientId = 4;
    if (loaded)
        state.patients = {patient(4, age)};
    state.typeId = typeId;
    const AppointmentTypeChoice choice = state.typeChoice(allTypes);
    QCOMPARE(idsOf(choice.options), options);
    QCOMPARE(choice.value, value);
    // An absent hint reads as an empty string, which is what the rows with no hint expect.
    QCOMPARE(choice.hintKey.value_or(QStringView()).toString(), hint);
}

void TestAppointmentFormState::changingThePatient_data()
{
    QTest::addColumn<qint64>("typeBefore");
    QTest::addColumn<qint64>("newPatient");
    QTest::addColumn<std::optional<qint64>>("typeAfter");
    // Each row moves from one patient to another: 1 is a child of 9, 2 an adult of 35 and 3 has no
    // age (an adult). The type is cleared only when its audience no longer fits.
    QTest::newRow("child to adult clears a child type")
        << qint64(3) << qint64(2) << std::optional<qint64>();
    QTest::newRow("adult to adult keeps the type")
        << qint64(1) << qint64(3) << std::optional<qint64>(1);
    QTest::newRow("adult to child clears an adult type")
        << qint64(1) << qint64(1) << std::optional<qint64>();
}

void TestAppointmentFormState::changingThePatient()
{
    QFETCH(qint64, typeBefore);
    QFETCH(qint64, newPatient);
    QFETCH(std::optional<qint64>, typeAfter);
    AppointmentFormState state;
    // Patients 1, 2 and 3 are set up here: 1 is a child of 9, 2 an adult of 35, and 3 has no age,
    // so counts as an adult.
    state.patients = {patient(1, 9), patient(2, 35), patient(3, std::nullopt)};
    // The first patient is picked to fit the starting type: child type 3 starts on patient 1, and
    // any other type starts on patient 2.
    state.patientId = typeBefore == 3 ? 1 : 2;
    state.typeId = typeBefore;
    state.choosePatient(newPatient, allTypes);
    QCOMPARE(state.patientId, std::optional(newPatient));
    QCOMPARE(state.typeId, typeAfter);
}

void TestAppointmentFormState::pastRule_data()
{
    QTest::addColumn<QDateTime>("starts");
    QTest::addColumn<bool>("refused");
    // The boundary is strict: a start one millisecond after now is allowed, and a start equal to
    // now is refused.
    QTest::newRow("a millisecond later") << now.addMSecs(1) << false;
    QTest::newRow("the same moment") << now << true;
    // 09:00 today is before 16:20:30, so it is refused even though the day is not in the past.
    QTest::newRow("today, earlier than now") << QDateTime(now.date(), QTime(9, 0)) << true;
    QTest::newRow("tomorrow") << now.addDays(1) << false;
}

void TestAppointmentFormState::pastRule()
{
    QFETCH(QDateTime, starts);
    QFETCH(bool, refused);
    AppointmentFormState state;
    state.starts = starts;
    QCOMPARE(state.futureError(now).has_value(), refused);
    if (refused)
        QCOMPARE(state.futureError(now)->toString(), u"appointmentPast"_s);
}

// The body always carries all five keys. An empty type and notes made only of blanks are sent as
// JSON null.
void TestAppointmentFormState::body()
{
    AppointmentFormState state;
    state.patientId = 4;
    state.starts = QDateTime(QDate(2026, 6, 1), QTime(9, 5));
    state.notes = u"   "_s;
    // The time is sent as HH:mm with no seconds, and the date as an ISO day.
    const QJsonObject empty{{u"patient_id"_s, 4},
                            {u"treatment_type_id"_s, QJsonValue::Null},
                            {u"date"_s, u"2026-06-01"_s},
                            {u"time"_s, u"09:05"_s},
                            {u"notes"_s, QJsonValue::Null}};
    QCOMPARE(state.body(), empty);
    state.typeId = 2;
    // Notes are trimmed of spaces and newlines at both ends before sending.
    state.notes = u"  Bring the x-ray \n"_s;
    QCOMPARE(state.body().value(u"treatment_type_id"_s), QJsonValue(2));
    QCOMPARE(state.body().value(u"notes"_s), QJsonValue(u"Bring the x-ray"_s));
}

// Patients may come as a bare array or wrapped in "data". A null "data" gives an empty list.
void TestAppointmentFormState::patientReplies()
{
    const QJsonObject one{{u"id"_s, 4}, {u"name"_s, u"Rana"_s}, {u"age"_s, 9}};
    QCOMPARE(AppointmentFormState::readPatients(QJsonArray{one}).size(), 1);
    QCOMPARE(AppointmentFormState::readPatients(QJsonObject{{u"data"_s, QJsonArray{one, one}}})
                 .size(),
             2);
    QVERIFY(
        AppointmentFormState::readPatients(QJsonObject{{u"data"_s, QJsonValue::Null}}).isEmpty());
    // An element that is not an object makes the whole reply fail with ModelFormatError; it is not
    // skipped.
    QVERIFY_THROWS_EXCEPTION(ModelFormatError,
                             AppointmentFormState::readPatients(QJsonArray{one, u"x"_s}));
}

// A core application without widgets is enough, as no window is made.
QTEST_GUILESS_MAIN(TestAppointmentFormState)
#include "tst_appointment_form_state.moc"
