#pragma once

// The patients list's filter state, its sort rules and the query it sends: widget-free, tested
// on its own (tests/app/features/patients/tst_patient_filters.cpp).

#include "core/l10n/app_strings.h"
#include "core/models/lookup_item.h"
#include "core/network/http_client.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// What the list is narrowed and ordered by. It lives only in the page.
struct PatientFilters
{
    std::optional<QString> gender;         // "male", "female", or all
    std::optional<qint64> treatmentTypeId; // a treatment type's id, or all
    std::optional<QDate> date;
    QString sort = QStringLiteral("created_at");
    QString order = QStringLiteral("desc"); // "asc" or "desc"

    // Anything but the default state: a filter set, or another sort key or order.
    bool isActive() const;

    // The query of "/patients" for the search text (trimmed): search, then the filters that are
    // set, sort, order and a page of 50. Dates go out as "yyyy-MM-dd" in ASCII digits.
    ApiQuery query(const QString &search) const;

    friend bool operator==(const PatientFilters &, const PatientFilters &) = default;
};

namespace PatientSort {
// The sort keys in the order the filter dialog offers them.
const QList<QString> &keys();
// The string-table key of a sort key's label; "date" for a key that is not one of them.
QStringView labelKey(QStringView key);
// The order choosing `key` leads to: the last treatment newest first, the nearest appointment
// soonest first; the other keys keep `current`.
QString orderAfterChoosing(QStringView key, const QString &current);
} // namespace PatientSort

// One active filter as the page shows it above the list: a removable chip.
struct ActivePatientFilter
{
    QString label;
    QString objectName;
    // Takes this filter (alone) back to its default.
    void (*clear)(PatientFilters &);
};

// The chips of the active filters, in the page's order: gender, treatment type, date, sort. A
// treatment type no longer in `types` is named "treatment type".
QList<ActivePatientFilter> activePatientFilters(const PatientFilters &filters,
                                                const S &s,
                                                const QList<LookupItem> &types);
