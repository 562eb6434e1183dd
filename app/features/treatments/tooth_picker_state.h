#pragma once

#include "core/models/lookup_item.h"
#include "core/models/treatment.h"
#include "features/treatments/tooth_catalog.h"

#include <QColor>
#include <QList>
#include <QStringList>

#include <optional>

// What the tooth selection sheet holds while it is open, and the rules it builds from.
struct ToothPickerState
{
    QStringList selection; // in the order of the taps; a newly chosen tooth goes last
    ToothView view = ToothView::occlusal;
    bool history = true;

    // Adds the tooth at the end, or takes it out when it is chosen already.
    void toggle(int number);
};

namespace ToothPicker {

// The colour of the chosen treatment type, when it is among the offered types.
std::optional<QColor> selectionColor(const QList<LookupItem> &types, std::optional<qint64> typeId);
// The patient's treatments but the one being edited.
QList<Treatment> otherTreatments(const QList<Treatment> &treatments, std::optional<qint64> editedId);
// What the history shows: each tooth in its latest colour from the other treatments, or nothing
// while the history is off.
ToothColorMap historyColors(const QList<Treatment> &others, bool history);
// A type's name in the legend: Arabic in Arabic; in English its English name, or the Arabic one
// when it has none.
QString legendName(const LookupItem &type, bool isAr);

} // namespace ToothPicker
