/*
 * Builds the JSON body a treatment form sends, reads the treatment id back from the server's
 * reply, and holds the choices the form screen makes without widgets: which types to offer for an
 * age, which note key shows when none fit, how a new pick of teeth keeps the canal texts, and how
 * a stored treatment fills a draft. Every function here is free of state; the two helpers above
 * the namespace serve body() and typesOffered().
 */
#include "features/treatments/treatment_form_rules.h"

#include "core/utils/wire_format.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QJsonValue trimmedOrNull(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Text that is only whitespace goes as JSON null, so "" and "   " both send null.
    return trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed);
}

bool holds(const QList<LookupItem> &types, qint64 id)
{
    return std::any_of(types.cbegin(), types.cend(), [id](const LookupItem &t) {
        return t.id == id;
    });
}

} // namespace

namespace TreatmentFormRules {

QJsonObject body(const TreatmentDraft &draft)
{
    QJsonArray teeth;
    // The teeth go out in the draft's own order, the order they were picked in.
    for (const auto &[number, canal] : draft.teeth)
        teeth.append(
            QJsonObject{{u"tooth_number"_s, number}, {u"canal_length"_s, trimmedOrNull(canal)}});
    return QJsonObject{
        {u"treatment_type_id"_s,
         draft.typeId ? QJsonValue(*draft.typeId) : QJsonValue(QJsonValue::Null)},
        {u"status"_s, draft.status},
        {u"date"_s, WireFormat::date(draft.date)},
        {u"notes"_s, trimmedOrNull(draft.notes)},
        {u"teeth"_s, teeth},
    };
}

std::optional<qint64> replyId(const QJsonValue &reply)
{
    QJsonObject object = reply.toObject();
    // The "data" envelope is looked into only when the top level has no "id": {"data":{"id":7}}
    // gives 7.
    if (!object.contains(u"id"_s) && object.value(u"data"_s).isObject())
        object = object.value(u"data"_s).toObject();
    const QJsonValue id = object.value(u"id"_s);
    // A string id such as "7" is not a double here, so it gives nothing.
    if (!id.isDouble() || !std::isfinite(id.toDouble()))
        return std::nullopt;
    const double whole = std::trunc(id.toDouble());
    // The fraction is dropped (12.9 gives 12), so 0.5 truncates to 0 and is refused; the upper
    // bound keeps the value under 2^53, where a double still holds every integer exactly.
    if (whole < 1 || whole > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

QList<LookupItem> typesOffered(const QList<LookupItem> &allTypes,
                               std::optional<int> age,
                               std::optional<qint64> typeId)
{
    QList<LookupItem> offered;
    std::copy_if(allTypes.cbegin(),
                 allTypes.cend(),
                 std::back_inserter(offered),
                 [age](const LookupItem &t) { return t.matchesAge(age); });
    // The current type is added after those that fit the age, so it shows last in the list.
    if (typeId && !holds(offered, *typeId)) {
        for (const LookupItem &type : allTypes) {
            if (type.id == *typeId)
                offered.append(type);
        }
    }
    return offered;
}

QString noTypesKey(std::optional<int> age)
{
    // An unknown age counts as an adult, and an age equal to the limit counts as a child.
    return !age || *age > LookupItem::childAgeLimit ? u"noAdultTypes"_s : u"noChildTypes"_s;
}

ChosenTeeth rechosen(const ChosenTeeth &old, const QStringList &picked)
{
    ChosenTeeth next;
    for (const QString &number : picked) {
        // Canal texts follow the tooth number, not the position, so reordering keeps them.
        const auto found = std::find_if(old.cbegin(), old.cend(), [&number](const auto &entry) {
            return entry.first == number;
        });
        next.append({number, found != old.cend() ? found->second : QString()});
    }
    return next;
}

TreatmentDraft draftOf(const Treatment &treatment, QDate fallbackDate)
{
    TreatmentDraft draft;
    if (treatment.type)
        draft.typeId = treatment.type->id;
    draft.status = treatment.status;
    draft.notes = treatment.notes.value_or(QString());
    // Only the first ten characters are read, so a timestamp with a time after its date still
    // reads by its date part.
    const QDate date = WireFormat::parseDate(QStringView(treatment.date).left(10));
    draft.date = date.isValid() ? date : fallbackDate;
    for (const TreatmentTooth &tooth : treatment.teeth)
        draft.teeth.append({tooth.toothNumber, tooth.canalLength.value_or(QString())});
    return draft;
}

} // namespace TreatmentFormRules
