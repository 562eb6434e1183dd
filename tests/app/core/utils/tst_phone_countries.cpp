/*
 * Checks PhoneCountries: the order and fields of its fixed country table, parsing free-form input
 * into a country and national digits, E.164 formatting, validation by length and the required
 * flag, and the test for whether input begins like a phone number. expectedRows drives both the
 * table check and the generated length rows, so changing one country's limits affects both tests.
 * Inputs mix spaces, hyphens, brackets, points, Arabic-Indic and Extended Arabic-Indic digits, and
 * the rows expect them all to give the same digits.
 */
#include "core/utils/phone_countries.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The countries as the sheet lists them: iso, dialling code, fewest and most national digits.
struct Row
{
    const char *iso;
    const char *dial;
    int minDigits;
    int maxDigits;
};

// The order matters: table() compares by index, with index 0 Syria, 10 Oman and 17 the United
// States.
constexpr Row expectedRows[] = {
    {"SY", "963", 9, 9},
    {"LB", "961", 7, 8},
    {"JO", "962", 8, 9},
    {"IQ", "964", 9, 10},
    {"SA", "966", 9, 9},
    {"AE", "971", 9, 9},
    {"EG", "20", 9, 10},
    {"KW", "965", 8, 8},
    {"QA", "974", 8, 8},
    {"BH", "973", 8, 8},
    {"OM", "968", 8, 8},
    {"YE", "967", 9, 9},
    {"PS", "970", 9, 9},
    {"TR", "90", 10, 10},
    {"DE", "49", 10, 11},
    {"FR", "33", 9, 9},
    {"GB", "44", 10, 10},
    {"US", "1", 10, 10},
};

// 944 123 456 in Arabic-Indic and in Extended Arabic-Indic digits.
const QString arabicIndic = u"٠٩٤٤ ١٢٣ ٤٥٦"_s;
const QString persian = u"۰۹۴۴-۱۲۳-۴۵۶"_s;

} // namespace

class TestPhoneCountries final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table();
    void parse_data();
    void parse();
    void e164_data();
    void e164();
    void validateLengths_data();
    void validateLengths();
    void validateRules_data();
    void validateRules();
    void looksLikePhoneStart_data();
    void looksLikePhoneStart();
};

void TestPhoneCountries::table()
{
    const QList<PhoneCountry> &all = PhoneCountries::all();
    QCOMPARE(all.size(), qsizetype(std::size(expectedRows)));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Row &row = expectedRows[i];
        QCOMPARE(all[i].iso, QLatin1StringView(row.iso));
        QCOMPARE(all[i].dial, QLatin1StringView(row.dial));
        QCOMPARE(all[i].minDigits, row.minDigits);
        QCOMPARE(all[i].maxDigits, row.maxDigits);
        QCOMPARE(all[i].flag.size(), 4); // two regional indicators, two UTF-16 units each
    }
    QCOMPARE(PhoneCountries::defaultCountry().iso, u"SY");
    QCOMPARE(all[0].flag, u"🇸🇾");
    QCOMPARE(all[10].nameAr, u"عُمان");
    QCOMPARE(all[17].name(false), u"United States");
    QCOMPARE(all[17].name(true), u"الولايات المتحدة");
    // An unknown ISO code gives a result that tests false. The other tests dereference byIso only
    // for codes that are in the table.
    QVERIFY(!PhoneCountries::byIso(u"XX"));
}

void TestPhoneCountries::parse_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("national");

    // Without a plus sign or 00, input is read as a number for the default country, Syria, and one
    // leading trunk zero is removed.
    QTest::newRow("leading zero") << u"0944 123 456"_s << u"SY"_s << u"944123456"_s;
    QTest::newRow("plus and hyphens") << u"+963 944-123-456"_s << u"SY"_s << u"944123456"_s;
    QTest::newRow("double zero") << u"00 963 944 123 456"_s << u"SY"_s << u"944123456"_s;
    QTest::newRow("Arabic-Indic digits") << arabicIndic << u"SY"_s << u"944123456"_s;
    QTest::newRow("Persian digits") << persian << u"SY"_s << u"944123456"_s;
    QTest::newRow("Arabic-Indic with plus") << u"+٩٦٣ ٩٤٤ ١٢٣ ٤٥٦"_s << u"SY"_s << u"944123456"_s;
    QTest::newRow("brackets, points and slashes")
        << u" (0944) 123.456 "_s << u"SY"_s << u"944123456"_s;
    // Digits 9630944123456: code 963 selects Syria, and the trunk zero after it is dropped,
    // leaving 944123456.
    QTest::newRow("plus with a trunk zero") << u"+963 0944 123 456"_s << u"SY"_s << u"944123456"_s;
    QTest::newRow("code without plus") << u"963 944 123 456"_s << u"SY"_s << u"944123456"_s;
    // A code without a plus is taken only if the remaining digits fit that country. Here 123 has 3
    // digits, below Jordan's minimum of 8, so all the digits stay Syrian. The next row has 9
    // digits left and is read as Jordan.
    QTest::newRow("code without plus, too short for Jordan")
        << u"962 123"_s << u"SY"_s << u"962123"_s;
    QTest::newRow("code without plus, Jordan") << u"962 7 9123 4567"_s << u"JO"_s << u"791234567"_s;
    // Although 10 digits follow, a one-digit code without a plus is not taken, and all 11 digits
    // stay national for Syria.
    QTest::newRow("one-digit code without plus")
        << u"1 202 555 0100"_s << u"SY"_s << u"12025550100"_s;
    QTest::newRow("one-digit code with plus") << u"+1 202 555 0100"_s << u"US"_s << u"2025550100"_s;
    QTest::newRow("Emirates") << u"00971 50 123 4567"_s << u"AE"_s << u"501234567"_s;
    QTest::newRow("Egypt, two-digit code") << u"+20 100 123 4567"_s << u"EG"_s << u"1001234567"_s;
    // A code that is not in the table keeps Syria and keeps every digit after the plus.
    QTest::newRow("unknown code") << u"+999 123"_s << u"SY"_s << u"999123"_s;
    // Input with no digits still gives the default country, with empty national digits.
    QTest::newRow("lone plus") << u"+"_s << u"SY"_s << QString();
    QTest::newRow("empty") << QString() << u"SY"_s << QString();
    QTest::newRow("blanks only") << u"   "_s << u"SY"_s << QString();
}

void TestPhoneCountries::parse()
{
    QFETCH(QString, input);
    const ParsedPhone parsed = PhoneCountries::parse(input);
    QTEST(parsed.country.iso, "iso");
    QTEST(parsed.national, "national");
}

void TestPhoneCountries::e164_data()
{
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // The result is a plus, the dialling code and the national digits without the trunk zero. For
    // example, 202-555-0100 in the US becomes +12025550100.
    QTest::newRow("Syria") << u"SY"_s << u"0944 123 456"_s << u"+963944123456"_s;
    QTest::newRow("Arabic-Indic") << u"SY"_s << arabicIndic << u"+963944123456"_s;
    QTest::newRow("United States") << u"US"_s << u"202-555-0100"_s << u"+12025550100"_s;
    QTest::newRow("empty") << u"SY"_s << QString() << QString();
    QTest::newRow("no digits") << u"SY"_s << u"abc -"_s << QString();
    // A lone trunk zero leaves no national digits, so the result is empty, as it is for input with
    // no digits.
    QTest::newRow("only the trunk zero") << u"SY"_s << u"0"_s << QString();
}

void TestPhoneCountries::e164()
{
    QFETCH(QString, iso);
    QFETCH(QString, input);
    QTEST(PhoneCountries::e164(*PhoneCountries::byIso(iso), input), "expected");
}

void TestPhoneCountries::validateLengths_data()
{
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("national");
    QTest::addColumn<bool>("valid");

    // Every country's shortest and longest number, and one digit fewer and one more; 9 first so
    // that the Syrian prefix rule does not interfere.
    for (const Row &row : expectedRows) {
        // digits(count) builds a 9 followed by count-1 ones, so digits(9) is "911111111". The
        // smallest minimum is 7, so the repeat count is never negative.
        const auto digits = [](int count) -> QString { return u'9' + QString(count - 1, u'1'); };
        QTest::addRow("%s, %d digits", row.iso, row.minDigits - 1)
            << QString::fromLatin1(row.iso) << digits(row.minDigits - 1) << false;
        QTest::addRow("%s, %d digits (fewest)", row.iso, row.minDigits)
            << QString::fromLatin1(row.iso) << digits(row.minDigits) << true;
        QTest::addRow("%s, %d digits (most)", row.iso, row.maxDigits)
            << QString::fromLatin1(row.iso) << digits(row.maxDigits) << true;
        QTest::addRow("%s, %d digits", row.iso, row.maxDigits + 1)
            << QString::fromLatin1(row.iso) << digits(row.maxDigits + 1) << false;
        // The trunk zero is not counted.
        QTest::addRow("%s, most digits after a zero", row.iso)
            << QString::fromLatin1(row.iso) << QString(u'0' + digits(row.maxDigits)) << true;
    }
}

void TestPhoneCountries::validateLengths()
{
    QFETCH(QString, iso);
    QFETCH(QString, national);
    QFETCH(bool, valid);
    const auto error = PhoneCountries::validate(*PhoneCountries::byIso(iso),
                                                national,
                                                u"invalid"_s,
                                                true,
                                                u"required"_s);
    // A failed length check returns exactly the invalid message, and a valid number returns
    // nullopt.
    QCOMPARE(error, valid ? std::nullopt : std::optional<QString>(u"invalid"_s));
}

void TestPhoneCountries::validateRules_data()
{
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("error");

    QTest::newRow("Syrian mobile") << u"SY"_s << u"0944 123 456"_s << true << QString();
    QTest::newRow("Syrian mobile, Arabic-Indic") << u"SY"_s << arabicIndic << true << QString();
    // The number has nine digits, the right length, but it is rejected because a Syrian number
    // must start with 9.
    QTest::newRow("Syrian, not starting with 9")
        << u"SY"_s << u"812 345 678"_s << true << u"invalid"_s;
    QTest::newRow("Lebanon, 7 digits") << u"LB"_s << u"3123456"_s << true << QString();
    QTest::newRow("Lebanon, 8 digits") << u"LB"_s << u"71123456"_s << true << QString();
    QTest::newRow("Lebanon, 6 digits") << u"LB"_s << u"312345"_s << true << u"invalid"_s;
    QTest::newRow("Lebanon, 9 digits") << u"LB"_s << u"711234567"_s << true << u"invalid"_s;
    QTest::newRow("empty, optional") << u"SY"_s << QString() << false << QString();
    QTest::newRow("empty, required") << u"SY"_s << QString() << true << u"required"_s;
    // A trunk zero alone counts as empty, so it gets the required message, not the invalid one.
    QTest::newRow("only a zero, required") << u"SY"_s << u"0"_s << true << u"required"_s;
}

void TestPhoneCountries::validateRules()
{
    QFETCH(QString, iso);
    QFETCH(QString, input);
    QFETCH(bool, required);
    QFETCH(QString, error);
    const auto result = PhoneCountries::validate(*PhoneCountries::byIso(iso),
                                                 input,
                                                 u"invalid"_s,
                                                 required,
                                                 u"required"_s);
    // value_or turns nullopt into an empty string, so rows for valid input list an empty error.
    QCOMPARE(result.value_or(QString()), error);
}

void TestPhoneCountries::looksLikePhoneStart_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("phone");

    // Input counts as a phone start when it opens with a plus or a digit and has a non-zero digit
    // after any leading zeros.
    QTest::newRow("09") << u"09"_s << true;
    QTest::newRow("+9") << u"+9"_s << true;
    QTest::newRow("Arabic-Indic 09") << u"٠٩"_s << true;
    QTest::newRow("00 963") << u"00 963"_s << true;
    // A plus or zeros alone are not enough. Letters, an at sign, a leading bracket or blank input
    // all make the result false.
    QTest::newRow("lone plus") << u"+"_s << false;
    QTest::newRow("00") << u"00"_s << false;
    QTest::newRow("+000") << u"+000"_s << false;
    QTest::newRow("a1") << u"a1"_s << false;
    QTest::newRow("digit then letter") << u"0a"_s << false;
    QTest::newRow("Arabic letter") << u"٠٩م"_s << false;
    QTest::newRow("at sign") << u"0944@x"_s << false;
    QTest::newRow("blank") << u"  "_s << false;
    QTest::newRow("starts with a bracket") << u"(09"_s << false;
}

void TestPhoneCountries::looksLikePhoneStart()
{
    QFETCH(QString, input);
    QTEST(PhoneCountries::looksLikePhoneStart(input), "phone");
}

QTEST_GUILESS_MAIN(TestPhoneCountries)
#include "tst_phone_countries.moc"
