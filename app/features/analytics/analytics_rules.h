#pragma once

#include "core/models/money.h"
#include "core/network/http_client.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

class S;

// The analytics page's rules, free of widgets: the date range with its bounds and query, and the
// money figures per currency.
namespace AnalyticsRules {

// The range the figures cover, both days included. The from day never lies after the to day:
// each picker is bounded by the other day.
struct DateRange
{
    QDate from;
    QDate to;

    // From the moment 30 days (30 x 24 hours) before `now` to `now`.
    static DateRange initial(const QDateTime &now);

    // from=yyyy-MM-dd&to=yyyy-MM-dd, ASCII digits.
    ApiQuery query() const;

    // What each picker opens with: the from picker at the from day with the to day as its last
    // choosable day; the to picker at the to day with the from day as its first.
    struct Bounds
    {
        std::optional<QDate> first;
        QDate initial;
        std::optional<QDate> last;
    };
    Bounds fromBounds() const { return {std::nullopt, from, to}; }
    Bounds toBounds() const { return {from, to, std::nullopt}; }

    friend bool operator==(const DateRange &, const DateRange &) = default;
};

// One of the five figures of a currency board.
struct Metric
{
    QStringView label;        // string-table key
    QLatin1StringView member; // member of the reply: currency code to number
};
const std::array<Metric, 5> &metrics();

// A figure of the reply for one currency: the member's entry for the code when the member is an
// object, else 0; an absent or null entry is 0 (numeric text reads as its number).
Money figure(const QJsonObject &data, QLatin1StringView member, QStringView currency);

// The figure unformatted, every decimal it has, a space and the currency's name: "-250.5 USD".
QString figureText(const S &s,
                   const QJsonObject &data,
                   QLatin1StringView member,
                   QStringView currency);

// The same with the number kept as one left-to-right run, so that an Arabic line shows the
// minus sign before the digits and the number at the start: for display only.
QString figureDisplayText(const S &s,
                          const QJsonObject &data,
                          QLatin1StringView member,
                          QStringView currency);

// Text kept as one left-to-right run inside a line of either direction (a date, a number).
QString leftToRight(const QString &text);

// A count of the reply (`group`.total) as the text of its value; "0" when absent.
QString count(const std::optional<QJsonObject> &data, QLatin1StringView group);

} // namespace AnalyticsRules
