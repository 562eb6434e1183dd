/*
 * Holds the appointment form's values and rules apart from any widget. initial builds the opening
 * values from the route arguments and a clock reading. typeChoice and choosePatient keep the
 * treatment type consistent with the chosen patient's age. futureError checks the moment against a
 * clock reading, and body turns the values into the save request's JSON. The age rules depend on
 * the shared patients list, which chosenPatient searches, so they apply only once patients read by
 * readPatients are stored there.
 */
#include "features/appointments/appointment_form_state.h"

#include "core/models/json_read.h"
#include "core/utils/wire_format.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A part of a time text as a number, or `fallback` when it is not one.
int numberOr(QStringView part, int fallback)
{
    // Leading and trailing spaces are dropped first, so " 9" gives 9, while "9a" or an empty part
    // gives the fallback.
    bool ok = false;
    const int value = part.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QList<LookupItem> typesWithId(const QList<LookupItem> &types, std::optional<qint64> id)
{
    // With no id nothing can match, so the result is empty.
    QList<LookupItem> matching;
    if (!id)
        return matching;
    std::copy_if(types.cbegin(), types.cend(), std::back_inserter(matching), [&](const auto &t) {
        return t.id == *id;
    });
    return matching;
}

QList<LookupItem> typesForAge(const QList<LookupItem> &types, std::optional<int> age)
{
    QList<LookupItem> matching;
    std::copy_if(types.cbegin(), types.cend(), std::back_inserter(matching), [&](const auto &t) {
        return t.matchesAge(age);
    });
    return matching;
}

} // namespace

AppointmentFormState AppointmentFormState::initial(const AppointmentFormArgs &args,
                                                   const QDateTime &now)
{
    AppointmentFormState state;
    const std::optional<Appointment> &a = args.appointment;
    // The appointment's own id wins over its embedded record, which wins over the route's query.
    if (a && a->patientId)
        state.patientId = a->patientId;
    else if (a && a->patient)
        state.patientId = a->patient->id;
    else
        state.patientId = args.patientId;
    if (a && a->treatmentTypeId)
        state.typeId = a->treatmentTypeId;
    else if (a && a->treatmentType)
        state.typeId = a->treatmentType->id;
    state.notes = a ? a->notes.value_or(QString()) : QString();

    // This default stands whenever no valid date is given; at 14:20 it is 15:20 the same day.
    state.starts = now.addSecs(3600);
    const std::optional<QString> dateText = a ? std::optional(a->date) : args.date;
    const std::optional<QString> timeText = a ? std::optional(a->time) : args.time;
    const QDate day = dateText ? WireFormat::parseDate(dateText->trimmed()) : QDate();
    if (!day.isValid())
        return state;
    int hour = state.starts.time().hour();
    int minute = state.starts.time().minute();
    // Without a colon, the hour and minute stay those of the default. With one, the split yields
    // at least two parts, so part 1 exists.
    if (timeText && timeText->contains(u':')) {
        const QList<QStringView> parts = QStringView(*timeText).split(u':');
        hour = numberOr(parts.at(0), hour);
        minute = numberOr(parts.at(1), minute);
    }
    const QTime time(hour, minute);
    // An out-of-range time such as "25:30" makes QTime invalid. The moment then starts at midnight
    // and the hours and minutes are added as seconds, which gives 01:30 on the next day.
    state.starts = QDateTime(day, time.isValid() ? time : QTime(0, 0));
    if (!time.isValid())
        state.starts = state.starts.addSecs(qint64(hour) * 3600 + qint64(minute) * 60);
    return state;
}

std::optional<Patient> AppointmentFormState::chosenPatient() const
{
    if (!patientId)
        return std::nullopt;
    const auto found = std::find_if(patients.cbegin(), patients.cend(), [this](const Patient &p) {
        return p.id == *patientId;
    });
    if (found == patients.cend())
        return std::nullopt;
    return *found;
}

AppointmentTypeChoice AppointmentFormState::typeChoice(const QList<LookupItem> &allTypes) const
{
    AppointmentTypeChoice choice;
    const std::optional<Patient> patient = chosenPatient();
    // Until patients are loaded, chosenPatient is empty, so only the current type is offered.
    choice.options = patient ? typesForAge(allTypes, patient->age) : typesWithId(allTypes, typeId);
    const auto offered = [&choice](qint64 id) {
        return std::any_of(choice.options.cbegin(), choice.options.cend(), [id](const auto &t) {
            return t.id == id;
        });
    };
    // The current type of an edited appointment stays selectable whatever the patient's age.
    if (typeId && !offered(*typeId))
        choice.options.append(typesWithId(allTypes, typeId));
    // After the append, the current type is offered unless its id is absent from allTypes, in
    // which case no value is set.
    if (typeId && offered(*typeId))
        choice.value = typeId;
    if (patientId && choice.options.isEmpty()) {
        // The hint needs a patient id; an unloaded patient or an unknown age gets the adult hint.
        const bool child = patient && patient->age && *patient->age <= LookupItem::childAgeLimit;
        choice.hintKey = child ? u"noChildTypes" : u"noAdultTypes";
    }
    return choice;
}

void AppointmentFormState::choosePatient(qint64 id, const QList<LookupItem> &allTypes)
{
    patientId = id;
    // With no chosen type there is nothing to keep or drop.
    if (!typeId)
        return;
    const std::optional<Patient> patient = chosenPatient();
    const QList<LookupItem> suiting = typesForAge(allTypes, patient ? patient->age : std::nullopt);
    if (!std::any_of(suiting.cbegin(), suiting.cend(), [this](const auto &t) {
            return t.id == *typeId;
        }))
        typeId.reset();
}

std::optional<QStringView> AppointmentFormState::futureError(const QDateTime &now) const
{
    // A moment equal to `now` counts as past.
    if (starts > now)
        return std::nullopt;
    return u"appointmentPast";
}

QJsonObject AppointmentFormState::body() const
{
    // Notes that are empty or only whitespace are sent as null.
    const QString trimmed = notes.trimmed();
    return {
        {u"patient_id"_s, patientId ? QJsonValue(*patientId) : QJsonValue(QJsonValue::Null)},
        {u"treatment_type_id"_s, typeId ? QJsonValue(*typeId) : QJsonValue(QJsonValue::Null)},
        {u"date"_s, WireFormat::date(starts.date())},
        {u"time"_s, WireFormat::time(starts.time())},
        {u"notes"_s, trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed)},
    };
}

QList<Patient> AppointmentFormState::readPatients(const QJsonValue &reply)
{
    QJsonValue rows = reply;
    // An object reply is unwrapped to its "data" member before it is read as a list.
    if (rows.isObject())
        rows = rows.toObject().value(u"data");
    return JsonRead::recordList<Patient>(rows, QLatin1StringView("patients"));
}
