/*
 * Turns the "/analytics" reply and the toolbar's choices into plain values: the period's date
 * range, the query, the currency boards, and one flat list of rows for the whole page. pageRows
 * builds that list once per reply and keeps income, expense and debt records as raw JSON. lineOf
 * turns one such record into a Line only when its row is shown. linePieces writes the same texts
 * as separate pieces for measuring, so it must change together with incomeLine, expenseLine and
 * debtLine. The amount checks and the request bodies of the settle and add-expense dialogs are
 * also here.
 */
#include "features/accounts/accounts_rules.h"

#include "core/l10n/app_strings.h"
#include "core/models/json_read.h"
#include "core/utils/money_config.h"
#include "core/utils/wire_format.h"
#include "features/analytics/analytics_rules.h"
#include "features/billing/billing_rules.h"

#include <QJsonArray>

#include <algorithm>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace AccountsRules {

namespace {

// Three characters long. It is used by joined and, as separatorText, by the pieces, so a joined
// text and its pieces stay the same width.
constexpr QStringView separator = u" · ";

// The parts that are not empty, between separators: written straight into a string of the
// whole length, as a period of thousands of rows joins two of these a row.
QString joined(std::initializer_list<QStringView> parts)
{
    // n non-empty parts need n - 1 separators, so the count starts one separator short. For "a",
    // "", "bc": -3 + (1 + 3) + (2 + 3) = 6, the length of "a · bc".
    qsizetype size = -separator.size();
    for (const QStringView part : parts)
        size += part.isEmpty() ? 0 : part.size() + separator.size();
    // Reached only when every part is empty, since a single non-empty part of length L already
    // gives L.
    if (size <= 0)
        return {};
    // Left uninitialized because the loop below writes exactly `size` characters, the same sum
    // that was counted above.
    QString shown(size, Qt::Uninitialized);
    QChar *at = shown.data();
    for (const QStringView part : parts) {
        if (part.isEmpty())
            continue;
        // While nothing has been written yet, no separator goes before the first non-empty part.
        if (at != shown.data())
            at = std::copy(separator.begin(), separator.end(), at);
        at = std::copy(part.begin(), part.end(), at);
    }
    return shown;
}

QString isolated(const QString &text)
{
    // An empty date stays empty, so joined still drops it from the shown subtitle just as it does
    // from the plain one.
    return text.isEmpty() ? text : AnalyticsRules::leftToRight(text);
}

// The marks that isolate a left-to-right run (AnalyticsRules::leftToRight, moneyShownText).
const QString isolates = u"\u2066\u2069"_s;
// The separator as a QString, so it can be appended as a piece.
const QString separatorText = separator.toString();

// One part of a subtitle handed to addJoined.
struct Part
{
    QString text;
    bool isolated = false; // shown as a left-to-right run (a date)
};

// The parts that are not empty, with a separator between two of them, as pieces of `joined`.
void addJoined(QVarLengthArray<QString, 8> &pieces, std::initializer_list<Part> parts)
{
    // Same rule as joined: empty parts add nothing, and separators go only between kept parts.
    bool first = true;
    for (const Part &part : parts) {
        if (part.text.isEmpty())
            continue;
        if (!first)
            pieces.append(separatorText);
        first = false;
        // The pair of marks is added as a single piece before the date, so the summed width counts
        // both marks that the shown subtitle carries around it.
        if (part.isolated)
            pieces.append(isolates);
        pieces.append(part.text);
    }
}

// The shown amount as pieces: the marks, the number in the page's style, a space, then the
// currency label.
void addShownAmount(QVarLengthArray<QString, 4> &pieces,
                    const S &s,
                    Money amount,
                    const QString &currency)
{
    pieces.append(isolates);
    pieces.append(amount.text(moneyStyle));
    pieces.append(u" "_s);
    pieces.append(currencyLabel(s, currency));
}

} // namespace

Range applyPeriod(Period period, QDate today, const Range &current)
{
    switch (period) {
    case Period::today:
        return {today, today};
    case Period::week: {
        // Monday is 1 and Sunday 7: Saturday goes back 0 days, Sunday 1, ... Friday 6.
        const int back = (today.dayOfWeek() % 7 + 1) % 7;
        // For a Wednesday (day 3), (3 % 7 + 1) % 7 = 4, so the range opens on the Saturday four
        // days earlier.
        return {today.addDays(-back), today};
    }
    case Period::month:
        // From the first day of today's month through today.
        return {QDate(today.year(), today.month(), 1), today};
    case Period::custom:
        break;
    }
    // Custom and any value outside the switch both keep the range as it was.
    return current;
}

PickerBounds fromBounds(const Range &range)
{
    // The from picker may not go past the current end; it has no lower bound.
    return {std::nullopt, range.from, range.to};
}

PickerBounds toBounds(const Range &range)
{
    // The to picker may not go before the current start; it has no upper bound.
    return {range.from, range.to, std::nullopt};
}

Range withFrom(const Range &range, QDate from)
{
    // For 5–10, picking 12 as the start gives 12–12. Picking 7 gives 7–10.
    return {from, from > range.to ? from : range.to};
}

Range withTo(const Range &range, QDate to)
{
    // For 5–10, picking 3 as the end gives 3–3, so `from` never lies after `to`.
    return {to < range.from ? to : range.from, to};
}

ApiQuery query(const Range &range, const std::optional<QString> &currency)
{
    ApiQuery q{{u"from"_s, WireFormat::date(range.from)}, {u"to"_s, WireFormat::date(range.to)}};
    if (currency)
        q.append({u"currency"_s, *currency});
    return q;
}

QStringList shownCurrencies(const MoneyConfig &money, const std::optional<QString> &currency)
{
    // The filter's currency is returned even when the clinic does not list it. The screen drops
    // such a filter when the session changes.
    if (currency)
        return {*currency};
    return money.currencies();
}

QString expenseCurrency(const MoneyConfig &money, const std::optional<QString> &currency)
{
    // A filter the clinic does not list falls back to the default, so the dialog never opens on a
    // currency it cannot offer.
    if (currency && money.currencies().contains(*currency))
        return *currency;
    return money.defaultCurrency();
}

QList<QJsonObject> maps(const QJsonValue &value)
{
    QList<QJsonObject> items;
    // Anything other than an array gives an empty list. Elements that are not objects are skipped,
    // so positions are not kept.
    if (!value.isArray())
        return items;
    const QJsonArray list = value.toArray();
    for (const QJsonValue &element : list) {
        if (element.isObject())
            items.append(element.toObject());
    }
    return items;
}

QString textOf(const QJsonObject &item, QLatin1StringView key)
{
    // Absent, null, or anything JsonRead::asText rejects reads as "".
    return JsonRead::asText(item.value(key)).value_or(QString());
}

std::optional<qint64> pathId(const QJsonObject &item, QLatin1StringView key)
{
    const QJsonValue value = item.value(key);
    // Anything JsonRead::isInteger rejects gives no id. The expense then has no deleteId and no
    // delete button, and the lab group cannot be settled.
    if (!JsonRead::isInteger(value))
        return std::nullopt;
    return value.toInteger();
}

QList<Figure> boardFigures(const QJsonObject &data, QStringView currency)
{
    QList<Figure> figures;
    // One figure per metric, in AnalyticsRules::metrics order. Red is used for every metric not
    // named below.
    for (const AnalyticsRules::Metric &metric : AnalyticsRules::metrics()) {
        const Money value = AnalyticsRules::figure(data, metric.member, currency);
        QRgb colour = BillingRules::red;
        // Income is green and debts amber. Net profit is green at zero and above, and red when
        // negative.
        if (metric.member == "income"_L1)
            colour = BillingRules::green;
        else if (metric.member == "debts"_L1)
            colour = BillingRules::amber;
        else if (metric.member == "net_profit"_L1)
            colour = value >= Money() ? BillingRules::green : BillingRules::red;
        figures.append({metric.label, metric.member, value, colour});
    }
    return figures;
}

Line incomeLine(const S &s, const QJsonObject &item)
{
    Line line;
    const QString from = s(u"paymentFrom");
    // When patient_name is missing or not text, the title falls back to s(u"paymentFrom").
    line.title = JsonRead::asText(item.value("patient_name"_L1)).value_or(from);
    QString notes = textOf(item, "notes"_L1);
    // Notes made only of spaces are dropped, so they leave no trailing separator.
    if (notes.trimmed().isEmpty())
        notes.clear();
    const QString date = textOf(item, "date"_L1);
    const QString shownDate = isolated(date);
    // The plain subtitle keeps the raw date. The shown one puts the date in a left-to-right run.
    line.subtitle = joined({date, from, notes});
    line.shownSubtitle = joined({shownDate, from, notes});
    line.amount = Money::fromJson(item.value("amount"_L1));
    line.currency = textOf(item, "currency"_L1);
    line.shownAmount = moneyShownText(s, line.amount, line.currency, moneyStyle);
    line.colour = BillingRules::green;
    return line;
}

Line expenseLine(const S &s, const QJsonObject &item)
{
    Line line;
    line.title = textOf(item, "name"_L1);
    const QString type = textOf(item, "type"_L1);
    // The type "lab" goes through s(u"lab"); any other type is shown as received, and an empty
    // type is dropped by joined.
    const QString typeLabel = type == u"lab" ? s(u"lab") : type;
    const QString date = textOf(item, "date"_L1);
    const QString shownDate = isolated(date);
    line.subtitle = joined({typeLabel, date});
    line.shownSubtitle = joined({typeLabel, shownDate});
    line.amount = Money::fromJson(item.value("amount"_L1));
    line.currency = textOf(item, "currency"_L1);
    line.shownAmount = moneyShownText(s, line.amount, line.currency, moneyStyle);
    line.colour = BillingRules::red;
    // Only an integer id makes the line deletable; linePieces sets removable by the same test.
    line.deleteId = pathId(item, "id"_L1);
    return line;
}

QString expenseSummary(const S &s, const Line &expense)
{
    // Title, shown amount and shown subtitle, with empty ones dropped. The dialog therefore names
    // the expense with its direction marks in place.
    const QString amount = moneyShownText(s, expense.amount, expense.currency, moneyStyle);
    return joined({expense.title, amount, expense.shownSubtitle});
}

Line debtLine(const S &s, const QJsonObject &item)
{
    Line line;
    // Debt amounts come from remaining_amount, not amount.
    line.title = JsonRead::asText(item.value("patient_name"_L1)).value_or(s(u"debts"));
    line.amount = Money::fromJson(item.value("remaining_amount"_L1));
    line.currency = textOf(item, "currency"_L1);
    line.shownAmount = moneyShownText(s, line.amount, line.currency, moneyStyle);
    const QString date = textOf(item, "date"_L1);
    const QString remaining = s(u"remaining") + u": "_s;
    // The separator is written even when the date is empty, unlike the joined subtitles.
    // linePieces does the same.
    line.subtitle = remaining + moneyText(s, line.amount, line.currency, moneyStyle) + separator
                    + date;
    // The shown form uses shownAmount with its marks, while the plain form above uses moneyText.
    line.shownSubtitle = remaining + line.shownAmount + separator + isolated(date);
    line.colour = BillingRules::red;
    return line;
}

LabGroup labGroup(const S &s, const QJsonObject &group)
{
    LabGroup lab;
    lab.currency = textOf(group, "currency"_L1);
    // The key the expanded set holds. Because the currency is part of it, one lab with balances in
    // two currencies opens and closes as two groups.
    lab.key = textOf(group, "lab_id"_L1) + u'-' + lab.currency;
    lab.name = JsonRead::asText(group.value("lab_name"_L1)).value_or(s(u"lab"));
    lab.remaining = Money::fromJson(group.value("remaining"_L1));
    lab.paid = Money::fromJson(group.value("paid"_L1));
    lab.total = Money::fromJson(group.value("total"_L1));
    // Zero or less counts as settled. labStatus and settleLab both rely on this.
    lab.settled = lab.remaining <= Money();
    lab.labId = pathId(group, "lab_id"_L1);
    for (const QJsonObject &row : maps(group.value("patients"_L1))) {
        LabPatient patient;
        patient.name = JsonRead::asText(row.value("patient_name"_L1)).value_or(s(u"name"));
        patient.remaining = Money::fromJson(row.value("remaining"_L1));
        // A patient who still owes is red; a patient who owes nothing is green.
        patient.colour = patient.remaining > Money() ? BillingRules::red : BillingRules::green;
        // The patient's total is set only when something has been paid; otherwise cost stays
        // empty.
        if (Money::fromJson(row.value("paid"_L1)) > Money())
            patient.cost = Money::fromJson(row.value("total"_L1));
        lab.patients.append(patient);
    }
    return lab;
}

QList<Row> pageRows(const S &s, const QJsonObject &data, const QStringList &currencies)
{
    // The order here is the order the sections are added below.
    const QList<QJsonObject> sections[] = {maps(data.value("income_items"_L1)),
                                           maps(data.value("expense_items"_L1)),
                                           maps(data.value("lab_groups"_L1)),
                                           maps(data.value("debt_items"_L1))};
    // A board per currency, and each section's heading and its rows or its empty message.
    qsizetype total = currencies.size();
    // For 2 currencies and sections of 3, 0, 1 and 2 items: 2 + 4 + 2 + 2 + 3 = 13, the exact
    // number of rows appended.
    for (const QList<QJsonObject> &items : sections)
        total += 1 + std::max<qsizetype>(1, items.size());
    QList<Row> rows;
    rows.reserve(total);
    for (const QString &currency : currencies) {
        Row board;
        board.currency = currency;
        // Each board is a card of its own.
        board.cardTop = board.cardBottom = true;
        rows.append(board);
    }
    const auto section = [&](Section section, const QList<QJsonObject> &items) {
        Row heading;
        heading.kind = Row::Kind::heading;
        heading.section = section;
        heading.cardTop = true;
        rows.append(heading);
        for (const QJsonObject &item : items) {
            Row row;
            row.section = section;
            // Lab groups are read now because bindRow and rowHeight look up row.group.key for
            // every lab row. The other records wait for lineOf.
            if (section == Section::labs) {
                row.kind = Row::Kind::labGroup;
                row.group = labGroup(s, item);
            } else {
                row.kind = Row::Kind::line;
                row.item = item;
            }
            rows.append(std::move(row));
        }
        // An empty section still shows a row below its heading, so every card has at least two
        // rows.
        if (items.isEmpty()) {
            Row empty;
            empty.kind = Row::Kind::empty;
            empty.section = section;
            rows.append(empty);
        }
        // The empty row or the last item closes the card.
        rows.last().cardBottom = true;
    };
    section(Section::income, sections[0]);
    section(Section::expenses, sections[1]);
    section(Section::labs, sections[2]);
    section(Section::debts, sections[3]);
    // The four headings are always appended, so rows is never empty here.
    rows.last().pageEnd = true;
    return rows;
}

Line lineOf(const S &s, const Row &row)
{
    // Labs and debts both fall through to debtLine. Lab rows are bound from their group instead.
    switch (row.section) {
    case Section::income:
        return incomeLine(s, row.item);
    case Section::expenses:
        return expenseLine(s, row.item);
    case Section::labs:
    case Section::debts:
        break;
    }
    return debtLine(s, row.item);
}

LinePieces linePieces(const S &s, const Row &row)
{
    // The same texts as incomeLine, expenseLine and debtLine write out.
    const QJsonObject &item = row.item;
    LinePieces pieces;
    const QString date = textOf(item, "date"_L1);
    switch (row.section) {
    case Section::income: {
        const QString from = s(u"paymentFrom");
        pieces.title = JsonRead::asText(item.value("patient_name"_L1)).value_or(from);
        QString notes = textOf(item, "notes"_L1);
        if (notes.trimmed().isEmpty())
            notes.clear();
        // Only the date is marked as a left-to-right run, as incomeLine's shownSubtitle has it.
        addJoined(pieces.subtitle, {{date, true}, {from}, {notes}});
        addShownAmount(pieces.amount,
                       s,
                       Money::fromJson(item.value("amount"_L1)),
                       textOf(item, "currency"_L1));
        break;
    }
    case Section::expenses: {
        pieces.title = textOf(item, "name"_L1);
        const QString type = textOf(item, "type"_L1);
        addJoined(pieces.subtitle, {{type == u"lab" ? s(u"lab") : type}, {date, true}});
        addShownAmount(pieces.amount,
                       s,
                       Money::fromJson(item.value("amount"_L1)),
                       textOf(item, "currency"_L1));
        // Matches expenseLine's deleteId: an integer id only.
        pieces.removable = pathId(item, "id"_L1).has_value();
        break;
    }
    case Section::labs:
    case Section::debts:
        pieces.title = JsonRead::asText(item.value("patient_name"_L1)).value_or(s(u"debts"));
        addShownAmount(pieces.amount,
                       s,
                       Money::fromJson(item.value("remaining_amount"_L1)),
                       textOf(item, "currency"_L1));
        // Written out piece by piece in the order debtLine builds shownSubtitle: label, ": ",
        // shown amount, separator, date.
        pieces.subtitle.append(s(u"remaining"));
        pieces.subtitle.append(u": "_s);
        pieces.subtitle.append(pieces.amount.constData(), pieces.amount.size());
        pieces.subtitle.append(separatorText);
        // The marks are left out for an empty date, as isolated() leaves an empty date untouched.
        if (!date.isEmpty())
            pieces.subtitle.append(isolates);
        pieces.subtitle.append(date);
        break;
    }
    return pieces;
}

QString labStatus(const S &s, const LabGroup &group, bool forDisplay)
{
    // A settled group shows only s(u"labFullyPaid"), whatever its totals.
    if (group.settled)
        return s(u"labFullyPaid");
    const auto amount = [&](Money value) {
        return forDisplay ? moneyShownText(s, value, group.currency, moneyStyle)
                          : moneyText(s, value, group.currency, moneyStyle);
    };
    // The second part is what has been paid when anything has, else the lab's total cost. An
    // unpaid group of total 300 reads: remaining 300 · labCost 300.
    const QString second = group.paid > Money() ? s(u"paid") + u' ' + amount(group.paid)
                                                : s(u"labCost") + u' ' + amount(group.total);
    return s(u"remaining") + u' ' + amount(group.remaining) + separator + second;
}

QSet<QString> toggled(QSet<QString> expanded, const QString &key)
{
    // remove() returns false when the key is absent, so one call opens a closed group or closes an
    // open one.
    if (!expanded.remove(key))
        expanded.insert(key);
    return expanded;
}

std::optional<QString> settleAmountError(const S &s, const QString &text, Money remaining)
{
    const std::optional<Money> amount = Money::parse(text);
    // A text that does not parse, zero, or a negative amount all give invalidAmount. This is
    // checked before the balance.
    if (!amount || *amount <= Money())
        return s(u"invalidAmount");
    // An amount equal to the remaining balance passes.
    if (*amount > remaining)
        return s(u"amountExceedsRemaining");
    return std::nullopt;
}

std::optional<QString> expenseAmountError(const S &s, const QString &text)
{
    const std::optional<Money> amount = Money::parse(text);
    if (!amount || *amount <= Money())
        return s(u"invalidAmount");
    return std::nullopt;
}

std::optional<QJsonObject> expenseBody(const ExpenseDraft &draft)
{
    const std::optional<Money> amount = Money::parse(draft.amountText);
    // Only an amount that does not parse gives no body; the sign is not checked here.
    if (!amount)
        return std::nullopt;
    // An empty or blank type is sent as JSON null. The name is trimmed but may end up empty.
    const QString type = draft.type.trimmed();
    return QJsonObject{{u"name"_s, draft.name.trimmed()},
                       {u"type"_s, type.isEmpty() ? QJsonValue(QJsonValue::Null) : type},
                       {u"amount"_s, amount->toJson()},
                       {u"currency"_s, draft.currency},
                       {u"date"_s, WireFormat::date(draft.date)}};
}

QJsonObject settleBody(Money amount, const QString &currency, QDate date)
{
    return QJsonObject{{u"amount"_s, amount.toJson()},
                       {u"currency"_s, currency},
                       {u"date"_s, WireFormat::date(date)}};
}

} // namespace AccountsRules
