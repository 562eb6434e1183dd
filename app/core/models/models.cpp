// The reading rules of every server record. Only `id` is strict; everything else has a lenient
// default, but a value of a plainly wrong kind (a number where text belongs) fails the record
// rather than being shown as something it is not.
#include "core/models/models.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace JsonRead;

namespace {

// Built once and returned by reference; used when the server sends no usable code, so currencies
// is never empty when defaultCurrency takes its first() entry.
const QStringList &fallbackCurrencies()
{
    static const QStringList codes{u"USD"_s, u"SYP"_s};
    return codes;
}

// Codes are compared after trimming and upper-casing, so " usd " matches "USD"; a value for which
// asText gives nothing becomes an empty string, which callers skip.
QString normalisedCode(const QJsonValue &value)
{
    return asText(value).value_or(QString()).trimmed().toUpper();
}

// The value under the first of two keys that is not null (servers send either spelling).
QJsonValue firstPresent(const QJsonObject &json, QLatin1StringView key, QLatin1StringView other)
{
    // A null member and a missing key both fall through to the other spelling: {"tooth_number":
    // null, "toothNumber": "11"} gives "11". With neither present, the second lookup's result is
    // returned as is.
    const QJsonValue value = json.value(key);
    if (!value.isNull() && !value.isUndefined())
        return value;
    return json.value(other);
}

// Turns an empty text into no value, so optional fields hold nullopt rather than "".
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

Clinic Clinic::fromJson(const QJsonObject &json)
{
    Clinic clinic;
    clinic.id = requiredId(json);
    clinic.name = text(json, "name"_L1);
    clinic.phone = optionalText(json, "phone"_L1);
    clinic.address = optionalText(json, "address"_L1);
    clinic.countryCode = asText(json.value("country_code"_L1));

    // Only an array is read; empty codes are dropped and duplicates are kept, so ["usd", "", " syp
    // "] gives USD, SYP.
    const QJsonValue codes = json.value("currencies"_L1);
    if (codes.isArray()) {
        for (const QJsonValue &code : codes.toArray()) {
            const QString normalised = normalisedCode(code);
            if (!normalised.isEmpty())
                clinic.currencies.append(normalised);
        }
    }
    // No usable code at all falls back to USD and SYP.
    if (clinic.currencies.isEmpty())
        clinic.currencies = fallbackCurrencies();

    // A default that is missing or not listed falls back to the first currency: with USD, SYP and
    // default "eur", defaultCurrency is USD.
    const QString defaultCode = normalisedCode(json.value("default_currency"_L1));
    clinic.defaultCurrency = clinic.currencies.contains(defaultCode) ? defaultCode
                                                                     : clinic.currencies.first();
    // Only a JSON true counts from the server; the string "true" does not. A list of one code is
    // single-currency whatever the server says.
    clinic.singleCurrency = json.value("single_currency"_L1) == QJsonValue(true)
                            || clinic.currencies.size() < 2;
    return clinic;
}

QJsonObject Clinic::toJson() const
{
    return QJsonObject{
        {u"id"_s, id},
        {u"name"_s, name},
        {u"phone"_s, orNull(phone)},
        {u"address"_s, orNull(address)},
        {u"country_code"_s, orNull(countryCode)},
        {u"currencies"_s, QJsonArray::fromStringList(currencies)},
        {u"default_currency"_s, defaultCurrency},
        {u"single_currency"_s, singleCurrency},
    };
}

// Date of birth goes through nonEmpty, so an empty or missing one stays unset instead of holding
// "".
AppUser AppUser::fromJson(const QJsonObject &json)
{
    AppUser user;
    user.id = requiredId(json);
    user.name = text(json, "name"_L1);
    user.email = text(json, "email"_L1);
    user.phone = optionalText(json, "phone"_L1);
    user.dateOfBirth = nonEmpty(asDateString(json.value("date_of_birth"_L1)));
    user.gender = optionalText(json, "gender"_L1);
    user.language = text(json, "language"_L1, u"ar"_s);
    user.theme = text(json, "theme"_L1, u"light"_s);
    user.clinics = recordList<Clinic>(json.value("clinics"_L1), "clinics"_L1);
    // Only an explicit false sends the user to profile completion.
    user.profileCompleted = json.value("profile_completed"_L1) != QJsonValue(false);
    return user;
}

// Clinics are written through Clinic::toJson, so they keep the normalised currencies and default
// chosen when they were read.
QJsonObject AppUser::toJson() const
{
    QJsonArray clinicArray;
    for (const Clinic &clinic : clinics)
        clinicArray.append(clinic.toJson());
    return QJsonObject{
        {u"id"_s, id},
        {u"name"_s, name},
        {u"phone"_s, orNull(phone)},
        {u"email"_s, email},
        {u"date_of_birth"_s, orNull(dateOfBirth)},
        {u"gender"_s, orNull(gender)},
        {u"language"_s, language},
        {u"theme"_s, theme},
        {u"profile_completed"_s, profileCompleted},
        {u"clinics"_s, clinicArray},
    };
}

// Only the exact text "child" counts; any other audience, a misspelt one included, is treated as
// adult.
bool LookupItem::isChild() const
{
    return audience == u"child";
}

// An entry matches when its audience and the patient's side of childAgeLimit agree: age 13 takes
// only child entries, age 14 or an unknown age only adult ones.
bool LookupItem::matchesAge(std::optional<int> age) const
{
    const bool patientIsChild = age.has_value() && *age <= childAgeLimit;
    return isChild() == patientIsChild;
}

// English only when asked for and present and not empty; an empty English name falls back to the
// Arabic one.
QString LookupItem::label(bool isAr) const
{
    if (!isAr && nameEn && !nameEn->isEmpty())
        return *nameEn;
    return nameAr;
}

LookupItem LookupItem::fromJson(const QJsonObject &json)
{
    LookupItem item;
    item.id = requiredId(json);
    item.nameAr = text(json, "name_ar"_L1);
    item.nameEn = optionalText(json, "name_en"_L1);
    // A missing audience becomes "adult"; any text is kept as sent, so only exactly "child" makes
    // isChild true.
    item.audience = asText(json.value("audience"_L1)).value_or(u"adult"_s);
    return item;
}

QJsonObject LookupItem::toJson() const
{
    return QJsonObject{
        {u"id"_s, id},
        {u"name_ar"_s, nameAr},
        {u"name_en"_s, orNull(nameEn)},
        {u"audience"_s, audience},
    };
}

Patient Patient::fromJson(const QJsonObject &json)
{
    Patient patient;
    patient.id = requiredId(json);
    patient.name = text(json, "name"_L1);
    patient.phone = optionalText(json, "phone"_L1);
    // An age asInt does not give stays unset, which matchesAge treats as an adult.
    patient.age = asInt(json.value("age"_L1));
    patient.gender = optionalText(json, "gender"_L1);
    // Checked for kind, not kept.
    optionalText(json, "address"_L1);
    optionalText(json, "referring_doctor"_L1);
    optionalText(json, "initials"_L1);
    return patient;
}

Appointment Appointment::fromJson(const QJsonObject &json)
{
    Appointment appointment;
    appointment.id = requiredId(json);
    appointment.date = asDateString(json.value("date"_L1));
    // hh:mm:ss on the wire; a shorter text is kept whole.
    appointment.time = asText(json.value("time"_L1)).value_or(QString()).left(5);
    appointment.notes = optionalText(json, "notes"_L1);
    appointment.status = text(json, "status"_L1, u"scheduled"_s);
    // The nested patient and treatment type are optional, and the bare patient_id and
    // treatment_type_id are kept alongside them, so a reply may carry either form or both.
    if (const auto patient = optionalObject(json, "patient"_L1))
        appointment.patient = Patient::fromJson(*patient);
    if (const auto type = optionalObject(json, "treatment_type"_L1))
        appointment.treatmentType = LookupItem::fromJson(*type);
    appointment.patientId = optionalInteger(json, "patient_id"_L1);
    appointment.treatmentTypeId = optionalInteger(json, "treatment_type_id"_L1);
    return appointment;
}

// Teeth carry no id, so nothing in a tooth is strict; a tooth with neither key spelling gets an
// empty number, which is not trimmed.
TreatmentTooth TreatmentTooth::fromJson(const QJsonObject &json)
{
    TreatmentTooth tooth;
    tooth.toothNumber = asText(firstPresent(json, "tooth_number"_L1, "toothNumber"_L1))
                            .value_or(QString());
    const QString canal = asText(firstPresent(json, "canal_length"_L1, "canalLength"_L1))
                              .value_or(QString())
                              .trimmed();
    // A blank canal length or the literal text "null" (also " null " after trimming) leaves
    // canalLength unset.
    if (!canal.isEmpty() && canal != u"null")
        tooth.canalLength = canal;
    return tooth;
}

TreatmentImage TreatmentImage::fromJson(const QJsonObject &json)
{
    TreatmentImage image;
    image.id = requiredId(json);
    image.url = text(json, "url"_L1);
    return image;
}

Treatment Treatment::fromJson(const QJsonObject &json)
{
    Treatment treatment;
    treatment.id = requiredId(json);
    treatment.status = text(json, "status"_L1, u"in_progress"_s);
    treatment.date = asDateString(json.value("date"_L1));
    treatment.notes = optionalText(json, "notes"_L1);
    if (const auto type = optionalObject(json, "type"_L1))
        treatment.type = LookupItem::fromJson(*type);
    treatment.teeth = recordList<TreatmentTooth>(json.value("teeth"_L1), "teeth"_L1);
    treatment.images = recordList<TreatmentImage>(json.value("images"_L1), "images"_L1);
    return treatment;
}

PaymentItem PaymentItem::fromJson(const QJsonObject &json)
{
    // The id and notes are read only for their checks, since PaymentItem keeps neither.
    requiredId(json);
    optionalText(json, "notes"_L1);
    PaymentItem payment;
    // A missing, null or unreadable amount becomes 0 rather than failing the payment.
    payment.amount = Money::fromJson(json.value("amount"_L1));
    payment.date = asDateString(json.value("date"_L1));
    return payment;
}

Invoice Invoice::fromJson(const QJsonObject &json)
{
    Invoice invoice;
    invoice.id = requiredId(json);
    // Total, paid and remaining are each read as sent; none is derived from another or from the
    // payments, so they may disagree.
    invoice.totalAmount = Money::fromJson(json.value("total_amount"_L1));
    // The currency is kept as sent, without the trimming and upper-casing clinic codes get.
    invoice.currency = text(json, "currency"_L1, u"USD"_s);
    invoice.paidAmount = Money::fromJson(json.value("paid_amount"_L1));
    invoice.remainingAmount = Money::fromJson(json.value("remaining_amount"_L1));
    invoice.payments = recordList<PaymentItem>(json.value("payments"_L1), "payments"_L1);
    // Checked for kind, not kept, as for payments.
    optionalText(json, "notes"_L1);
    return invoice;
}

LabBill LabBill::fromJson(const QJsonObject &json)
{
    LabBill bill;
    bill.id = requiredId(json);
    // A flat lab_name text wins; otherwise the name of a nested lab object is used, so {"lab":
    // {"name": "X"}} gives X; with neither the name stays empty.
    if (const auto name = asText(json.value("lab_name"_L1))) {
        bill.labName = *name;
    } else if (const QJsonValue lab = json.value("lab"_L1); lab.isObject()) {
        bill.labName = asText(lab.toObject().value("name"_L1)).value_or(QString());
    }
    bill.amount = Money::fromJson(json.value("amount"_L1));
    bill.currency = text(json, "currency"_L1, u"USD"_s);
    // A missing or empty date leaves date unset, unlike Treatment and PaymentItem, which keep "".
    bill.date = nonEmpty(asDateString(json.value("date"_L1)));
    return bill;
}

AppNote AppNote::fromJson(const QJsonObject &json)
{
    AppNote note;
    note.id = requiredId(json);
    note.title = text(json, "title"_L1);
    note.body = text(json, "body"_L1);
    // Kept as the text sent, not passed through asDateString, so any time part stays; an absent
    // value leaves readAt unset.
    note.readAt = asText(json.value("read_at"_L1));
    return note;
}
