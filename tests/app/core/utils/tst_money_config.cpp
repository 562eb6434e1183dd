/*
 * Checks how MoneyConfig builds its currency list from the clinic's settings, what it holds when
 * built with no settings, and the currency names shown in each language. The rows show that codes
 * are trimmed and upper-cased and blank entries are dropped. The default is normalised the same
 * way and kept only if it is in the list, otherwise the first code is used. With no usable codes
 * at all, the list falls back to USD then SYP, with USD as the default.
 */
#include "core/l10n/app_strings.h"
#include "core/utils/money_config.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestMoneyConfig final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromClinicCurrencies_data();
    void fromClinicCurrencies();
    void withoutClinic();
    void names_data();
    void names();
};

void TestMoneyConfig::fromClinicCurrencies_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("defaultCode");
    QTest::addColumn<QStringList>("currencies");
    QTest::addColumn<QString>("defaultCurrency");

    const QStringList fallback{u"USD"_s, u"SYP"_s};
    QTest::newRow("blanks dropped, default kept")
        << QStringList{u" usd"_s, QString(), u"aed"_s} << u"AED"_s
        << QStringList{u"USD"_s, u"AED"_s} << u"AED"_s;
    // The default eur is not in the list, so the first remaining code, USD, becomes the default.
    QTest::newRow("unknown default") << QStringList{u" usd"_s, QString(), u"aed"_s} << u"eur"_s
                                     << QStringList{u"USD"_s, u"AED"_s} << u"USD"_s;
    QTest::newRow("default in lower case") << QStringList{u"SYP"_s, u"USD"_s} << u" usd "_s
                                           << QStringList{u"SYP"_s, u"USD"_s} << u"USD"_s;
    QTest::newRow("no codes") << QStringList() << u"AED"_s << fallback << u"USD"_s;
    // When every code is blank, the result is the same as for an empty list, and an empty default
    // is accepted.
    QTest::newRow("only blanks") << QStringList{u" "_s, QString()} << QString() << fallback
                                 << u"USD"_s;
}

void TestMoneyConfig::fromClinicCurrencies()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, defaultCode);
    // The third argument is passed straight through as the single-currency flag. In this test it
    // is true even for rows with two currencies.
    const MoneyConfig config = MoneyConfig::fromClinicCurrencies(codes, defaultCode, true);
    QTEST(config.currencies(), "currencies");
    QTEST(config.defaultCurrency(), "defaultCurrency");
    QVERIFY(config.singleCurrency()); // taken as the clinic computed it
}

void TestMoneyConfig::withoutClinic()
{
    // A default-constructed config gives the same fallback pair as a clinic with no codes, and it
    // is not single-currency.
    const MoneyConfig config;
    QCOMPARE(config.currencies(), (QStringList{u"USD"_s, u"SYP"_s}));
    QCOMPARE(config.defaultCurrency(), u"USD");
    QVERIFY(!config.singleCurrency());
}

// Known codes are matched whatever their case ("usd", "Aed"). An unknown code comes back exactly
// as written for both the label and the section, and an empty code gives empty text.
void TestMoneyConfig::names_data()
{
    QTest::addColumn<bool>("isAr");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("section");

    QTest::newRow("usd, Arabic") << true << u"usd"_s << u"دولار"_s << u"حساب الدولار"_s;
    QTest::newRow("SYP, Arabic") << true << u"SYP"_s << u"ليرة سورية"_s << u"حساب الليرة السورية"_s;
    QTest::newRow("Aed, English") << false << u"Aed"_s << u"AED"_s << u"AED account"_s;
    QTest::newRow("unknown code kept as written") << true << u"Eur"_s << u"Eur"_s << u"Eur"_s;
    QTest::newRow("empty") << false << QString() << QString() << QString();
}

void TestMoneyConfig::names()
{
    QFETCH(bool, isAr);
    QFETCH(QString, code);
    const S strings(isAr);
    QTEST(currencyLabel(strings, code), "label");
    QTEST(currencySection(strings, code), "section");
}

QTEST_GUILESS_MAIN(TestMoneyConfig)
#include "tst_money_config.moc"
