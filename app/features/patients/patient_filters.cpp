/*
 * Implements the patient filter value. It decides whether the value differs from the defaults,
 * builds the list request's query, and holds the sort-key table with its label and order rules. It
 * also turns each non-default part into a removable chip, whose clear function is a captureless
 * lambda converted to a plain function pointer that resets just that part.
 */
#include "features/patients/patient_filters.h"

#include "core/utils/wire_format.h"

using namespace Qt::StringLiterals;

bool PatientFilters::isActive() const
{
    // The defaults are sort "created_at" with order "desc"; any set optional, or any other sort or
    // order, counts as active.
    return gender || treatmentTypeId || date || sort != u"created_at" || order != u"desc";
}

ApiQuery PatientFilters::query(const QString &search) const
{
    ApiQuery query;
    // The search parameter is always sent, even when it is empty after trimming.
    query.append({u"search"_s, search.trimmed()});
    if (gender)
        query.append({u"gender"_s, *gender});
    if (treatmentTypeId)
        query.append({u"treatment_type_id"_s, QString::number(*treatmentTypeId)});
    if (date)
        query.append({u"date"_s, WireFormat::date(*date)});
    // Sort, order and per_page are always appended. For example, gender "male" with the default
    // sort gives search, gender, sort, order and per_page, in that order.
    query.append({u"sort"_s, sort});
    query.append({u"order"_s, order});
    query.append({u"per_page"_s, u"50"_s});
    return query;
}

const QList<QString> &PatientSort::keys()
{
    static const QList<QString> all = {u"created_at"_s,
                                       u"name"_s,
                                       u"age"_s,
                                       u"last_treatment"_s,
                                       u"next_appointment"_s};
    return all;
}

QStringView PatientSort::labelKey(QStringView key)
{
    if (key == u"name")
        return u"name";
    if (key == u"age")
        return u"age";
    if (key == u"last_treatment")
        return u"sortLastTreatment";
    if (key == u"next_appointment")
        return u"sortNearestAppointment";
    // Any other key, "created_at" included, is labelled with the "date" string.
    return u"date";
}

QString PatientSort::orderAfterChoosing(QStringView key, const QString &current)
{
    if (key == u"last_treatment")
        return u"desc"_s;
    if (key == u"next_appointment")
        return u"asc"_s;
    // For example, with current "asc", choosing "name" keeps "asc", while choosing
    // "last_treatment" gives "desc".
    return current;
}

namespace {

QString genderLabel(const S &s, QStringView gender)
{
    if (gender == u"male")
        return s(u"male");
    if (gender == u"female")
        return s(u"female");
    // Any value other than "male" or "female" is labelled "all".
    return s(u"all");
}

QString treatmentLabel(const S &s, qint64 id, const QList<LookupItem> &types)
{
    for (const LookupItem &type : types) {
        // The type's label is taken in Arabic or not, according to the strings' language.
        if (type.id == id)
            return type.label(s.isAr());
    }
    // This is the fallback when the id is not among `types`.
    return s(u"treatmentType");
}

} // namespace

QList<ActivePatientFilter> activePatientFilters(const PatientFilters &filters,
                                                const S &s,
                                                const QList<LookupItem> &types)
{
    QList<ActivePatientFilter> chips;
    if (filters.gender)
        chips.append({genderLabel(s, *filters.gender),
                      u"genderFilterChip"_s,
                      [](PatientFilters &f) { f.gender.reset(); }});
    if (filters.treatmentTypeId)
        chips.append({treatmentLabel(s, *filters.treatmentTypeId, types),
                      u"treatmentFilterChip"_s,
                      [](PatientFilters &f) { f.treatmentTypeId.reset(); }});
    if (filters.date)
        chips.append({WireFormat::date(*filters.date), u"dateFilterChip"_s, [](PatientFilters &f) {
                          f.date.reset();
                      }});
    // Sort and order share one chip. For example, sort "name" with order "asc" reads as the "name"
    // label, " · " and "A→Z". Removing that chip resets both values.
    if (filters.sort != u"created_at" || filters.order != u"desc")
        chips.append({s(PatientSort::labelKey(filters.sort)) + u" · "_s
                          + (filters.order == u"asc" ? u"A→Z"_s : u"Z→A"_s),
                      u"sortFilterChip"_s,
                      [](PatientFilters &f) {
                          f.sort = u"created_at"_s;
                          f.order = u"desc"_s;
                      }});
    return chips;
}
