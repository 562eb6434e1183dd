#pragma once

#include "core/models/money.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

class S;

// The lab bills tab's rules, free of widgets.
namespace LabRules {

// The saved lab names offered while a name is typed: none for an empty text or one that a known
// name matches exactly (ignoring case); else the names holding the text (ignoring case), those
// starting with it first, each kind in code-unit order of the name as stored, at most eight.
QStringList suggestions(const QString &typed, const QStringList &known);

// Whether `name` is among the known names, ignoring case.
bool isKnown(const QString &name, const QStringList &known);

// The names of a "/labs" reply: each object's "name" as text, empty ones dropped; nothing when
// the reply is not a list.
std::optional<QStringList> labNames(const QJsonValue &reply);

// The lab cost: an amount above 0 written with a point ("12,5", "inf" and "1e999" are refused).
std::optional<Money> labCost(const QString &text);

} // namespace LabRules
