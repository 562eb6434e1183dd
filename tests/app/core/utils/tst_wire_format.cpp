/*
 * Tests for WireFormat, which writes and reads dates, times and numbers as fixed texts.
 * initTestCase makes an Arabic locale the default before any test runs, and cleanupTestCase
 * restores the previous one. Every check therefore also shows that the output ignores the
 * interface locale.
 */
#include "core/utils/wire_format.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWireFormat final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void dateAndTime();
    void parseDateAndTime_data();
    void parseDateAndTime();
    void shortest_data();
    void shortest();

private:
    // The default locale in force before initTestCase, put back by cleanupTestCase so that the
    // change does not outlive this test object.
    QLocale m_previous;
};

void TestWireFormat::initTestCase()
{
    // The interface locale must not leak into wire texts: Arabic would write Arabic-Indic digits
    // and its own separators.
    m_previous = QLocale();
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Syria));
    // This guards the premise: if this locale wrote 5 in ASCII, the later checks would prove
    // nothing.
    QVERIFY(QLocale().toString(5) != u"5");
}

void TestWireFormat::cleanupTestCase()
{
    QLocale::setDefault(m_previous);
}

void TestWireFormat::dateAndTime()
{
    QCOMPARE(WireFormat::date(QDate(2025, 3, 4)), u"2025-03-04");
    // The year is zero-padded to four digits, and an invalid date or time gives an empty string.
    QCOMPARE(WireFormat::date(QDate(987, 12, 31)), u"0987-12-31");
    QCOMPARE(WireFormat::date(QDate()), QString());
    // Seconds are dropped, not rounded, so 59 seconds past 09:05 still writes 09:05.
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
    // Parsing is strict: an impossible day, unpadded parts, non-ASCII digits, hour 24 and a sign
    // each give an invalid value. Each row goes to both parsers, so a date text must also fail as
    // a time, and the reverse.
    QTest::newRow("impossible date") << u"2025-02-30"_s << QDate() << QTime();
    QTest::newRow("short date") << u"2025-3-4"_s << QDate() << QTime();
    QTest::newRow("Arabic-Indic date") << u"٢٠٢٥-٠٣-٠٤"_s << QDate() << QTime();
    QTest::newRow("time") << u"09:30"_s << QDate() << QTime(9, 30);
    // Seconds are accepted when reading but discarded, which matches what time() writes.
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

void TestWireFormat::shortest_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fraction") << -250.5 << u"-250.5"_s;
    // The output has no exponent and no trailing zeros, so 1.5e6 comes out as 1500000; negative
    // zero and NaN both come out as 0.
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

QTEST_GUILESS_MAIN(TestWireFormat)
#include "tst_wire_format.moc"
