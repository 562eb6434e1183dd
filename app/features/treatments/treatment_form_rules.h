#pragma once

#include "core/models/lookup_item.h"
#include "core/models/treatment.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The chosen teeth of a treatment in the order they were picked: tooth number (two-digit FDI
// text) to its canal-length text ("" when the tooth has none).
using ChosenTeeth = QList<std::pair<QString, QString>>;

// What the treatment form sends, without any widget.
struct TreatmentDraft
{
    std::optional<qint64> typeId;
    QString status = QStringLiteral("in_progress");
    QDate date;
    QString notes;
    ChosenTeeth teeth;
};

namespace TreatmentFormRules {

// The body of the POST or PUT: treatment_type_id, status, date ("yyyy-MM-dd"), notes (trimmed,
// null when blank) and teeth in pick order, each tooth_number as text and canal_length trimmed
// or null when blank.
QJsonObject body(const TreatmentDraft &draft);

// The treatment id in a POST or PUT reply: its numeric "id" (the integer part), also inside a
// {"data": ...} envelope; nothing when the reply holds no numeric id.
std::optional<qint64> replyId(const QJsonValue &reply);

// The types the form offers a patient of `age`: those that fit the age, then every type of the
// full list with `typeId` when none of those has it, so an edited treatment keeps its type.
QList<LookupItem> typesOffered(const QList<LookupItem> &allTypes,
                               std::optional<int> age,
                               std::optional<qint64> typeId);

// The note under an empty type list: "noAdultTypes" for an adult or unknown age, else
// "noChildTypes".
QString noTypesKey(std::optional<int> age);

// The teeth after the picker returned `picked`: in its order, each keeping its old canal text
// ("" for a tooth that was not chosen before); teeth left out lose theirs.
ChosenTeeth rechosen(const ChosenTeeth &old, const QStringList &picked);

// The fields an edited treatment fills the form with; `fallbackDate` stays when its date does
// not read.
TreatmentDraft draftOf(const Treatment &treatment, QDate fallbackDate);

} // namespace TreatmentFormRules
