#pragma once

#include "message_language.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class Database;
class InputCheck;

// Amounts of money are kept exactly, as whole numbers of ten-thousandths of their currency's
// unit ("units" below), in the database and in every sum; only the JSON numbers of requests and
// replies are binary floating point, read through their shortest decimal text.
namespace Money {

constexpr qint64 unitsPerWhole = 10000;
// Far above any real bill, and low enough that sums of many of them stay inside 64 bits.
constexpr qint64 maxWhole = 1'000'000'000'000;
// The most that all of a clinic's records of one kind in one currency may add up to (its
// expenses, its invoice totals, its lab bills). Payments and settlements stay below the totals
// they pay, so every figure made of these sums, a net profit of three of them included, is held
// exactly in 64 bits of units. A write that would go beyond it is refused.
constexpr qint64 maxTotal = 100'000'000'000'000 * unitsPerWhole;

// An exact sum of any number of amounts: wider than 64 bits, so that even records stored before
// the totals were bounded add up without overflow.
class Sum final
{
public:
    __extension__ using Wide = __int128;

    Sum() = default;
    Sum(Wide units)
        : m_units(units)
    {}
    Sum &operator+=(Sum other)
    {
        m_units += other.m_units;
        return *this;
    }
    friend Sum operator+(Sum a, Sum b) { return Sum(a.m_units + b.m_units); }
    friend Sum operator-(Sum a, Sum b) { return Sum(a.m_units - b.m_units); }
    friend auto operator<=>(Sum a, Sum b) = default;
    Wide units() const { return m_units; }

private:
    Wide m_units = 0;
};

// The exact sum of an amount column of `table` over the rows `where` selects (our own SQL
// texts, with `values` bound). SQLite's SUM of integers fails once it passes 64 bits, so the
// column is summed in two parts that cannot.
Sum sumOf(const Database &db,
          const QString &column,
          const QString &table,
          const QString &where,
          const QVariantList &values);

// Records on `in` under `key` that adding `amount` to `current` would take a total past
// maxTotal (worded with the currency).
void checkTotal(
    InputCheck &in, const QString &key, const QString &currency, Sum current, qint64 amount);

enum class Sign {
    Positive,    // greater than zero: payments, bills, expenses, settlements
    NotNegative, // zero allowed: an invoice total
};

// The exact units of a JSON number with at most four decimals, or the reason it is refused
// (worded around `label`, the field's name in the message).
struct Parsed
{
    std::optional<qint64> units;
    std::optional<MessageLanguage::Text> problem;
};
Parsed parse(const QJsonValue &value, const QString &label, Sign sign);

// Reads body[key] as an amount; a refusal is recorded on `in` under `key`.
std::optional<qint64> field(InputCheck &in, const QJsonObject &body, const QString &key, Sign sign);

// The JSON number of an amount: the double nearest to units / 10000, which is written as the
// amount's own short decimal (33000 units -> 3.3).
QJsonValue toJson(qint64 units);
QJsonValue toJson(Sum sum);

// The amount as decimal text with no more decimals than it needs (33000 units -> "3.3").
QString text(qint64 units);
QString text(Sum sum);

// The clinic's currency codes in their order (USD and SYP when none are stored).
QStringList clinicCurrencies(const Database &db, qint64 clinicId);

// Reads body[key] as one of `currencies`; a refusal is recorded on `in`.
QString currencyField(InputCheck &in,
                      const QJsonObject &body,
                      const QString &key,
                      const QStringList &currencies);

// {code: amount} for each code, 0 where `sums` has none.
QJsonObject perCurrency(const QStringList &codes, const QHash<QString, Sum> &sums);

} // namespace Money
