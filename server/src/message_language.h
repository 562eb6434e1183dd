#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>
#include <utility>

// Every text the server sends to a client, worded in the language of the request being answered
// on this thread: Arabic when its Accept-Language header asks for "ar" first, English otherwise.
//
// The catalogue in message_language.cpp is the only source of those texts: a handler names a
// `Message` and gives its values, and gets back a `Text`, the one type that error replies,
// field errors and success messages accept. So a message cannot be added in one language only.
namespace MessageLanguage {

// Sets the language for the request answered on this thread until it goes out of scope.
class Scope final
{
public:
    explicit Scope(const QByteArray &acceptLanguage);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    bool m_previous = false;
};

bool isArabic();

// %1, %2... in a wording stand for the values given with it, in that order. A value that names a
// field is the field's name from fieldName().
enum class Message {
    CredentialsMismatch,
    Unauthenticated,
    NotFound,
    TooManyAttempts,
    IdentifierRequired,
    EmailTaken,
    PhoneTaken,
    CurrentPasswordWrong,
    PasswordConfirmationMismatch,
    PasswordTooShort,
    NothingToChange,
    ResetRequested,
    PasswordChanged,
    SignedOut,
    AccountDeleted,
    NoClinic,
    ClinicForbidden,

    BodyNotObject,
    RequestTooLarge,
    ServerError,
    MethodNotAllowed,
    InvalidUnicode,

    PatientDeleted,
    AppointmentDeleted,
    TreatmentDeleted,
    PictureDeleted,
    LabBillDeleted,
    ExpenseDeleted,
    MedicalRecordSaved,
    AllNotificationsRead,
    NotificationRead,

    PatientMissing,
    TreatmentTypeMissing,
    RangeReversed,
    PregnancyMonthMissing,
    LifestyleMissing,     // the id
    HealthProblemMissing, // the id
    SupportKindShape,     // an example kind
    ToothNotFdi,
    ToothTwice, // the tooth number
    CanalNotText,
    CanalTooLong,
    NotMultipart,  // the content type to send
    ImageTooLarge, // the limit in MB
    ImageKind,
    PictureUnreadable, // the limit in megapixels
    InvoiceBelowPaid,  // amount, currency
    InvoiceCurrencyLocked,
    PayInInvoiceCurrency, // currency
    PaymentAboveOwed,     // amount, currency
    SettlementAboveOwed,  // amount, currency, lab

    FieldRequired,        // field
    FieldNotText,         // field
    FieldTooLong,         // field, characters
    FieldNotId,           // field
    FieldNotWholeInRange, // field, lowest, highest
    FieldNotDate,         // field
    FieldNotTime,         // field
    FieldNotOneOf,        // field, list()
    FieldNotEmail,        // field
    FieldNotPhone,        // field
    FieldNotList,         // field
    ListTooLong,          // field, entries
    ListEntryNotText,     // field
    ListEntryTooLong,     // field, characters
    IdListTooLong,        // field, entries
    ListEntryNotId,       // field
    ObjectListTooLong,    // field, entries
    ListEntryNotObject,   // field
    AmountNotNumber,      // field
    AmountNegative,       // field
    AmountNotPositive,    // field
    AmountTooLarge,       // field
    AmountDecimals,       // field
    TotalTooLarge,        // field, currency, the largest total
    NotClinicCurrency,    // field, list() of the clinic's currencies

    HeaderTooLarge,
    RequestTimeout,
    NotHttp1, // the protocol expected
    LengthNotNumber,
    LengthTwice,
    LengthRequired,
    ServerBusy,

    Count
};

// A message worded for the current request; only text() makes one.
class Text final
{
public:
    const QString &toString() const { return m_text; }

private:
    friend Text text(Message message, const QStringList &values);
    explicit Text(QString text)
        : m_text(std::move(text))
    {}

    QString m_text;
};

Text text(Message message, const QStringList &values = {});

// The name of a request field inside a message: "date of birth" for date_of_birth in English,
// its Arabic name (or, for a field the catalogue does not name, the English one) in Arabic.
QString fieldName(const QString &key);

// Values listed in a message: "a, b" in English, "a، b" in Arabic.
QString list(const QStringList &values);

// The catalogue, for the tests that check it whole.
struct Wording
{
    Message message;
    QStringView english;
    QStringView arabic;
};
std::span<const Wording> wordings();

struct FieldWording
{
    QStringView key;
    QStringView arabic;
};
std::span<const FieldWording> fieldWordings();

} // namespace MessageLanguage
