/*
 * Converts between a stored patient record and the form's Values, and builds the JSON body a save
 * sends. It also derives the phone numbers a picked contact offers and decides whether the user
 * must choose between them, with no widgets involved.
 */
#include "features/patients/patient_form_rules.h"

#include "core/l10n/ascii_digits.h"
#include "core/models/json_read.h"

using namespace Qt::StringLiterals;

namespace PatientForm {

Values fromRecord(const QJsonObject &record)
{
    const auto textOf = [&record](QStringView key) {
        // A missing or non-text member becomes an empty string.
        return JsonRead::asText(record.value(key)).value_or(QString());
    };
    Values values;
    values.name = textOf(u"name");
    // The phone stays optional, unlike the other text fields.
    values.phone = JsonRead::asText(record.value(u"phone"));
    values.address = textOf(u"address");
    values.age = textOf(u"age");
    values.referringDoctor = textOf(u"referring_doctor");
    const QJsonValue gender = record.value(u"gender");
    // A missing or non-string gender leaves the value unset.
    if (gender.isString())
        values.gender = gender.toString();
    return values;
}

QJsonObject body(const Values &values, const QString &phoneText, const QString &phoneE164)
{
    const auto orNull = [](const QString &text) -> QJsonValue {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed);
    };
    QJsonObject body;
    body.insert(u"name"_s, values.name.trimmed());
    // Null is sent when nothing was typed or when the telephone field has no full number;
    // otherwise only the E.164 form goes out.
    body.insert(u"phone"_s,
                phoneText.trimmed().isEmpty() || phoneE164.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                                     : QJsonValue(phoneE164));
    body.insert(u"address"_s, orNull(values.address));
    // After asciiDigits, toInt gives 0 for text that is not a whole number.
    body.insert(u"age"_s, asciiDigits(values.age.trimmed()).toInt());
    body.insert(u"gender"_s, JsonRead::orNull(values.gender));
    body.insert(u"referring_doctor"_s, orNull(values.referringDoctor));
    return body;
}

QStringList contactCandidates(const PickedContact &contact)
{
    QStringList candidates;
    const auto offer = [&candidates](const QString &number) {
        const QString trimmed = number.trimmed();
        // Numbers are compared after trimming. For example, a selected " 0123" with phones "0123"
        // and "0456" gives "0123" and "0456".
        if (!trimmed.isEmpty() && !candidates.contains(trimmed))
            candidates.append(trimmed);
    };
    if (contact.selectedPhone)
        offer(*contact.selectedPhone);
    for (const QString &number : contact.phones)
        offer(number);
    return candidates;
}

bool needsChoice(const PickedContact &contact, const QStringList &candidates)
{
    const bool selected = contact.selectedPhone && !contact.selectedPhone->trimmed().isEmpty();
    // For example, no selection with two candidates needs the sheet, while no selection with one
    // candidate does not, and that candidate is taken.
    return !selected && candidates.size() >= 2;
}

} // namespace PatientForm
