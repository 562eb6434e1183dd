#pragma once

#include "core/models/money.h"
#include "core/network/http_client.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRgb>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>

class MoneyConfig;
class S;

// The clinic accounts page's rules, free of widgets: the period and its range, the query, the
// amount text, and what each row, board and laboratory group of the "/analytics" reply shows.
// The rows are built here, in one place, so that a list view can take them over unchanged.
namespace AccountsRules {

enum class Period { today, week, month, custom };

// The days the page covers, both included.
struct Range
{
    QDate from;
    QDate to;
    friend bool operator==(const Range &, const Range &) = default;
};

// The range of a period on `today`. The week starts on Saturday; `custom` keeps `current`.
Range applyPeriod(Period period, QDate today, const Range &current);

// What the from and to pickers open with: each is bounded by the other day.
struct PickerBounds
{
    std::optional<QDate> first;
    QDate initial;
    std::optional<QDate> last;
};
PickerBounds fromBounds(const Range &range);
PickerBounds toBounds(const Range &range);
// A picked day as the new start (the end follows when it lies before it), or as the new end.
Range withFrom(const Range &range, QDate from);
Range withTo(const Range &range, QDate to);

// from=yyyy-MM-dd&to=yyyy-MM-dd, and currency only when a filter is set.
ApiQuery query(const Range &range, const std::optional<QString> &currency);

// The boards shown: the filter's currency alone, else every clinic currency in order.
QStringList shownCurrencies(const MoneyConfig &money, const std::optional<QString> &currency);
// The currency the add-expense dialog starts on: the filter when it is the clinic's, else the
// clinic's default.
QString expenseCurrency(const MoneyConfig &money, const std::optional<QString> &currency);

// The amounts of this page lose their decimals only when whole and not negative (500, 500.50,
// -500.00).
inline constexpr Money::Style moneyStyle = Money::Style::NegativeKeepsDecimals;

// The objects of a list member, in order; anything that is not a list gives none.
QList<QJsonObject> maps(const QJsonValue &value);
// The member as text ("" when absent or null).
QString textOf(const QJsonObject &item, QLatin1StringView key);
// A record's id usable in a path: only a JSON integer.
std::optional<qint64> pathId(const QJsonObject &item, QLatin1StringView key);

// One figure of a currency board.
struct Figure
{
    QStringView label; // string-table key
    QLatin1StringView member;
    Money value;
    QRgb colour = 0;
};
QList<Figure> boardFigures(const QJsonObject &data, QStringView currency);

// One row of the income, expenses or debts section.
struct Line
{
    QString title;
    QString subtitle;
    // The same with its dates and amounts kept as left-to-right runs, for display.
    QString shownSubtitle;
    Money amount;
    QString currency;
    // The amount with its currency as shown (moneyShownText): worked out once, as every
    // measure of the row at a new width needs it.
    QString shownAmount;
    QRgb colour = 0;
    std::optional<qint64> deleteId; // expenses with an integer id only
    friend bool operator==(const Line &, const Line &) = default;
};
Line incomeLine(const S &s, const QJsonObject &item);
Line expenseLine(const S &s, const QJsonObject &item);
Line debtLine(const S &s, const QJsonObject &item);
// Which expense a deletion is about, as its confirmation names it: "Clinic rent · 400 $ · rent ·
// 2026-12-01".
QString expenseSummary(const S &s, const Line &expense);

// One patient's row inside an open laboratory group.
struct LabPatient
{
    QString name;
    Money remaining;
    QRgb colour = 0;
    std::optional<Money> cost; // the patient's total, shown only when something is paid
    friend bool operator==(const LabPatient &, const LabPatient &) = default;
};

// A laboratory group of one lab in one currency.
struct LabGroup
{
    QString key; // lab_id + "-" + currency
    QString name;
    QString currency;
    Money remaining;
    Money paid;
    Money total;
    bool settled = false;
    std::optional<qint64> labId; // settling needs an integer lab id
    QList<LabPatient> patients;
    friend bool operator==(const LabGroup &, const LabGroup &) = default;
};
LabGroup labGroup(const S &s, const QJsonObject &group);
// The page's content as one list of rows, top to bottom: a board per shown currency, then the
// income, expenses, laboratory and debts sections, each a card of a heading and its rows (or its
// empty message). Every row knows its place in its card, which the list draws piece by piece.
enum class Section { income, expenses, labs, debts };

struct Row
{
    enum class Kind { board, heading, line, labGroup, empty };
    Kind kind = Kind::board;
    Section section = Section::income;
    bool cardTop = false;    // the first row of its card
    bool cardBottom = false; // the last row of its card
    bool pageEnd = false;    // the last row of the page: no gap below it
    QString currency;        // a board's
    // A line's record: read into its Line only when the line is shown (lineOf), as a period
    // holds thousands of lines and a screen shows a dozen.
    QJsonObject item;
    LabGroup group;
    friend bool operator==(const Row &, const Row &) = default;
};
QList<Row> pageRows(const S &s, const QJsonObject &data, const QStringList &currencies);
// The Line a line row shows.
Line lineOf(const S &s, const Row &row);

// A line's texts as its height needs them, read without joining or formatting them: the title,
// and the shown subtitle and amount each as the pieces they are written from, separators and
// direction marks included, so that a text's width is the sum of its pieces' widths.
struct LinePieces
{
    QString title;
    QVarLengthArray<QString, 8> subtitle;
    QVarLengthArray<QString, 4> amount;
    bool removable = false; // an expense with an integer id
};
LinePieces linePieces(const S &s, const Row &row);

// The status line under the lab's name.
QString labStatus(const S &s, const LabGroup &group, bool forDisplay);
// The expanded set after a tap on a group's header.
QSet<QString> toggled(QSet<QString> expanded, const QString &key);

// "invalidAmount" for anything but an amount above 0, "amountExceedsRemaining" above the
// remaining balance. The settle dialog starts on the whole balance (Money::fieldText).
std::optional<QString> settleAmountError(const S &s, const QString &text, Money remaining);
// "invalidAmount" for anything but an amount above 0.
std::optional<QString> expenseAmountError(const S &s, const QString &text);

// What the add-expense dialog hands to the page.
struct ExpenseDraft
{
    QString name;
    QString type;
    QString amountText;
    QString currency;
    QDate date;
};
// The POST "/expenses" body: the name and type trimmed, an empty type as null.
std::optional<QJsonObject> expenseBody(const ExpenseDraft &draft);
// The POST "/labs/{id}/payments" body: the amount as typed, the group's currency, the day.
QJsonObject settleBody(Money amount, const QString &currency, QDate date);

} // namespace AccountsRules
