#pragma once

#include "core/models/clinic.h"
#include "core/network/json_body.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// What the profile, clinics and support pages send and read, apart from their
// widgets. The readers throw ModelFormatError on a reply of the wrong shape.
namespace MoreRequests {

// PUT /auth/profile: name and e-mail trimmed, the telephone number in E.164.
JsonBody profileBody(const QString &name, const QString &phone, const QString &email);
// PUT /auth/password: the three passwords exactly as typed.
JsonBody passwordBody(const QString &current, const QString &password, const QString &confirmation);
// POST /support/messages: the subject trimmed or null when empty, the message trimmed, the
// telephone number or null when none was entered.
JsonBody supportBody(const QString &kind,
                     const QString &subject,
                     const QString &message,
                     const QString &phone);

// The "tel:" address of a support number with every run of white space removed; nothing when no
// character is left.
std::optional<QString> telLink(const QString &number);

// GET /clinics: a list of clinics; an absent reply is an empty list.
QList<Clinic> readClinics(const QJsonValue &reply);
} // namespace MoreRequests
