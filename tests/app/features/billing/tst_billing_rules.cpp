// The money rules of the invoices tab and the account board: amount texts, the order, the
// paid/remaining bar, the exact per-currency sums, and the dialogs' checks and prefills.

#include "core/l10n/app_strings.h"
#include "core/utils/money_config.h"
#include "features/billing/billing_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

Invoice invoice(
    qint64 id, double total, double paid, double remaining, const QString &currency = u"USD"_s)
{
    Invoice i;
    i.id = id;
    i.totalAmount = total;
    i.paidAmount = paid;
    i.remainingAmount = remaining;
    i.currency = currency;
    return i;
}

LabBill bill(qint64 id, double amount, const QString &currency = u"USD"_s)
{
    LabBill b;
    b.id = id;
    b.amount = amount;
    b.currency = currency;
    return b;
}

} // namespace

class TestBillingRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plain_data();
    void plain();
    void moneyNamesTheCurrency();
    void displayOrder();
    void payLine_data();
    void payLine();
    void accountFiguresAreExact();
    void accountFiguresFollowTheClinicCurrencies();
    void invoiceTotal_data();
    void invoiceTotal();
    void prefill_data();
    void prefill();
    void capAmount_data();
    void capAmount();
    void paymentAmount_data();
    void paymentAmount();
};

void TestBillingRules::plain_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 150.0 << u"150"_s;
    QTest::newRow("large whole, no grouping") << 1200.0 << u"1200"_s;
    QTest::newRow("two decimals") << 150.5 << u"150.50"_s;
    QTest::newRow("tie away from zero") << 0.125 << u"0.13"_s;
    QTest::newRow("three decimals") << 12.345 << u"12.35"_s;
    QTest::newRow("negative whole") << -20.0 << u"-20"_s;
    QTest::newRow("negative fraction") << -2.675 << u"-2.68"_s;
}

void TestBillingRules::plain()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(BillingRules::plain(value), text);
}

void TestBillingRules::moneyNamesTheCurrency()
{
    const S s(false);
    QCOMPARE(BillingRules::money(s, u"USD", 150), u"150 "_s + currencyLabel(s, u"USD"));
    QCOMPARE(BillingRules::money(s, u"EUR", 1200.5), u"1200.50 EUR"_s);
}

void TestBillingRules::displayOrder()
{
    const QList<Invoice> ordered = BillingRules::displayOrder({invoice(1, 100, 100, 0),
                                                               invoice(2, 100, 0, 50),
                                                               invoice(3, 100, 0, 80),
                                                               invoice(4, 100, 50, 50),
                                                               invoice(5, 100, 120, -20),
                                                               invoice(6, 10, 0, 10)});
    QList<qint64> ids;
    for (const Invoice &i : ordered)
        ids.append(i.id);
    // Owed first (larger remaining first, then newer), then settled ones likewise.
    QCOMPARE(ids, (QList<qint64>{3, 4, 2, 6, 1, 5}));
}

void TestBillingRules::payLine_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("percent");
    QTest::newRow("nothing on a zero total") << 0.0 << 0.0 << 0.0 << 0;
    QTest::newRow("half") << 200.0 << 100.0 << 0.5 << 50;
    QTest::newRow("12.5 rounds up") << 100.0 << 12.5 << 0.125 << 13;
    QTest::newRow("99.4") << 1000.0 << 994.0 << 0.994 << 99;
    QTest::newRow("overpaid, clamped") << 100.0 << 130.0 << 1.0 << 100;
    QTest::newRow("paid on a zero total") << 0.0 << 5.0 << 1.0 << 100;
}

void TestBillingRules::payLine()
{
    QFETCH(double, total);
    QFETCH(double, paid);
    QFETCH(double, fraction);
    QFETCH(int, percent);
    const BillingRules::PayLine line = BillingRules::payLine(invoice(1, total, paid, total - paid));
    QCOMPARE(line.fraction, fraction);
    QCOMPARE(line.percent, percent);
}

void TestBillingRules::accountFiguresAreExact()
{
    // 1.10 + 2.20 in binary is 3.3000000000000003: summed as written it is exactly 3.30.
    const auto figures = BillingRules::accountFigures({invoice(1, 1.1, 1.1, 0),
                                                       invoice(2, 2.2, 2.2, 0)},
                                                      {bill(1, 3.3)},
                                                      {u"USD"_s});
    QCOMPARE(figures.size(), 1);
    QCOMPARE(figures[0].net, 0.0);
    QVERIFY(!std::signbit(figures[0].net));
    QCOMPARE(figures[0].netColour(), BillingRules::green);
    QCOMPARE(BillingRules::plain(figures[0].net), u"0"_s);
    QCOMPARE(BillingRules::plain(figures[0].paid), u"3.30"_s);
}

void TestBillingRules::accountFiguresFollowTheClinicCurrencies()
{
    const QList<Invoice> invoices{invoice(1, 100, 40, 60, u"SYP"_s),
                                  invoice(2, 50, 70, -20, u"SYP"_s),
                                  invoice(3, 9, 0, 9, u"EUR"_s)};
    const QList<LabBill> bills{bill(1, 30, u"AED"_s), bill(2, 25, u"SYP"_s)};
    const auto figures = BillingRules::accountFigures(invoices,
                                                      bills,
                                                      {u"USD"_s, u"SYP"_s, u"AED"_s});
    QCOMPARE(figures.size(), 2); // no USD records; EUR is not the clinic's
    QCOMPARE(figures[0].currency, u"SYP"_s);
    QCOMPARE(figures[0].paid, 110.0);
    QCOMPARE(figures[0].lab, 25.0);
    QCOMPARE(figures[0].debt, 40.0); // an overpaid invoice lowers the debts
    QCOMPARE(figures[0].net, 85.0);
    QCOMPARE(figures[1].currency, u"AED"_s);
    QCOMPARE(figures[1].paid, 0.0);
    QCOMPARE(figures[1].net, -30.0);
    QCOMPARE(figures[1].netColour(), BillingRules::red);
    QVERIFY(BillingRules::accountFigures({}, {}, {u"USD"_s}).isEmpty());
}

void TestBillingRules::invoiceTotal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("errorKey");
    QTest::newRow("zero when nothing paid") << u"0"_s << 0.0 << QString();
    QTest::newRow("within the tolerance") << u"99.9999"_s << 100.0 << QString();
    QTest::newRow("below paid") << u"99.9998"_s << 100.0 << u"invoiceBelowPaid"_s;
    QTest::newRow("negative") << u"-1"_s << 0.0 << u"invalidAmount"_s;
    QTest::newRow("letters") << u"abc"_s << 0.0 << u"invalidAmount"_s;
    QTest::newRow("empty") << u"  "_s << 0.0 << u"invalidAmount"_s;
    QTest::newRow("inf") << u"inf"_s << 0.0 << u"invalidAmount"_s;
    QTest::newRow("1e999") << u"1e999"_s << 0.0 << u"invalidAmount"_s;
    QTest::newRow("nan") << u"nan"_s << 0.0 << u"invalidAmount"_s;
    QTest::newRow("spaces around") << u" 120.5 "_s << 0.0 << QString();
}

void TestBillingRules::invoiceTotal()
{
    QFETCH(QString, text);
    QFETCH(double, paid);
    QFETCH(QString, errorKey);
    const S s(false);
    const std::optional<QString> error = BillingRules::invoiceTotalError(s, text, paid);
    QCOMPARE(error.value_or(QString()), errorKey.isEmpty() ? QString() : s(errorKey));
}

void TestBillingRules::prefill_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 150.0 << u"150"_s;
    QTest::newRow("two decimals") << 150.5 << u"150.50"_s;
    QTest::newRow("three decimals stay exact") << 12.125 << u"12.125"_s;
    QTest::newRow("many decimals") << 0.3333 << u"0.3333"_s;
}

void TestBillingRules::prefill()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(BillingRules::prefill(value), text);
    QCOMPARE(BillingRules::readNumber(BillingRules::prefill(value)), std::optional<double>(value));
}

void TestBillingRules::capAmount_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("shown");
    QTest::newRow("under the maximum") << u"1"_s << u"12"_s << 150.5 << u"12"_s;
    QTest::newRow("over: the maximum") << u"20"_s << u"200"_s << 150.5 << u"150.50"_s;
    QTest::newRow("over a whole maximum") << u"20"_s << u"200"_s << 150.0 << u"150"_s;
    QTest::newRow("over a three-decimal maximum") << u"1"_s << u"13"_s << 12.125 << u"12.125"_s;
    QTest::newRow("second point refused") << u"1.5"_s << u"1.5."_s << 150.0 << u"1.5"_s;
    QTest::newRow("comma is a point") << u"1"_s << u"1,5"_s << 150.0 << u"1.5"_s;
    QTest::newRow("point alone") << QString() << u"."_s << 150.0 << u"."_s;
    QTest::newRow("emptied") << u"5"_s << QString() << 150.0 << QString();
    QTest::newRow("letters refused") << u"5"_s << u"5a"_s << 150.0 << u"5"_s;
    QTest::newRow("a sign refused") << u"5"_s << u"-5"_s << 150.0 << u"5"_s;
}

void TestBillingRules::capAmount()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(double, maximum);
    QFETCH(QString, shown);
    QCOMPARE(BillingRules::capAmount(oldText, newText, maximum), shown);
}

void TestBillingRules::paymentAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("sent"); // 0: nothing is sent
    QTest::newRow("empty") << QString() << 150.0 << 0.0;
    QTest::newRow("point") << u"."_s << 150.0 << 0.0;
    QTest::newRow("zero") << u"0"_s << 150.0 << 0.0;
    QTest::newRow("the maximum itself") << u"12.125"_s << 12.125 << 12.125;
    QTest::newRow("held at the maximum") << u"999"_s << 150.0 << 150.0;
    QTest::newRow("part") << u"40.5"_s << 150.0 << 40.5;
}

void TestBillingRules::paymentAmount()
{
    QFETCH(QString, text);
    QFETCH(double, maximum);
    QFETCH(double, sent);
    QCOMPARE(BillingRules::paymentAmount(text, maximum).value_or(0.0), sent);
}

QTEST_GUILESS_MAIN(TestBillingRules)
#include "tst_billing_rules.moc"
