// The money rules of the invoices tab and the account board: the amount with its currency, the
// order, the paid/remaining bar, the exact per-currency sums, and the dialogs' checks.

#include "core/l10n/app_strings.h"
#include "core/utils/money_config.h"
#include "features/billing/billing_rules.h"
#include "money_checks.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Amounts come from decimal text through amount(), so sums and comparisons in these tests are
// exact. Remaining is given on its own rather than derived, which lets a row describe an overpaid
// invoice such as 120 paid on 100 with -20 remaining.
Invoice invoice(qint64 id,
                QStringView total,
                QStringView paid,
                QStringView remaining,
                const QString &currency = u"USD"_s)
{
    Invoice i;
    i.id = id;
    i.totalAmount = amount(total);
    i.paidAmount = amount(paid);
    i.remainingAmount = amount(remaining);
    i.currency = currency;
    return i;
}

// A lab bill with an exact cost taken from its text.
LabBill bill(qint64 id, QStringView cost, const QString &currency = u"USD"_s)
{
    LabBill b;
    b.id = id;
    b.amount = amount(cost);
    b.currency = currency;
    return b;
}

} // namespace

class TestBillingRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moneyNamesTheCurrency();
    void displayOrder();
    void payLine_data();
    void payLine();
    void accountFiguresAreExact();
    void accountFiguresFollowTheClinicCurrencies();
    void invoiceTotal_data();
    void invoiceTotal();
    void capAmount_data();
    void capAmount();
    void paymentAmount_data();
    void paymentAmount();
};

// A whole amount shows no decimals and a fractional one shows two (1200.5 becomes 1200.50). USD is
// shown with its label, while EUR appears as its code.
void TestBillingRules::moneyNamesTheCurrency()
{
    const S s(false);
    QCOMPARE(moneyText(s, amount(u"150"), u"USD"), u"150 "_s + currencyLabel(s, u"USD"));
    QCOMPARE(moneyText(s, amount(u"1200.5"), u"EUR"), u"1200.50 EUR"_s);
    // The shown form keeps the number as one left-to-right run.
    QCOMPARE(moneyShownText(s, amount(u"-20"), u"EUR"), u"\u2066-20\u2069 EUR"_s);
}

// The expected order traces as follows. The owed invoices are 3 (80), then 4 and 2 tied at 50 with
// the newer 4 first, then 6 (10). The settled ones follow: 1 (0) before 5 (-20), so remaining
// outranks newness there too.
void TestBillingRules::displayOrder()
{
    const QList<Invoice> ordered = BillingRules::displayOrder({invoice(1, u"100", u"100", u"0"),
                                                               invoice(2, u"100", u"0", u"50"),
                                                               invoice(3, u"100", u"0", u"80"),
                                                               invoice(4, u"100", u"50", u"50"),
                                                               invoice(5, u"100", u"120", u"-20"),
                                                               invoice(6, u"10", u"0", u"10")});
    QList<qint64> ids;
    for (const Invoice &i : ordered)
        ids.append(i.id);
    // Owed first (larger remaining first, then newer), then settled ones likewise.
    QCOMPARE(ids, (QList<qint64>{3, 4, 2, 6, 1, 5}));
}

// The bar's fraction is paid over total, clamped to 0 to 1, with the percent rounded half up. On a
// zero total it is empty when nothing is paid and full when anything is.
void TestBillingRules::payLine_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("percent");
    QTest::newRow("nothing on a zero total") << u"0"_s << u"0"_s << 0.0 << 0;
    QTest::newRow("half") << u"200"_s << u"100"_s << 0.5 << 50;
    // 12.5 of 100 is 0.125, which is 12.5 percent and rounds up to 13.
    QTest::newRow("12.5 rounds up") << u"100"_s << u"12.5"_s << 0.125 << 13;
    // 0.285 in binary lies below the half; the amounts themselves make it a tie.
    QTest::newRow("28.5 rounds up") << u"100"_s << u"28.5"_s << 0.285 << 29;
    QTest::newRow("99.4") << u"1000"_s << u"994"_s << 0.994 << 99;
    // 130 of 100 would be 1.3; the bar stops at full.
    QTest::newRow("overpaid, clamped") << u"100"_s << u"130"_s << 1.0 << 100;
    QTest::newRow("paid on a zero total") << u"0"_s << u"5"_s << 1.0 << 100;
}

void TestBillingRules::payLine()
{
    QFETCH(QString, total);
    QFETCH(QString, paid);
    QFETCH(double, fraction);
    QFETCH(int, percent);
    // Remaining is zero in every row, so the bar can only come from total and paid.
    const BillingRules::PayLine line = BillingRules::payLine(invoice(1, total, paid, u"0"));
    // QCOMPARE on doubles allows a tiny relative difference, so 0.285 matches however the fraction
    // is computed.
    QCOMPARE(line.fraction, fraction);
    QCOMPARE(line.percent, percent);
}

// Paid is 1.1 + 2.2 = 3.30 and the lab bill is 3.3, so net (paid minus lab) is exactly zero. It is
// written "0", not "0.00", and a zero net counts as green.
void TestBillingRules::accountFiguresAreExact()
{
    // 1.10 + 2.20 in binary is 3.3000000000000003: summed as written it is exactly 3.30.
    const auto figures = BillingRules::accountFigures({invoice(1, u"1.1", u"1.1", u"0"),
                                                       invoice(2, u"2.2", u"2.2", u"0")},
                                                      {bill(1, u"3.3")},
                                                      {u"USD"_s});
    QCOMPARE(figures.size(), 1);
    QCOMPARE(figures[0].net, Money());
    QCOMPARE(figures[0].netColour(), BillingRules::green);
    QCOMPARE(figures[0].net.text(), u"0"_s);
    QCOMPARE(figures[0].paid.text(), u"3.30"_s);
}

// Only clinic currencies with records get a figure, in the clinic's order: SYP, then AED. For SYP,
// paid is 40 + 70 = 110 and lab is 25, so net is 110 - 25 = 85. Debt is 60 + (-20) = 40. AED has
// only a 30 lab bill, so paid is zero and net is -30, shown red.
void TestBillingRules::accountFiguresFollowTheClinicCurrencies()
{
    const QList<Invoice> invoices{invoice(1, u"100", u"40", u"60", u"SYP"_s),
                                  invoice(2, u"50", u"70", u"-20", u"SYP"_s),
                                  invoice(3, u"9", u"0", u"9", u"EUR"_s)};
    const QList<LabBill> bills{bill(1, u"30", u"AED"_s), bill(2, u"25", u"SYP"_s)};
    const auto figures = BillingRules::accountFigures(invoices,
                                                      bills,
                                                      {u"USD"_s, u"SYP"_s, u"AED"_s});
    QCOMPARE(figures.size(), 2); // no USD records; EUR is not the clinic's
    QCOMPARE(figures[0].currency, u"SYP"_s);
    QCOMPARE(figures[0].paid, amount(u"110"));
    QCOMPARE(figures[0].lab, amount(u"25"));
    QCOMPARE(figures[0].debt, amount(u"40")); // an overpaid invoice lowers the debts
    QCOMPARE(figures[0].net, amount(u"85"));
    QCOMPARE(figures[1].currency, u"AED"_s);
    QCOMPARE(figures[1].paid, Money());
    QCOMPARE(figures[1].net, amount(u"-30"));
    QCOMPARE(figures[1].netColour(), BillingRules::red);
    // No records in any currency gives no figures, not a row of zeros.
    QVERIFY(BillingRules::accountFigures({}, {}, {u"USD"_s}).isEmpty());
}

// Each row pairs the typed total with what is already paid. The error key names the expected
// message, and an empty key means the total is accepted.
void TestBillingRules::invoiceTotal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("errorKey");
    QTest::newRow("zero when nothing paid") << u"0"_s << u"0"_s << QString();
    QTest::newRow("what is paid") << u"100"_s << u"100"_s << QString();
    // Exact to four decimals: 99.9999 is still below 100 paid.
    QTest::newRow("a ten-thousandth below paid")
        << u"99.9999"_s << u"100"_s << u"invoiceBelowPaid"_s;
    // Even with nothing paid, a fifth decimal makes the text no amount at all.
    QTest::newRow("a fifth decimal is no amount") << u"100.00001"_s << u"0"_s << u"invalidAmount"_s;
    QTest::newRow("negative") << u"-1"_s << u"0"_s << u"invalidAmount"_s;
    QTest::newRow("letters") << u"abc"_s << u"0"_s << u"invalidAmount"_s;
    QTest::newRow("empty") << u"  "_s << u"0"_s << u"invalidAmount"_s;
    // Infinity, an overflowing exponent and nan are refused like letters, so no non-finite total
    // gets through.
    QTest::newRow("inf") << u"inf"_s << u"0"_s << u"invalidAmount"_s;
    QTest::newRow("1e999") << u"1e999"_s << u"0"_s << u"invalidAmount"_s;
    QTest::newRow("nan") << u"nan"_s << u"0"_s << u"invalidAmount"_s;
    // Surrounding spaces are dropped before the text is read.
    QTest::newRow("spaces around") << u" 120.5 "_s << u"0"_s << QString();
    // Arabic-Indic digits and decimal separator are read as the same amount as their Latin form,
    // here matching 120.5 paid exactly.
    QTest::newRow("Arabic-Indic digits and separator")
        << u"\u0661\u0662\u0660\u066B\u0665"_s << u"120.5"_s << QString();
    QTest::newRow("Eastern Arabic-Indic digits below paid")
        << u"\u06F9\u06F9"_s << u"100"_s << u"invoiceBelowPaid"_s;
}

void TestBillingRules::invoiceTotal()
{
    QFETCH(QString, text);
    QFETCH(QString, paid);
    QFETCH(QString, errorKey);
    const S s(false);
    const std::optional<QString> error = BillingRules::invoiceTotalError(s, text, amount(paid));
    // value_or turns "no error" into an empty string, which is what a row with no key expects.
    QCOMPARE(error.value_or(QString()), errorKey.isEmpty() ? QString() : s(errorKey));
}

// capAmount gets the field's previous text and its newly edited text, and returns what the field
// should show. A bad edit keeps the old text. An amount over the maximum is replaced by the
// maximum: 150.5 is written 150.50, while 150 and 12.125 keep their own form.
void TestBillingRules::capAmount_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("shown");
    QTest::newRow("under the maximum") << u"1"_s << u"12"_s << u"150.5"_s << u"12"_s;
    QTest::newRow("the maximum itself") << u"150.5"_s << u"150.50"_s << u"150.5"_s << u"150.50"_s;
    // Over by a ten-thousandth is still over, so the cap compares all four decimals.
    QTest::newRow("a ten-thousandth over")
        << u"150.5"_s << u"150.5001"_s << u"150.5"_s << u"150.50"_s;
    QTest::newRow("over: the maximum") << u"20"_s << u"200"_s << u"150.5"_s << u"150.50"_s;
    QTest::newRow("over a whole maximum") << u"20"_s << u"200"_s << u"150"_s << u"150"_s;
    QTest::newRow("over a three-decimal maximum")
        << u"1"_s << u"13"_s << u"12.125"_s << u"12.125"_s;
    // Refused edits give back the old text unchanged, never a trimmed form of the new one.
    QTest::newRow("second point refused") << u"1.5"_s << u"1.5."_s << u"150"_s << u"1.5"_s;
    QTest::newRow("a fifth decimal refused")
        << u"1.2345"_s << u"1.23456"_s << u"150"_s << u"1.2345"_s;
    // A comma is taken as the decimal point.
    QTest::newRow("comma is a point") << u"1"_s << u"1,5"_s << u"150"_s << u"1.5"_s;
    // A lone point and an emptied field are kept, so typing can go on from them.
    QTest::newRow("point alone") << QString() << u"."_s << u"150"_s << u"."_s;
    QTest::newRow("emptied") << u"5"_s << QString() << u"150"_s << QString();
    QTest::newRow("letters refused") << u"5"_s << u"5a"_s << u"150"_s << u"5"_s;
    QTest::newRow("a sign refused") << u"5"_s << u"-5"_s << u"150"_s << u"5"_s;
}

void TestBillingRules::capAmount()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, maximum);
    QFETCH(QString, shown);
    QCOMPARE(BillingRules::capAmount(oldText, newText, amount(maximum)), shown);
}

// paymentAmount turns the field's text into the amount to send. Empty text, a lone point and zero
// send nothing, and anything over the maximum is sent as the maximum.
void TestBillingRules::paymentAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("sent"); // 0: nothing is sent
    QTest::newRow("empty") << QString() << u"150"_s << u"0"_s;
    QTest::newRow("point") << u"."_s << u"150"_s << u"0"_s;
    QTest::newRow("zero") << u"0"_s << u"150"_s << u"0"_s;
    // Equal to the maximum passes unchanged, with its three decimals.
    QTest::newRow("the maximum itself") << u"12.125"_s << u"12.125"_s << u"12.125"_s;
    QTest::newRow("held at the maximum") << u"999"_s << u"150"_s << u"150"_s;
    QTest::newRow("part") << u"40.5"_s << u"150"_s << u"40.5"_s;
}

void TestBillingRules::paymentAmount()
{
    QFETCH(QString, text);
    QFETCH(QString, maximum);
    QFETCH(QString, sent);
    // A missing result reads as Money(), which the rows with 0 expect.
    QCOMPARE(BillingRules::paymentAmount(text, amount(maximum)).value_or(Money()), amount(sent));
}

// The rules need no widgets, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestBillingRules)
#include "tst_billing_rules.moc"
