/*
 * Builds the JSON bodies of the profile, password and support requests and parses the clinics
 * reply; optional support texts are sent as JSON null when empty.
 */
#include "features/more/more_requests.h"

#include "core/models/json_read.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace MoreRequests {

namespace {

QJsonValue textOrNull(const QString &text)
{
    // An empty string becomes JSON null rather than "".
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

JsonBody profileBody(const QString &name, const QString &phone, const QString &email)
{
    JsonBody body;
    // The phone number goes untrimmed, as the caller passes it.
    body.add(u"name"_s, name.trimmed()).add(u"phone"_s, phone).add(u"email"_s, email.trimmed());
    return body;
}

JsonBody passwordBody(const QString &current, const QString &password, const QString &confirmation)
{
    JsonBody body;
    body.add(u"current_password"_s, current)
        .add(u"password"_s, password)
        .add(u"password_confirmation"_s, confirmation);
    return body;
}

JsonBody supportBody(const QString &kind,
                     const QString &subject,
                     const QString &message,
                     const QString &phone)
{
    JsonBody body;
    body.add(u"kind"_s, kind)
        .add(u"subject"_s, textOrNull(subject.trimmed()))
        .add(u"body"_s, message.trimmed())
        .add(u"phone"_s, textOrNull(phone));
    return body;
}

std::optional<QString> telLink(const QString &number)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    QString digits = number;
    // Only white space is removed; "+20 100  123" becomes "tel:+20100123", and every other
    // character is kept.
    digits.remove(blanks);
    if (digits.isEmpty())
        return std::nullopt;
    return u"tel:"_s + digits;
}

QList<Clinic> readClinics(const QJsonValue &reply)
{
    // The list is read from the reply's "clinics" key.
    return JsonRead::recordList<Clinic>(reply, QLatin1StringView("clinics"));
}

} // namespace MoreRequests
