/*
 * Tests PatientFilters three ways. First, query() must turn a filter set and a search text into
 * ordered key=value pairs that do not depend on the default locale, and isActive() must agree with
 * those pairs. Second, PatientSort must pick the order and label key that follow choosing a sort
 * key. Third, activePatientFilters must build one chip per filter set away from its default, and
 * each chip must clear only its own filter. Each _data method declares QTest columns that its test
 * body fetches by the same names. The helpers build a filter set with every field set and flatten
 * an ApiQuery into strings that can be compared.
 */
#include "features/patients/patient_filters.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

// Registering PatientFilters as a metatype is what lets it sit in a QTest column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(PatientFilters)

namespace {

// Every field is moved off its default, so the query carries all seven pairs and four chips come
// out; sort and order share one chip.
PatientFilters everyFilter()
{
    PatientFilters filters;
    filters.gender = u"female"_s;
    filters.treatmentTypeId = 7;
    filters.date = QDate(2026, 3, 9);
    filters.sort = u"next_appointment"_s;
    filters.order = u"asc"_s;
    return filters;
}

// Joining each pair as "key=value" keeps the query's own order, so the comparison checks both the
// pairs and their sequence.
QStringList pairs(const ApiQuery &query)
{
    QStringList out;
    for (const auto &[key, value] : query)
        out.append(key + u'=' + value);
    return out;
}

} // namespace

class TestPatientFilters final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void query_data();
    void query();
    void sortKeyLeadsToOrder_data();
    void sortKeyLeadsToOrder();
    void activeFiltersAndTheirRemoval();
};

void TestPatientFilters::query_data()
{
    QTest::addColumn<PatientFilters>("filters");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("active");

    // A whitespace-only search still sends an empty search pair. The default sort created_at,
    // order desc and per_page 50 are always written, and nothing counts as active.
    QTest::newRow("defaults") << PatientFilters() << u"  "_s
                              << QStringList{u"search="_s,
                                             u"sort=created_at"_s,
                                             u"order=desc"_s,
                                             u"per_page=50"_s}
                              << false;
    // The search is trimmed, treatment type 7 goes out as plain digits and the date goes out as
    // 2026-03-09.
    QTest::newRow("every filter, search trimmed") << everyFilter() << u" Rana "_s
                                                  << QStringList{u"search=Rana"_s,
                                                                 u"gender=female"_s,
                                                                 u"treatment_type_id=7"_s,
                                                                 u"date=2026-03-09"_s,
                                                                 u"sort=next_appointment"_s,
                                                                 u"order=asc"_s,
                                                                 u"per_page=50"_s}
                                                  << true;
    PatientFilters ascending;
    ascending.order = u"asc"_s;
    // Changing only the order from the default desc to asc is enough to make the set active, even
    // with sort left at created_at.
    QTest::newRow("order alone makes it active")
        << ascending << QString()
        << QStringList{u"search="_s, u"sort=created_at"_s, u"order=asc"_s, u"per_page=50"_s}
        << true;
}

void TestPatientFilters::query()
{
    QFETCH(PatientFilters, filters);
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    QFETCH(bool, active);

    // The wire format does not follow the interface language.
    const QLocale previous;
    // Under an Arabic default locale, any number or date that query() formatted through the
    // default locale would change. previous holds the default from before this point and is
    // restored, so later rows run as before.
    QLocale::setDefault(QLocale(QLocale::Arabic));
    const ApiQuery query = filters.query(search);
    QLocale::setDefault(previous);

    QCOMPARE(pairs(query), expected);
    // isActive() is asked of the filters alone, so the search text never makes a set active.
    QCOMPARE(filters.isActive(), active);
}

void TestPatientFilters::sortKeyLeadsToOrder_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("labelKey");

    // For last_treatment and next_appointment the current order is replaced, by desc and asc here.
    // For name and for an unknown key it is kept, and an unknown key falls back to the label key
    // date.
    QTest::newRow("last treatment: newest first")
        << u"last_treatment"_s << u"asc"_s << u"desc"_s << u"sortLastTreatment"_s;
    QTest::newRow("next appointment: soonest first")
        << u"next_appointment"_s << u"desc"_s << u"asc"_s << u"sortNearestAppointment"_s;
    QTest::newRow("name keeps the order") << u"name"_s << u"asc"_s << u"asc"_s << u"name"_s;
    QTest::newRow("unknown key is labelled date")
        << u"shoe_size"_s << u"desc"_s << u"desc"_s << u"date"_s;
}

void TestPatientFilters::sortKeyLeadsToOrder()
{
    QFETCH(QString, key);
    QFETCH(QString, current);
    QFETCH(QString, order);
    QFETCH(QString, labelKey);

    QCOMPARE(PatientSort::orderAfterChoosing(key, current), order);
    // labelKey returns a key rather than a shown text, so it is compared through toString().
    QCOMPARE(PatientSort::labelKey(key).toString(), labelKey);
}

// Each chip names its filter and clears that one alone; a treatment type the clinic no longer has
// is still named, not dropped.
void TestPatientFilters::activeFiltersAndTheirRemoval()
{
    const S s(false);
    // Id 7 matches everyFilter's treatmentTypeId, so the treatment chip is named from this lookup
    // entry; the expected label is its nameEn.
    LookupItem crown;
    crown.id = 7;
    crown.nameAr = u"تاج"_s;
    crown.nameEn = u"Crown"_s;
    const PatientFilters all = everyFilter();

    const QList<ActivePatientFilter> chips = activePatientFilters(all, s, {crown});
    QStringList names;
    QStringList labels;
    for (const ActivePatientFilter &chip : chips) {
        names.append(chip.objectName);
        labels.append(chip.label);
    }
    // The chips come in a fixed order: gender, treatment, date, then sort.
    QCOMPARE(names,
             (QStringList{u"genderFilterChip"_s,
                          u"treatmentFilterChip"_s,
                          u"dateFilterChip"_s,
                          u"sortFilterChip"_s}));
    QCOMPARE(labels.at(0), s(u"female"));
    QCOMPARE(labels.at(1), u"Crown"_s);
    QCOMPARE(labels.at(2), u"2026-03-09"_s);
    // The sort chip joins the sort label with the order, and asc is shown as " · A→Z".
    QCOMPARE(labels.at(3), s(u"sortNearestAppointment") + u" · A→Z"_s);

    // Each chip clears a fresh copy, which must then differ from the original and yield exactly
    // one chip fewer, so no clear touches another filter.
    for (const ActivePatientFilter &chip : chips) {
        PatientFilters cleared = all;
        chip.clear(cleared);
        QVERIFY2(cleared != all, qPrintable(chip.objectName));
        QCOMPARE(activePatientFilters(cleared, s, {crown}).size(), chips.size() - 1);
    }

    // When the lookup list is empty, the treatment chip is still second and falls back to the
    // generic treatmentType text.
    QCOMPARE(activePatientFilters(all, s, {}).at(1).label, s(u"treatmentType"));
    // A default filter set yields no chips at all.
    QVERIFY(activePatientFilters(PatientFilters(), s, {crown}).isEmpty());
}

QTEST_GUILESS_MAIN(TestPatientFilters)
#include "tst_patient_filters.moc"
