/*
 * Keeps the sheet's selection in tap order and derives what the sheet shows from its options: the
 * selection colour, the treatments other than the edited one, the history colours and legend
 * names.
 */
#include "features/treatments/tooth_picker_state.h"

void ToothPickerState::toggle(int number)
{
    const QString key = QString::number(number);
    // removeOne takes out the first match and reports it; only when nothing was removed is the
    // tooth appended at the end.
    if (!selection.removeOne(key))
        selection.append(key);
}

namespace ToothPicker {

std::optional<QColor> selectionColor(const QList<LookupItem> &types, std::optional<qint64> typeId)
{
    if (!typeId)
        return std::nullopt;
    for (const LookupItem &t : types)
        if (t.id == *typeId)
            return ToothCatalog::typeColor(t);
    return std::nullopt;
}

QList<Treatment> otherTreatments(const QList<Treatment> &treatments, std::optional<qint64> editedId)
{
    QList<Treatment> others;
    for (const Treatment &t : treatments)
        if (!editedId || t.id != *editedId)
            others.append(t);
    return others;
}

ToothColorMap historyColors(const QList<Treatment> &others, bool history)
{
    return history ? ToothCatalog::lastTypeColors(others) : ToothColorMap();
}

QString legendName(const LookupItem &type, bool isAr)
{
    if (isAr)
        return type.nameAr;
    // An English name that is present but empty also falls back to the Arabic one.
    return type.nameEn && !type.nameEn->isEmpty() ? *type.nameEn : type.nameAr;
}

} // namespace ToothPicker
