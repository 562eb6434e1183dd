#include "core/utils/wire_format.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

using WireFormat::AmountStyle;

class TestWireFormat final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void dateAndTime();
    void parseDateAndTime_data();
    void parseDateAndTime();
    void amount_data();
    void amount();
    void shortest_data();
    void shortest();
    void parseAmount_data();
    void parseAmount();

private:
    QLocale m_previous;
};

void TestWireFormat::initTestCase()
{
    // The interface locale must not leak into wire texts: Arabic would write Arabic-Indic digits
    // and its own separators.
    m_previous = QLocale();
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Syria));
    QVERIFY(QLocale().toString(5) != u"5");
}

void TestWireFormat::cleanupTestCase()
{
    QLocale::setDefault(m_previous);
}

void TestWireFormat::dateAndTime()
{
    QCOMPARE(WireFormat::date(QDate(2025, 3, 4)), u"2025-03-04");
    QCOMPARE(WireFormat::date(QDate(987, 12, 31)), u"0987-12-31");
    QCOMPARE(WireFormat::date(QDate()), QString());
    QCOMPARE(WireFormat::time(QTime(9, 5, 59)), u"09:05");
    QCOMPARE(WireFormat::time(QTime(23, 30)), u"23:30");
    QCOMPARE(WireFormat::time(QTime()), QString());
}

void TestWireFormat::parseDateAndTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");

    QTest::newRow("date") << u"2025-03-04"_s << QDate(2025, 3, 4) << QTime();
    QTest::newRow("impossible date") << u"2025-02-30"_s << QDate() << QTime();
    QTest::newRow("short date") << u"2025-3-4"_s << QDate() << QTime();
    QTest::newRow("Arabic-Indic date") << u"٢٠٢٥-٠٣-٠٤"_s << QDate() << QTime();
    QTest::newRow("time") << u"09:30"_s << QDate() << QTime(9, 30);
    QTest::newRow("time with seconds") << u"09:30:15"_s << QDate() << QTime(9, 30);
    QTest::newRow("impossible time") << u"24:00"_s << QDate() << QTime();
    QTest::newRow("signed parts") << u"+1:30"_s << QDate() << QTime();
}

void TestWireFormat::parseDateAndTime()
{
    QFETCH(QString, text);
    QTEST(WireFormat::parseDate(text), "date");
    QTEST(WireFormat::parseTime(text), "time");
}

void TestWireFormat::amount_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<AmountStyle>("style");
    QTest::addColumn<QString>("expected");

    const auto plain = AmountStyle::WholeWithoutDecimals;
    const auto keep = AmountStyle::NegativeKeepsDecimals;
    QTest::newRow("whole") << 1500.0 << plain << u"1500"_s;
    QTest::newRow("a million and a half, no exponent") << 1500000.0 << plain << u"1500000"_s;
    QTest::newRow("very large") << 1e20 << plain << u"100000000000000000000"_s;
    QTest::newRow("zero") << 0.0 << plain << u"0"_s;
    QTest::newRow("negative zero") << -0.0 << plain << u"0"_s;
    QTest::newRow("one decimal") << 12.5 << plain << u"12.50"_s;
    QTest::newRow("1200.5") << 1200.5 << plain << u"1200.50"_s;
    QTest::newRow("rounded down") << 3.454 << plain << u"3.45"_s;
    QTest::newRow("rounded up") << 3.456 << plain << u"3.46"_s;
    QTest::newRow("tie away from zero") << 0.125 << plain << u"0.13"_s;
    // The binary value of 2.675 lies just below it; the amount as written is a tie.
    QTest::newRow("tie as written") << 2.675 << plain << u"2.68"_s;
    QTest::newRow("tie as written, 1.005") << 1.005 << plain << u"1.01"_s;
    QTest::newRow("negative tie") << -0.125 << plain << u"-0.13"_s;
    QTest::newRow("carry into the whole part") << 9.995 << plain << u"10.00"_s;
    QTest::newRow("nearly whole") << 12.999 << plain << u"13.00"_s;
    QTest::newRow("float noise") << 0.1 + 0.2 << plain << u"0.30"_s;
    QTest::newRow("tiny negative") << -0.001 << plain << u"0.00"_s;
    QTest::newRow("negative whole") << -20.0 << plain << u"-20"_s;
    QTest::newRow("negative whole, kept decimals") << -500.0 << keep << u"-500.00"_s;
    QTest::newRow("positive whole, kept decimals") << 500.0 << keep << u"500"_s;
    QTest::newRow("negative fraction, kept decimals") << -250.5 << keep << u"-250.50"_s;
    QTest::newRow("not a number") << qQNaN() << plain << u"0"_s;
    QTest::newRow("infinite") << qInf() << plain << u"0"_s;
}

void TestWireFormat::amount()
{
    QFETCH(double, value);
    QFETCH(AmountStyle, style);
    QTEST(WireFormat::amount(value, style), "expected");
}

void TestWireFormat::shortest_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fraction") << -250.5 << u"-250.5"_s;
    QTest::newRow("a million and a half") << 1500000.0 << u"1500000"_s;
    QTest::newRow("small") << 0.1 << u"0.1"_s;
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    QTest::newRow("not a number") << qQNaN() << u"0"_s;
}

void TestWireFormat::shortest()
{
    QFETCH(double, value);
    QTEST(WireFormat::shortest(value), "expected");
}

void TestWireFormat::parseAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("decimal") << u" 12.5 "_s << true << 12.5;
    QTest::newRow("whole") << u"150"_s << true << 150.0;
    QTest::newRow("Arabic-Indic digits") << u"١٢.٥"_s << true << 12.5;
    QTest::newRow("comma is no decimal point") << u"12,5"_s << false << 0.0;
    QTest::newRow("grouped") << u"1,500"_s << false << 0.0;
    QTest::newRow("infinity") << u"inf"_s << false << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0;
}

void TestWireFormat::parseAmount()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto parsed = WireFormat::parseAmount(text);
    QCOMPARE(parsed.has_value(), ok);
    if (ok)
        QCOMPARE(*parsed, value);
}

QTEST_GUILESS_MAIN(TestWireFormat)
#include "tst_wire_format.moc"
