// The one money value: exact reading of the server's JSON numbers and of typed amounts, exact
// sums, and the amount texts of every screen.

#include "core/models/money.h"
#include "money_checks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Parses one bare JSON value by wrapping it in an array. Parse errors are not checked here, so a
// malformed snippet makes at(0) return an undefined value.
QJsonValue parseValue(const QByteArray &text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

} // namespace

class TestMoney final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void json_data();
    void json();
    void parse_data();
    void parse();
    void sumsAreExact();
    void text_data();
    void text();
    void fieldText_data();
    void fieldText();

private:
    // Default locale saved by initTestCase and restored by cleanupTestCase, so the Arabic locale
    // does not outlive this test case.
    QLocale m_previous;
};

void TestMoney::initTestCase()
{
    // The interface locale must not leak into amount texts: Arabic would write Arabic-Indic
    // digits and its own separators.
    m_previous = QLocale();
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Syria));
    // Confirms the switch took effect; otherwise the text checks would pass without proving that
    // the locale is ignored.
    QVERIFY(QLocale().toString(5) != u"5");
}

void TestMoney::cleanupTestCase()
{
    QLocale::setDefault(m_previous);
}

// Units are ten-thousandths: 12.5 is 125000 units and 0.0001 is 1, so an amount holds four
// decimals. The written column is what toJson must give, compared as a parsed JSON value.
void TestMoney::json_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QByteArray>("written"); // the JSON number sent back

    QTest::newRow("12.5") << "12.5"_ba << qint64(125000) << "12.5"_ba;
    QTest::newRow("0.1, no binary noise") << "0.1"_ba << qint64(1000) << "0.1"_ba;
    QTest::newRow("10.124") << "10.124"_ba << qint64(101240) << "10.124"_ba;
    QTest::newRow("four decimals") << "0.0001"_ba << qint64(1) << "0.0001"_ba;
    // 1e12 times 10000 is 10^16 units, well inside qint64.
    QTest::newRow("1e12") << "1e12"_ba << qint64(10'000'000'000'000'000) << "1000000000000"_ba;
    QTest::newRow("negative") << "-250.5"_ba << qint64(-2505000) << "-250.5"_ba;
    QTest::newRow("written as 2.675") << "2.675"_ba << qint64(26750) << "2.675"_ba;
    // Float noise past the fourth decimal is dropped: 0.30000000000000004 becomes 3000 units and
    // is written as 0.3.
    QTest::newRow("binary noise") << "0.30000000000000004"_ba << qint64(3000) << "0.3"_ba;
    // -0.00005 is half a unit, rounded away from zero to -1 unit.
    QTest::newRow("a fifth decimal rounds away from zero")
        << "-0.00005"_ba << qint64(-1) << "-0.0001"_ba;
    QTest::newRow("numeric text") << R"(" 12.5 ")"_ba << qint64(125000) << "12.5"_ba;
    // Anything unreadable reads as zero and is written as 0.
    QTest::newRow("null") << "null"_ba << qint64(0) << "0"_ba;
    QTest::newRow("not a number") << R"("twelve")"_ba << qint64(0) << "0"_ba;
    QTest::newRow("comma decimal") << R"("12,5")"_ba << qint64(0) << "0"_ba;
    QTest::newRow("infinity text") << R"("inf")"_ba << qint64(0) << "0"_ba;
    QTest::newRow("true") << "true"_ba << qint64(0) << "0"_ba;
    QTest::newRow("object") << R"({"a":1})"_ba << qint64(0) << "0"_ba;
    // 1e300 times 10000 cannot fit in 64 bits, so it gives zero instead of a clamped value.
    QTest::newRow("too large to hold") << "1e300"_ba << qint64(0) << "0"_ba;
}

void TestMoney::json()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, units);
    QFETCH(QByteArray, written);
    const Money money = Money::fromJson(parseValue(value));
    QCOMPARE(money.units(), units);
    // The very number, not one a binary step away from it.
    QCOMPARE(money.toJson(), parseValue(written));
}

// Typed text must be a plain decimal: an optional sign, surrounding spaces, a point, and at most
// four decimals, with extra trailing zeros allowed. Commas, exponents, inf, a lone sign or point
// and blank text give nullopt. Arabic-Indic and Eastern Arabic-Indic digits and the Arabic decimal
// separator are accepted.
void TestMoney::parse_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("units");

    QTest::newRow("decimal") << u"12.5"_s << true << qint64(125000);
    QTest::newRow("spaces and a leading point") << u" .5 "_s << true << qint64(5000);
    QTest::newRow("trailing point") << u"5."_s << true << qint64(50000);
    QTest::newRow("signs") << u"-3"_s << true << qint64(-30000);
    QTest::newRow("plus") << u"+2"_s << true << qint64(20000);
    QTest::newRow("zeros past the fourth decimal") << u"1.50000"_s << true << qint64(15000);
    // 100000000000000 is the largest accepted amount, 10^18 units. Anything above it, even by one
    // unit, is refused.
    QTest::newRow("the largest") << u"100000000000000"_s << true
                                 << qint64(1'000'000'000'000'000'000);
    QTest::newRow("above the largest") << u"100000000000000.0001"_s << false << qint64(0);
    // Fifteen digits times ten thousand is past 64 bits.
    QTest::newRow("fifteen digits") << u"963112212223344"_s << false << qint64(0);
    // A non-zero fifth decimal is refused here, while fromJson rounds one.
    QTest::newRow("a fifth decimal") << u"80.50005"_s << false << qint64(0);
    QTest::newRow("comma") << u"12,5"_s << false << qint64(0);
    QTest::newRow("exponent") << u"1e3"_s << false << qint64(0);
    QTest::newRow("inf") << u"inf"_s << false << qint64(0);
    QTest::newRow("point alone") << u"."_s << false << qint64(0);
    QTest::newRow("sign alone") << u"-"_s << false << qint64(0);
    QTest::newRow("empty") << u"  "_s << false << qint64(0);
    QTest::newRow("Arabic-Indic digits") << u"\u0661\u0662"_s << true << qint64(120000);
    QTest::newRow("Eastern Arabic-Indic digits, Arabic separator")
        << u" \u06F1\u06F2\u066B\u06F5 "_s << true << qint64(125000);
    QTest::newRow("Arabic separator alone") << u"\u066B"_s << false << qint64(0);
    QTest::newRow("Arabic digits, two separators")
        << u"\u0661\u066B\u0662\u066B\u0663"_s << false << qint64(0);
}

void TestMoney::parse()
{
    QFETCH(QString, typed);
    QFETCH(bool, reads);
    QFETCH(qint64, units);
    const std::optional<Money> money = Money::parse(typed);
    QCOMPARE(money.has_value(), reads);
    if (money)
        QCOMPARE(money->units(), units);
}

// Money adds and subtracts whole units, so sums come out exact. At the qint64 limits the results
// saturate and never wrap.
void TestMoney::sumsAreExact()
{
    // In binary 1.1 + 2.2 is 3.3000000000000003.
    const Money sum = amount(u"1.1") + amount(u"2.2");
    QCOMPARE(sum, amount(u"3.3"));
    QCOMPARE(sum - amount(u"3.3"), Money());
    QVERIFY(amount(u"99.9999") < amount(u"100"));
    const Money largest = Money::fromUnits(std::numeric_limits<qint64>::max());
    const Money smallest = Money::fromUnits(std::numeric_limits<qint64>::min());
    QCOMPARE(largest + Money::fromUnits(1), largest); // held, never wrapped to negative
    QCOMPARE(smallest - Money::fromUnits(1), smallest);
    // Negating the smallest value would overflow, so zero minus it saturates to the largest.
    QCOMPARE(Money() - smallest, largest);
}

// Plain rounds to two decimals with ties away from zero, uses no grouping, writes whole amounts
// without .00, and keeps the digits of amounts below half a cent. NegativeKeepsDecimals differs
// only by writing negative whole amounts with .00. Unformatted writes the exact value with
// trailing zeros dropped.
void TestMoney::text_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("negativeKeepsDecimals");
    QTest::addColumn<QString>("unformatted");

    // value, Plain, NegativeKeepsDecimals, Unformatted
    const auto row = [](const char *name, QString value, QString plain, QString keep, QString raw) {
        QTest::newRow(name) << value << plain << keep << raw;
    };
    row("whole", u"1500"_s, u"1500"_s, u"1500"_s, u"1500"_s);
    row("a million and a half, no exponent", u"1500000"_s, u"1500000"_s, u"1500000"_s, u"1500000"_s);
    row("the largest",
        u"100000000000000"_s,
        u"100000000000000"_s,
        u"100000000000000"_s,
        u"100000000000000"_s);
    row("zero", u"0"_s, u"0"_s, u"0"_s, u"0"_s);
    // Negative zero is read as zero units, so no minus sign is written.
    row("negative zero", u"-0"_s, u"0"_s, u"0"_s, u"0"_s);
    row("one decimal", u"12.5"_s, u"12.50"_s, u"12.50"_s, u"12.5"_s);
    row("1200.5, no grouping", u"1200.5"_s, u"1200.50"_s, u"1200.50"_s, u"1200.5"_s);
    row("rounded down", u"3.454"_s, u"3.45"_s, u"3.45"_s, u"3.454"_s);
    row("rounded up", u"3.456"_s, u"3.46"_s, u"3.46"_s, u"3.456"_s);
    row("just below the tie", u"12.3449"_s, u"12.34"_s, u"12.34"_s, u"12.3449"_s);
    row("tie away from zero", u"0.125"_s, u"0.13"_s, u"0.13"_s, u"0.125"_s);
    row("tie 2.675", u"2.675"_s, u"2.68"_s, u"2.68"_s, u"2.675"_s);
    // 1.005 and 2.675 are exact in units, so the tie rounds up where binary doubles would round
    // down.
    row("tie 1.005", u"1.005"_s, u"1.01"_s, u"1.01"_s, u"1.005"_s);
    row("negative tie", u"-0.125"_s, u"-0.13"_s, u"-0.13"_s, u"-0.125"_s);
    // 9.995 carries into the whole part and gives 10.00.
    row("carry into the whole part", u"9.995"_s, u"10.00"_s, u"10.00"_s, u"9.995"_s);
    row("nearly whole", u"12.999"_s, u"13.00"_s, u"13.00"_s, u"12.999"_s);
    row("a ten-thousandth, as it is", u"0.0001"_s, u"0.0001"_s, u"0.0001"_s, u"0.0001"_s);
    row("below half a cent, as it is", u"0.0049"_s, u"0.0049"_s, u"0.0049"_s, u"0.0049"_s);
    row("half a cent rounds up", u"0.005"_s, u"0.01"_s, u"0.01"_s, u"0.005"_s);
    row("tiny negative, as it is", u"-0.001"_s, u"-0.001"_s, u"-0.001"_s, u"-0.001"_s);
    row("negative whole", u"-500"_s, u"-500"_s, u"-500.00"_s, u"-500"_s);
    row("negative fraction", u"-250.5"_s, u"-250.50"_s, u"-250.50"_s, u"-250.5"_s);
}

void TestMoney::text()
{
    QFETCH(QString, value);
    const Money money = amount(value);
    QTEST(money.text(), "plain");
    QTEST(money.text(Money::Style::NegativeKeepsDecimals), "negativeKeepsDecimals");
    QTEST(money.text(Money::Style::Unformatted), "unformatted");
}

// fieldText shows at least two decimals and keeps all four when they are present, so the text a
// field is prefilled with never loses precision.
void TestMoney::fieldText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << u"1250"_s << u"1250"_s;
    QTest::newRow("one decimal") << u"80.5"_s << u"80.50"_s;
    QTest::newRow("three decimals stay exact") << u"12.125"_s << u"12.125"_s;
    QTest::newRow("four decimals stay exact") << u"12.0001"_s << u"12.0001"_s;
    QTest::newRow("many decimals") << u"0.3333"_s << u"0.3333"_s;
}

void TestMoney::fieldText()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QCOMPARE(amount(value).fieldText(), shown);
    // What a field is prefilled with reads back as the same amount.
    QCOMPARE(Money::parse(shown), std::optional<Money>(amount(value)));
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
