// Arbitrary bytes through the JSON parser into every record reader. A reader may refuse its input
// with ModelFormatError, never otherwise; it must not crash, leak or trip a sanitizer, and what
// the writable records write must read back to the same record.
#include "core/l10n/app_strings.h"
#include "core/models/models.h"
#include "core/utils/media_url.h"
#include "core/utils/money_config.h"
#include "core/utils/phone_countries.h"
#include "core/utils/validators.h"
#include "core/utils/wire_format.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A reader either returns a record or throws ModelFormatError, and any other exception escapes to
// the fuzzer. The round-trip check runs only for types that have toJson, and an error with an
// empty detail or message aborts.
template<typename T>
void tryRead(const QJsonObject &json)
{
    try {
        const T record = T::fromJson(json);
        if constexpr (requires { record.toJson(); }) {
            if (!(T::fromJson(record.toJson()) == record))
                std::abort();
        }
    } catch (const ModelFormatError &error) {
        if (error.detail().isEmpty() || error.message().isEmpty())
            std::abort();
    }
}

// The same object is tried as each record type in turn, and most types refuse it.
void readAsEveryRecord(const QJsonObject &json)
{
    tryRead<AppUser>(json);
    tryRead<Clinic>(json);
    tryRead<LookupItem>(json);
    tryRead<Patient>(json);
    tryRead<Appointment>(json);
    tryRead<Treatment>(json);
    tryRead<TreatmentTooth>(json);
    tryRead<TreatmentImage>(json);
    tryRead<Invoice>(json);
    tryRead<PaymentItem>(json);
    tryRead<LabBill>(json);
    tryRead<AppNote>(json);
}

// The helpers that screens apply to members of these records straight from the server.
void useMember(const QJsonValue &value)
{
    // A value that is not text becomes an empty string, so the text helpers still run on it.
    const QString text = JsonRead::asText(value).value_or(QString());
    (void) JsonRead::asInt(value);
    const Money amount = Money::fromJson(value);
    (void) amount.text();
    (void) amount.text(Money::Style::NegativeKeepsDecimals);
    (void) amount.text(Money::Style::Unformatted);
    (void) amount.toJson();
    (void) (amount + amount - amount);
    (void) WireFormat::parseDate(JsonRead::asDateString(value));
    (void) WireFormat::parseTime(text);
    // fieldText is exercised only for text that parses as money.
    if (const std::optional<Money> typed = Money::parse(text))
        (void) typed->fieldText();
    (void) resolveMediaUrl(text, u"https://clinic.example.com/api"_s);
    const ParsedPhone phone = PhoneCountries::parse(text);
    (void) PhoneCountries::e164(phone.country, phone.national);
    (void) PhoneCountries::validate(phone.country, text, u"invalid"_s, true, u"required"_s);
    (void) PhoneCountries::looksLikePhoneStart(text);
    (void) FieldValidators::email(text, u"required"_s, u"invalid"_s);
    (void) FieldValidators::age(text, u"required"_s, u"invalid"_s);
    (void) currencyLabel(S(true), text);
    (void) S(false)(text);
}

// The top-level value has depth 0 and values up to depth 4 are read, so the object in
// [[[[[{}]]]]], at depth 5, is skipped.
void visit(const QJsonValue &value, int depth)
{
    // Replies nest records a few levels deep (a patient file holds treatments holding teeth).
    if (depth > 4)
        return;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        readAsEveryRecord(object);
        for (auto it = object.begin(); it != object.end(); ++it) {
            useMember(it.value());
            visit(it.value(), depth + 1);
        }
    } else if (value.isArray()) {
        // Every array is also tried as an appointment list; a refusal there is expected and
        // ignored.
        try {
            (void) JsonRead::recordList<Appointment>(value);
        } catch (const ModelFormatError &) {
        }
        for (const QJsonValue &element : value.toArray())
            visit(element, depth + 1);
    } else {
        useMember(value);
    }
}

} // namespace

// libFuzzer calls this once for each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Returning -1 tells libFuzzer to keep inputs over 64 KiB out of its corpus.
    if (size > 64 * 1024)
        return -1;
    // fromRawData does not copy, so the bytes are valid only during this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     qsizetype(size));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Malformed JSON stops here; a valid document is always an object or an array.
    if (error.error != QJsonParseError::NoError)
        return 0;
    if (document.isObject())
        visit(document.object(), 0);
    else if (document.isArray())
        visit(document.array(), 0);
    return 0;
}
