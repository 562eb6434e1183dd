#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class QObject;

// A contact as the platform's contacts picker hands it over; each part may be missing.
struct PickedContact
{
    std::optional<QString> fullName;
    QStringList phones;
    // The number the user picked in the platform's own sheet, when it offers one.
    std::optional<QString> selectedPhone;
};

// The picker could not be opened or failed while it was open.
class ContactsPickerError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The platform's contacts picker: one operation, select a contact with a phone number. A platform
// that offers one publishes it in the lookup; tests publish a fake.
class ContactsPicker
{
public:
    virtual ~ContactsPicker();

    // Completes with the contact, or nothing when the user cancelled; throws ContactsPickerError
    // when the picker cannot be used.
    virtual QCoro::Task<std::optional<PickedContact>> pickContact() = 0;

    // The picker published above `context`, else the desktop's: no contacts service is registered
    // there, so every pick fails.
    static ContactsPicker *of(const QObject *context);
};
