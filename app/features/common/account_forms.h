#pragma once

#include "core/l10n/app_strings.h"
#include "core/network/json_body.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// What the registration and profile-completion forms send, and the checks they share, apart from
// the widgets so they can be tested without a window.
namespace AccountForms {

inline constexpr int passwordMinLength = 8;

// The values of the registration form as the user left them.
struct RegisterDraft
{
    QString name;
    QString phone; // E.164
    QString email;
    std::optional<QDate> dateOfBirth;
    QString gender = QStringLiteral("male");
    QString password;     // as typed
    QString confirmation; // as typed
    QString clinicName;
};

// The values of the profile-completion form.
struct CompletionDraft
{
    QString name;
    QString phone; // E.164
    std::optional<QDate> dateOfBirth;
    QString gender = QStringLiteral("male");
    QString clinicName;
};

// name, phone, email, date_of_birth (null when none was chosen), gender, password,
// password_confirmation, clinic_name; texts trimmed except the two passwords.
JsonBody registerBody(const RegisterDraft &draft);
// name, phone, date_of_birth (null when none was chosen), gender, clinic_name.
JsonBody completionBody(const CompletionDraft &draft);

// The latest birth date the picker offers: the day of the moment 24 hours before `now`.
QDate lastBirthDate(const QDateTime &now);

// A new password: empty gives "required", fewer than eight characters "passwordMin"; never
// trimmed, so blanks count as characters.
std::optional<QString> newPassword(QStringView value, const S &s);

} // namespace AccountForms
