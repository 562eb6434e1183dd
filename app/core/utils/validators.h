#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Form field checks: each gives the error text the caller passed in, or nothing when the value is
// acceptable. Telephone numbers are checked by PhoneCountries::validate.
class FieldValidators final
{
public:
    FieldValidators() = delete;

    // Empty after trimming: message.
    static std::optional<QString> required(QStringView value, const QString &message);
    // Trimmed; empty gives requiredMessage, a text that is not name@host.domain invalidMessage.
    static std::optional<QString> email(QStringView value,
                                        const QString &requiredMessage,
                                        const QString &invalidMessage);
    // Not trimmed: blanks are compared with the password like any other character.
    static std::optional<QString> confirmPassword(QStringView value,
                                                  QStringView password,
                                                  const QString &requiredMessage,
                                                  const QString &mismatchMessage);
    // Trimmed; a whole number from 0 to 130, its digits in ASCII or in Arabic script.
    static std::optional<QString> age(QStringView value,
                                      const QString &requiredMessage,
                                      const QString &invalidMessage);
};
