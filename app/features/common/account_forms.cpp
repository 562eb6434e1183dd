/*
 * Turns the register and profile-completion drafts into JSON request bodies, and holds two form
 * rules: the latest allowed birth date and the new-password check.
 */
#include "features/common/account_forms.h"

#include "core/utils/wire_format.h"

using namespace Qt::StringLiterals;

namespace AccountForms {

namespace {

QJsonValue dateOrNull(const std::optional<QDate> &date)
{
    // An absent date is sent as JSON null rather than left out of the body.
    return date ? QJsonValue(WireFormat::date(*date)) : QJsonValue(QJsonValue::Null);
}

} // namespace

JsonBody registerBody(const RegisterDraft &draft)
{
    JsonBody body;
    // Name, email and clinic name are trimmed; the phone and both passwords are sent exactly as
    // typed.
    body.add(u"name"_s, draft.name.trimmed())
        .add(u"phone"_s, draft.phone)
        .add(u"email"_s, draft.email.trimmed())
        .add(u"date_of_birth"_s, dateOrNull(draft.dateOfBirth))
        .add(u"gender"_s, draft.gender)
        .add(u"password"_s, draft.password)
        .add(u"password_confirmation"_s, draft.confirmation)
        .add(u"clinic_name"_s, draft.clinicName.trimmed());
    return body;
}

JsonBody completionBody(const CompletionDraft &draft)
{
    JsonBody body;
    body.add(u"name"_s, draft.name.trimmed())
        .add(u"phone"_s, draft.phone)
        .add(u"date_of_birth"_s, dateOrNull(draft.dateOfBirth))
        .add(u"gender"_s, draft.gender)
        .add(u"clinic_name"_s, draft.clinicName.trimmed());
    return body;
}

QDate lastBirthDate(const QDateTime &now)
{
    // Gives the calendar day 24 hours before `now`, so today itself is never allowed as a birth
    // date.
    return now.addSecs(-24 * 60 * 60).date();
}

// Returns an error message, or nullopt when the value passes. Emptiness is checked first, so an
// empty value gets "required" rather than "passwordMin"; the length counts UTF-16 units.
std::optional<QString> newPassword(QStringView value, const S &s)
{
    if (value.isEmpty())
        return s(u"required");
    if (value.size() < passwordMinLength)
        return s(u"passwordMin");
    return std::nullopt;
}

} // namespace AccountForms
