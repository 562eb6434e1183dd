// The analytics page's widget-free rules: the range with its bounds and query, and the figures
// per currency.

#include "core/l10n/app_strings.h"
#include "core/utils/money_config.h"
#include "features/analytics/analytics_rules.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks AnalyticsRules without any widgets. DateRange supplies the starting thirty-day window,
// its from/to query, and the bounds each date picker takes from the other. figureText and count
// turn a reply object into display text. figureText is run against one fixed reply whose rows
// cover whole, fractional, negative, missing, null, textual and non-object entries.
class TestAnalyticsRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialRangeIsTheLastThirtyDays();
    void query();
    void boundsCrossEachOther();
    void figure_data();
    void figure();
    void counts();
};

void TestAnalyticsRules::initialRangeIsTheLastThirtyDays()
{
    const QDateTime now(QDate(2026, 3, 5), QTime(10, 30), Qt::UTC);
    // Thirty days back from the 5th crosses February's 28 days and lands on the 3rd.
    const auto range = AnalyticsRules::DateRange::initial(now);
    QCOMPARE(range.from, QDate(2026, 2, 3));
    QCOMPARE(range.to, QDate(2026, 3, 5));
    // Just after midnight: 30 x 24 hours back is still 30 days back.
    const auto early = AnalyticsRules::DateRange::initial(
        QDateTime(QDate(2026, 1, 1), QTime(0, 5), Qt::UTC));
    QCOMPARE(early.from, QDate(2025, 12, 2));
}

void TestAnalyticsRules::query()
{
    const AnalyticsRules::DateRange range{QDate(2026, 2, 3), QDate(2026, 3, 5)};
    const ApiQuery expected{{u"from"_s, u"2026-02-03"_s}, {u"to"_s, u"2026-03-05"_s}};
    // Both bounds go into the query as ISO dates under "from" and "to".
    QCOMPARE(range.query(), expected);
}

void TestAnalyticsRules::boundsCrossEachOther()
{
    const AnalyticsRules::DateRange range{QDate(2026, 2, 3), QDate(2026, 3, 5)};
    // Each bound limits the other picker. From has no lower bound and takes to as its upper bound.
    const auto from = range.fromBounds();
    QVERIFY(!from.first);
    QCOMPARE(from.initial, range.from);
    QCOMPARE(from.last, std::optional<QDate>(range.to));
    // To takes from as its lower bound and has no upper bound.
    const auto to = range.toBounds();
    QCOMPARE(to.first, std::optional<QDate>(range.from));
    QCOMPARE(to.initial, range.to);
    QVERIFY(!to.last);
}

void TestAnalyticsRules::figure_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("number");
    QTest::newRow("whole") << u"income"_s << u"USD"_s << u"1500000"_s;
    // The number is shown as the JSON holds it, with no rounding, so 12.125 stays 12.125.
    QTest::newRow("fraction") << u"expenses"_s << u"USD"_s << u"12.125"_s;
    QTest::newRow("negative") << u"net_profit"_s << u"USD"_s << u"-250.5"_s;
    // A missing currency, a null entry, and a member that is not an object all read as 0.
    QTest::newRow("missing entry") << u"income"_s << u"SYP"_s << u"0"_s;
    QTest::newRow("null entry") << u"debts"_s << u"USD"_s << u"0"_s;
    // A string that holds a number is accepted as that number.
    QTest::newRow("numeric text") << u"debts"_s << u"SYP"_s << u"2500"_s;
    QTest::newRow("member not an object") << u"lab_costs"_s << u"USD"_s << u"0"_s;
    QTest::newRow("missing member") << u"other"_s << u"USD"_s << u"0"_s;
    // EUR is still formatted from the data, even though no money config is set up for it.
    QTest::newRow("unknown code") << u"income"_s << u"EUR"_s << u"7"_s;
}

void TestAnalyticsRules::figure()
{
    QFETCH(QString, member);
    QFETCH(QString, currency);
    QFETCH(QString, number);
    const QJsonObject data = QJsonDocument::fromJson(R"({
        "income": {"USD": 1500000, "EUR": 7},
        "expenses": {"USD": 12.125},
        "net_profit": {"USD": -250.5},
        "lab_costs": 40,
        "debts": {"USD": null, "SYP": "2500"}
    })")
                                 .object();
    const S s(false);
    // figureText takes a QLatin1StringView. The bytes it views are kept alive in key for the whole
    // call.
    const QByteArray key = member.toLatin1();
    QCOMPARE(AnalyticsRules::figureText(s, data, QLatin1StringView(key), currency),
             number + u' ' + currencyLabel(s, currency));
}

void TestAnalyticsRules::counts()
{
    const QJsonObject data = QJsonDocument::fromJson(
                                 R"({"treatments":{"total":12},"patients":{"total":null}})")
                                 .object();
    // The count is the member's total. A null total reads as "0".
    QCOMPARE(AnalyticsRules::count(data, "treatments"_L1), u"12"_s);
    QCOMPARE(AnalyticsRules::count(data, "patients"_L1), u"0"_s);
    // With no data at all, the count is also "0".
    QCOMPARE(AnalyticsRules::count(std::nullopt, "patients"_L1), u"0"_s);
}

QTEST_GUILESS_MAIN(TestAnalyticsRules)
#include "tst_analytics_rules.moc"
