// The clinic accounts page's rules: the periods and the custom range, the query, the amount text,
// the row models of the reply, the laboratory keys, and the dialogs' prefill and checks.

#include "core/l10n/app_strings.h"
#include "core/utils/money_config.h"
#include "features/accounts/accounts_rules.h"
#include "money_checks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using AccountsRules::Period;
using AccountsRules::Range;

namespace {

const S en(false);

// Invalid JSON or a non-object top level gives an empty object.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestAccountsRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void periods_data();
    void periods();
    void customRange();
    void query();
    void money_data();
    void money();
    void rows();
    void piecesOfLine_data();
    void piecesOfLine();
    void pageRows();
    void pathIds_data();
    void pathIds();
    void labGroups();
    void settlePrefill_data();
    void settlePrefill();
    void amountChecks_data();
    void amountChecks();
    void expenseBody();
    void currencies();
};

// Seven days in a row starting on a Saturday all map to that Saturday, so the week is checked to
// start on Saturday.
void TestAccountsRules::periods_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("weekStart");
    // 2026-12-12 is a Saturday.
    const QDate saturday(2026, 12, 12);
    const char *names[]
        = {"saturday", "sunday", "monday", "tuesday", "wednesday", "thursday", "friday"};
    for (int i = 0; i < 7; ++i)
        QTest::newRow(names[i]) << saturday.addDays(i) << saturday;
}

void TestAccountsRules::periods()
{
    QFETCH(QDate, today);
    QFETCH(QDate, weekStart);
    // The kept range comes back unchanged only for custom; every other period ignores it.
    const Range kept{QDate(2026, 1, 5), QDate(2026, 2, 7)};
    QCOMPARE(AccountsRules::applyPeriod(Period::week, today, kept), (Range{weekStart, today}));
    QCOMPARE(AccountsRules::applyPeriod(Period::today, today, kept), (Range{today, today}));
    // The month period runs from the first day of today's month up to today.
    QCOMPARE(AccountsRules::applyPeriod(Period::month, today, kept),
             (Range{QDate(2026, 12, 1), today}));
    QCOMPARE(AccountsRules::applyPeriod(Period::custom, today, kept), kept);
}

// Each picker opens on its own end of the range and is bounded only by the other end. The start
// picker has no lower limit and the end picker no upper one.
void TestAccountsRules::customRange()
{
    const Range range{QDate(2026, 3, 10), QDate(2026, 3, 20)};
    const AccountsRules::PickerBounds from = AccountsRules::fromBounds(range);
    QCOMPARE(from.initial, range.from);
    QVERIFY(!from.first);
    QCOMPARE(from.last, std::optional<QDate>(range.to));
    const AccountsRules::PickerBounds to = AccountsRules::toBounds(range);
    QCOMPARE(to.initial, range.to);
    QCOMPARE(to.first, std::optional<QDate>(range.from));
    QVERIFY(!to.last);
    // A start after the end takes the end along, and an end before the start the start.
    QCOMPARE(AccountsRules::withFrom(range, QDate(2026, 3, 25)),
             (Range{QDate(2026, 3, 25), QDate(2026, 3, 25)}));
    // A start moved earlier keeps the end, and an end moved later keeps the start.
    QCOMPARE(AccountsRules::withFrom(range, QDate(2026, 3, 1)),
             (Range{QDate(2026, 3, 1), range.to}));
    QCOMPARE(AccountsRules::withTo(range, QDate(2026, 3, 2)),
             (Range{QDate(2026, 3, 2), QDate(2026, 3, 2)}));
    QCOMPARE(AccountsRules::withTo(range, QDate(2026, 4, 2)),
             (Range{range.from, QDate(2026, 4, 2)}));
}

// The currency is appended after from and to, and only when one is given.
void TestAccountsRules::query()
{
    const Range range{QDate(2026, 2, 3), QDate(2026, 2, 28)};
    const ApiQuery all{{u"from"_s, u"2026-02-03"_s}, {u"to"_s, u"2026-02-28"_s}};
    QCOMPARE(AccountsRules::query(range, std::nullopt), all);
    ApiQuery one = all;
    one.append({u"currency"_s, u"SYP"_s});
    QCOMPARE(AccountsRules::query(range, u"SYP"_s), one);
}

// Whole amounts show no decimals, and fractions show two with ties rounded away from zero (0.125 →
// 0.13). Negative amounts always show two decimals, and large ones never use an exponent.
void TestAccountsRules::money_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << u"500"_s << u"500 USD"_s;
    QTest::newRow("zero") << u"0"_s << u"0 USD"_s;
    QTest::newRow("two decimals") << u"500.5"_s << u"500.50 USD"_s;
    QTest::newRow("tie away from zero") << u"0.125"_s << u"0.13 USD"_s;
    QTest::newRow("negative whole keeps decimals") << u"-500"_s << u"-500.00 USD"_s;
    QTest::newRow("negative fraction") << u"-20.25"_s << u"-20.25 USD"_s;
    QTest::newRow("no exponent") << u"1500000"_s << u"1500000 USD"_s;
}

void TestAccountsRules::money()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    QCOMPARE(moneyText(en, amount(value), u"USD", AccountsRules::moneyStyle), text);
}

void TestAccountsRules::rows()
{
    // Income without a patient's name is a "Payment"; blank notes are left out.
    AccountsRules::Line income = AccountsRules::incomeLine(
        en, object(R"({"date":"2026-12-01","notes":"  ","amount":"12.5","currency":"USD"})"));
    QCOMPARE(income.title, en(u"paymentFrom"));
    QCOMPARE(income.subtitle, u"2026-12-01 · Payment"_s);
    QCOMPARE(income.amount, amount(u"12.5"));
    income = AccountsRules::incomeLine(en, object(R"({"patient_name":"Lina","notes":"crown"})"));
    QCOMPARE(income.title, u"Lina"_s);
    QCOMPARE(income.subtitle, u"Payment · crown"_s);
    QCOMPARE(income.amount, Money());

    // The type label comes before the date, and "lab" shows as "Lab". The unreadable "x" amount
    // counts as 0, and the integer id becomes the delete id.
    const AccountsRules::Line expense = AccountsRules::expenseLine(
        en, object(R"({"id":4,"name":"Trays","type":"lab","date":"2026-12-03","amount":"x"})"));
    QCOMPARE(expense.subtitle, u"Lab · 2026-12-03"_s);
    QCOMPARE(expense.amount, Money()); // unreadable amounts count as 0
    QCOMPARE(expense.deleteId, std::optional<qint64>(4));

    // With no patient name the title falls back to the debts label. A whole negative shows as
    // -500.00. A missing date leaves the subtitle ending in " · ".
    const AccountsRules::Line debt
        = AccountsRules::debtLine(en, object(R"({"remaining_amount":-500,"currency":"SYP"})"));
    QCOMPARE(debt.title, en(u"debts"));
    QCOMPARE(debt.subtitle, u"Remaining: -500.00 SYP · "_s);

    // Members that are missing or of another shape give no rows; non-objects are skipped.
    QVERIFY(AccountsRules::maps(QJsonValue()).isEmpty());
    QVERIFY(AccountsRules::maps(QJsonObject{}).isEmpty());
    // Of the three array entries only the object is kept, so the size is 1.
    QCOMPARE(AccountsRules::maps(QJsonArray{1, QJsonObject{{u"a"_s, 1}}, u"x"_s}).size(), 1);

    // The net profit is green from 0 up, red below.
    const QJsonObject data = object(R"({"net_profit":{"USD":-500,"SYP":0},"income":[1]})");
    const QList<AccountsRules::Figure> usd = AccountsRules::boardFigures(data, u"USD");
    QCOMPARE(usd.size(), 5);
    QCOMPARE(usd.last().value, amount(u"-500"));
    QCOMPARE(usd.last().colour, QRgb(0xFFC24545));
    QCOMPARE(usd.first().value, Money()); // a member of another shape counts as absent
    // SYP net profit is exactly 0, which sits on the green side of the boundary.
    QCOMPARE(AccountsRules::boardFigures(data, u"SYP").last().colour, QRgb(0xFF2E9E5B));
}

// Each row pairs a section with a raw item, including items missing every field, and the test runs
// them in both S variants.
void TestAccountsRules::piecesOfLine_data()
{
    using AccountsRules::Section;
    QTest::addColumn<int>("section");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("income") << int(Section::income)
                            << QByteArray(R"({"patient_name":"Lina","date":"2026-12-01",
                                   "notes":"crown","amount":12.5,"currency":"USD"})");
    QTest::newRow("income, blank notes, no date")
        << int(Section::income) << QByteArray(R"({"notes":" ","amount":-500,"currency":"SYP"})");
    QTest::newRow("lab expense") << int(Section::expenses)
                                 << QByteArray(R"({"id":4,"name":"Trays","type":"lab",
                                        "date":"2026-12-03","amount":0.125})");
    QTest::newRow("expense of nothing") << int(Section::expenses) << QByteArray(R"({"id":"4"})");
    QTest::newRow("debt") << int(Section::debts)
                          << QByteArray(R"({"patient_name":"Omar","remaining_amount":75,
                                 "currency":"USD","date":"2026-12-02"})");
    QTest::newRow("debt without a date") << int(Section::debts) << QByteArray(R"({})");
}

// The pieces a line's height is bounded from hold the characters of the texts it shows, each
// once: a piece left out would let a wrapping line pass for one that fits.
void TestAccountsRules::piecesOfLine()
{
    QFETCH(int, section);
    QFETCH(QByteArray, json);
    // The characters are sorted, so how the text is split into pieces does not matter, but each
    // character still counts. A piece doubled or dropped changes the sorted string.
    const auto letters = [](const auto &pieces) {
        QString all;
        for (const QString &piece : pieces)
            all += piece;
        std::sort(all.begin(), all.end());
        return all;
    };
    for (const S &s : {en, S(true)}) {
        AccountsRules::Row row;
        row.kind = AccountsRules::Row::Kind::line;
        row.section = AccountsRules::Section(section);
        row.item = object(json.constData());
        const AccountsRules::Line line = AccountsRules::lineOf(s, row);
        const AccountsRules::LinePieces pieces = AccountsRules::linePieces(s, row);
        QCOMPARE(pieces.title, line.title);
        QCOMPARE(letters(pieces.subtitle), letters(QStringList{line.shownSubtitle}));
        QCOMPARE(letters(pieces.amount), letters(QStringList{line.shownAmount}));
        // A line is removable exactly when it has an integer delete id.
        QCOMPARE(pieces.removable, line.deleteId.has_value());
    }
}

void TestAccountsRules::pageRows()
{
    using Kind = AccountsRules::Row::Kind;
    using AccountsRules::Section;
    // Two boards, then each section as one card: its heading, its rows or its empty message.
    const QList<AccountsRules::Row> rows
        = AccountsRules::pageRows(en,
                                  object(R"({"income_items": [{"amount": 5}, 7, {"amount": 6}],
                   "lab_groups": [{"lab_id": 3, "currency": "USD"}]})"),
                                  {u"USD"_s, u"SYP"_s});
    QList<Kind> kinds;
    for (const AccountsRules::Row &row : rows)
        kinds.append(row.kind);
    QCOMPARE(kinds,
             (QList<Kind>{Kind::board,
                          Kind::board,
                          Kind::heading,
                          Kind::line,
                          Kind::line,
                          Kind::heading,
                          Kind::empty,
                          Kind::heading,
                          Kind::labGroup,
                          Kind::heading,
                          Kind::empty}));
    QCOMPARE(rows[1].currency, u"SYP"_s);
    // Row 4 is the second income line with amount 6, so dropping the 7 shifted nothing wrongly.
    QCOMPARE(AccountsRules::lineOf(en, rows[4]).amount, amount(u"6"));
    QCOMPARE(rows[6].section, Section::expenses);
    QCOMPARE(rows[8].group.key, u"3-USD"_s);
    // Where each row sits in its card; only the last row of the page has no gap below it.
    QList<std::pair<bool, bool>> places;
    for (const AccountsRules::Row &row : rows)
        places.append({row.cardTop, row.cardBottom});
    QCOMPARE(places,
             (QList<std::pair<bool, bool>>{{true, true},
                                           {true, true},
                                           {true, false},
                                           {false, false},
                                           {false, true},
                                           {true, false},
                                           {false, true},
                                           {true, false},
                                           {false, true},
                                           {true, false},
                                           {false, true}}));
    // pageEnd is set exactly once, on the last row.
    QCOMPARE(std::count_if(rows.begin(), rows.end(), [](const auto &row) { return row.pageEnd; }),
             1);
    QVERIFY(rows.last().pageEnd);
}

// Only a whole JSON number is an id, so 41 and 41.0 give 41. A fraction, any text (numeric or
// path-like) and a missing member give none.
void TestAccountsRules::pathIds_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<qint64>>("id");
    QTest::newRow("integer") << QByteArray(R"({"id":41})") << std::optional<qint64>(41);
    QTest::newRow("whole with a point")
        << QByteArray(R"({"id":41.0})") << std::optional<qint64>(41);
    QTest::newRow("fraction") << QByteArray(R"({"id":41.5})") << std::optional<qint64>();
    QTest::newRow("text") << QByteArray(R"({"id":"41"})") << std::optional<qint64>();
    QTest::newRow("path text") << QByteArray(R"({"id":"41/../../x"})") << std::optional<qint64>();
    QTest::newRow("missing") << QByteArray(R"({})") << std::optional<qint64>();
}

void TestAccountsRules::pathIds()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<qint64>, id);
    QCOMPARE(AccountsRules::pathId(object(json.constData()), "id"_L1), id);
    // expenseLine applies the same rule, so a delete id only ever comes from a whole number.
    QCOMPARE(AccountsRules::expenseLine(en, object(json.constData())).deleteId, id);
}

void TestAccountsRules::labGroups()
{
    // The key joins lab id and currency. A missing lab name falls back to the lab label. The
    // non-object 3 in the patients is dropped, leaving 2.
    AccountsRules::LabGroup owed = AccountsRules::labGroup(
        en, object(R"({"lab_id":7,"currency":"USD","remaining":30,"paid":0,"total":30,
                   "patients":[{"remaining":30,"paid":0,"total":30},
                               {"patient_name":"Omar","remaining":0,"paid":5,"total":5}, 3]})"));
    QCOMPARE(owed.key, u"7-USD"_s);
    QCOMPARE(owed.name, en(u"lab"));
    QVERIFY(!owed.settled);
    QCOMPARE(owed.labId, std::optional<qint64>(7));
    // Nothing paid yet: the cost, not the paid amount, follows the remaining.
    QCOMPARE(AccountsRules::labStatus(en, owed, false), u"Remaining 30 USD · Lab cost 30 USD"_s);
    QCOMPARE(owed.patients.size(), 2);
    QCOMPARE(owed.patients[0].name, en(u"name"));
    // A patient with something remaining is red and one with nothing remaining is green. The first
    // patient, with nothing paid, has no cost, and the second has 5.
    QCOMPARE(owed.patients[0].colour, QRgb(0xFFC24545));
    QVERIFY(!owed.patients[0].cost);
    QCOMPARE(owed.patients[1].colour, QRgb(0xFF2E9E5B));
    QCOMPARE(owed.patients[1].cost, std::optional<Money>(amount(u"5")));
    owed.paid = amount(u"10");
    // Once something is paid, the status shows the paid amount instead of the cost.
    QCOMPARE(AccountsRules::labStatus(en, owed, false), u"Remaining 30 USD · Paid 10 USD"_s);

    const AccountsRules::LabGroup settled = AccountsRules::labGroup(
        en, object(R"({"lab_id":"7","lab_name":"Orion","currency":"SYP","remaining":0})"));
    QCOMPARE(settled.key, u"7-SYP"_s); // the same lab in another currency: its own key
    QVERIFY(settled.settled);
    QVERIFY(!settled.labId); // an id that is not an integer cannot be settled
    QCOMPARE(AccountsRules::labStatus(en, settled, false), en(u"labFullyPaid"));

    // toggled adds an absent key, removes a present one and leaves the others. Toggling USD, then
    // SYP, then USD again leaves only SYP.
    QSet<QString> open = AccountsRules::toggled({}, owed.key);
    QCOMPARE(open, QSet<QString>{u"7-USD"_s});
    open = AccountsRules::toggled(open, settled.key);
    QCOMPARE(AccountsRules::toggled(open, owed.key), QSet<QString>{u"7-SYP"_s});
}

// Field text drops the decimals of whole amounts, pads one decimal to two, and keeps up to four
// exact (12.0001 stays). Binary noise is rounded away: 0.1 + 0.2 gives 0.30.
void TestAccountsRules::settlePrefill_data()
{
    QTest::addColumn<double>("remaining"); // as the server sends it
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1250.0 << u"1250"_s;
    QTest::newRow("one decimal") << 80.5 << u"80.50"_s;
    QTest::newRow("three decimals stay exact") << 12.125 << u"12.125"_s;
    QTest::newRow("four decimals stay exact") << 12.0001 << u"12.0001"_s;
    QTest::newRow("a ten-thousandth") << 0.0001 << u"0.0001"_s;
    QTest::newRow("binary noise") << 0.1 + 0.2 << u"0.30"_s;
}

void TestAccountsRules::settlePrefill()
{
    QFETCH(double, remaining);
    QFETCH(QString, text);
    const Money balance = Money::fromJson(remaining);
    QCOMPARE(balance.fieldText(), text);
    // What is proposed is accepted as it stands.
    QVERIFY(!AccountsRules::settleAmountError(en, text, balance));
}

// Both checks need a plain positive finite number with no more than four decimals and no comma;
// spaces are trimmed. The settle check also rejects anything above the balance, even by a
// ten-thousandth, as 80.5001 shows. A fifth decimal, as in 80.50005, is invalid for both.
void TestAccountsRules::amountChecks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("settleError");
    QTest::addColumn<QString>("expenseError");
    const QString invalid = en(u"invalidAmount");
    const QString exceeds = en(u"amountExceedsRemaining");
    // Against a remaining balance of 80.5.
    QTest::newRow("the balance") << u"80.5"_s << QString() << QString();
    QTest::newRow("a ten-thousandth over") << u"80.5001"_s << exceeds << QString();
    QTest::newRow("a fifth decimal is no amount") << u"80.50005"_s << invalid << invalid;
    QTest::newRow("0.001 over") << u"80.501"_s << exceeds << QString();
    QTest::newRow("spaces") << u" 10 "_s << QString() << QString();
    QTest::newRow("zero") << u"0"_s << invalid << invalid;
    QTest::newRow("negative") << u"-3"_s << invalid << invalid;
    QTest::newRow("letters") << u"abc"_s << invalid << invalid;
    QTest::newRow("empty") << QString() << invalid << invalid;
    QTest::newRow("infinite") << u"1e999"_s << invalid << invalid;
    QTest::newRow("comma") << u"12,5"_s << invalid << invalid;
}

void TestAccountsRules::amountChecks()
{
    QFETCH(QString, text);
    QFETCH(QString, settleError);
    QFETCH(QString, expenseError);
    QCOMPARE(AccountsRules::settleAmountError(en, text, amount(u"80.5")).value_or(QString()),
             settleError);
    QCOMPARE(AccountsRules::expenseAmountError(en, text).value_or(QString()), expenseError);
}

void TestAccountsRules::expenseBody()
{
    // Name and amount are trimmed. A blank type is sent as JSON null. The amount goes as a number,
    // and the date as year-month-day text.
    AccountsRules::ExpenseDraft draft{u"  Rent  "_s,
                                      u"   "_s,
                                      u" 400.25 "_s,
                                      u"SYP"_s,
                                      QDate(2026, 12, 1)};
    QCOMPARE(AccountsRules::expenseBody(draft),
             std::optional<QJsonObject>(QJsonObject{{u"name"_s, u"Rent"_s},
                                                    {u"type"_s, QJsonValue::Null},
                                                    {u"amount"_s, 400.25},
                                                    {u"currency"_s, u"SYP"_s},
                                                    {u"date"_s, u"2026-12-01"_s}}));
    // A type with text is trimmed and sent as a string.
    draft.type = u" materials "_s;
    QCOMPARE(AccountsRules::expenseBody(draft)->value(u"type"_s).toString(), u"materials"_s);
    // The settle body carries only amount, currency and date.
    QCOMPARE(AccountsRules::settleBody(amount(u"80.5"), u"USD"_s, QDate(2026, 1, 2)),
             (QJsonObject{{u"amount"_s, 80.5},
                          {u"currency"_s, u"USD"_s},
                          {u"date"_s, u"2026-01-02"_s}}));
}

void TestAccountsRules::currencies()
{
    const MoneyConfig two = MoneyConfig::fromClinicCurrencies({u"USD"_s, u"SYP"_s}, u"USD"_s, false);
    // With no filter every clinic currency shows in the clinic's order, and a filter shows only
    // that currency.
    QCOMPARE(AccountsRules::shownCurrencies(two, std::nullopt), (QStringList{u"USD"_s, u"SYP"_s}));
    QCOMPARE(AccountsRules::shownCurrencies(two, u"SYP"_s), QStringList{u"SYP"_s});
    // The expense currency follows the filter when it is a clinic currency. Otherwise, as for EUR
    // or no filter, it is USD here.
    QCOMPARE(AccountsRules::expenseCurrency(two, u"SYP"_s), u"SYP"_s);
    QCOMPARE(AccountsRules::expenseCurrency(two, std::nullopt), u"USD"_s);
    QCOMPARE(AccountsRules::expenseCurrency(two, u"EUR"_s), u"USD"_s);
}

QTEST_MAIN(TestAccountsRules)
#include "tst_accounts_rules.moc"
