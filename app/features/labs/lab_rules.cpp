/*
 * Matches a typed lab name against the saved names, reads the lab names out of a "/labs" reply and
 * checks a typed lab cost. The functions share no state; suggestions calls isKnown so that it
 * offers nothing once the text already names a saved lab.
 */
#include "features/labs/lab_rules.h"

#include "core/models/json_read.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace LabRules {

QStringList suggestions(const QString &typed, const QStringList &known)
{
    // The text is trimmed and lowered once, so every comparison ignores case and outer spaces;
    // typed " acme " with "Acme" saved counts as known and gives no suggestions.
    const QString q = typed.trimmed().toLower();
    if (q.isEmpty() || isKnown(q, known))
        return {};
    QStringList starting;
    QStringList containing;
    for (const QString &name : known) {
        const QString lower = name.toLower();
        if (lower.startsWith(q))
            starting.append(name);
        else if (lower.contains(q))
            containing.append(name);
    }
    // Each group is sorted on its own so that names starting with the text stay ahead; with 3
    // starting and 10 containing, mid(0, 8) keeps the 3 and then the first 5 containing.
    std::sort(starting.begin(), starting.end());
    std::sort(containing.begin(), containing.end());
    return (starting + containing).mid(0, 8);
}

bool isKnown(const QString &name, const QStringList &known)
{
    return std::any_of(known.begin(), known.end(), [&](const QString &k) {
        return k.toLower() == name.toLower();
    });
}

std::optional<QStringList> labNames(const QJsonValue &reply)
{
    if (!reply.isArray())
        return std::nullopt;
    QStringList names;
    const QJsonArray labs = reply.toArray();
    for (const QJsonValue &lab : labs) {
        if (!lab.isObject())
            continue;
        // A missing or non-text "name" reads as empty and is dropped like an empty one.
        const QString name = JsonRead::asText(lab.toObject().value(u"name")).value_or(QString());
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

std::optional<Money> labCost(const QString &text)
{
    const std::optional<Money> value = Money::parse(text);
    // Text that Money::parse refuses and any amount not above the default-constructed Money both
    // give nothing.
    if (!value || *value <= Money())
        return std::nullopt;
    return value;
}

} // namespace LabRules
