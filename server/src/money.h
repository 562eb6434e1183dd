#pragma once

#include "message_language.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QStringList>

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

// The amount as decimal text with no more decimals than it needs (33000 units -> "3.3").
QString text(qint64 units);

// The clinic's currency codes in their order (USD and SYP when none are stored).
QStringList clinicCurrencies(const Database &db, qint64 clinicId);

// Reads body[key] as one of `currencies`; a refusal is recorded on `in`.
QString currencyField(InputCheck &in,
                      const QJsonObject &body,
                      const QString &key,
                      const QStringList &currencies);

// {code: amount} for each code, 0 where `sums` has none.
QJsonObject perCurrency(const QStringList &codes, const QHash<QString, qint64> &sums);

} // namespace Money
