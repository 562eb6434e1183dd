#pragma once

#include "features/patients/contacts_picker.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The patient form's rules, without widgets: what a stored record fills in, the body a save sends
// and the numbers a picked contact offers.
namespace PatientForm {

// What the form's fields hold, as typed.
struct Values
{
    QString name;
    std::optional<QString> phone; // a full number in any shape (from the record), or nothing
    QString address;
    QString age;
    std::optional<QString> gender; // "male" or "female" once chosen
    QString referringDoctor;

    friend bool operator==(const Values &, const Values &) = default;
};

// The fields of a record read for editing; a missing member gives an empty field.
Values fromRecord(const QJsonObject &record);

// The body of a save. `phoneText` is the number as typed and `phoneE164` the telephone field's
// full number: no digits typed sends null, as does a blank address or referring doctor. The age
// is sent as an integer; the form has checked it before.
QJsonObject body(const Values &values, const QString &phoneText, const QString &phoneE164);

// The numbers a picked contact offers, in order: the one selected in the picker, then the
// contact's own; trimmed, without blanks and without repeats.
QStringList contactCandidates(const PickedContact &contact);

// Whether the choice sheet is needed: no number was selected in the picker and there are at
// least two candidates.
bool needsChoice(const PickedContact &contact, const QStringList &candidates);

} // namespace PatientForm
