/*
 * Supplies the analytics page's widget-free rules: the default range and its query, the fixed list
 * of five money metrics with the reply member each reads, and reading one currency's figure or a
 * count from the reply. figure() feeds both text helpers, which differ only in the money formatter
 * they call. count() falls back to "0" at every missing step.
 */
#include "features/analytics/analytics_rules.h"

#include "core/l10n/app_strings.h"
#include "core/models/json_read.h"
#include "core/utils/money_config.h"
#include "core/utils/wire_format.h"

using namespace Qt::StringLiterals;

namespace AnalyticsRules {

DateRange DateRange::initial(const QDateTime &now)
{
    // 30 days in seconds (2,592,000). The subtraction is done on the date-time and the day is
    // taken afterwards, so `from` is the calendar day of that earlier moment.
    constexpr qint64 thirtyDays = 30LL * 24 * 60 * 60;
    return {now.addSecs(-thirtyDays).date(), now.date()};
}

ApiQuery DateRange::query() const
{
    return {{u"from"_s, WireFormat::date(from)}, {u"to"_s, WireFormat::date(to)}};
}

const std::array<Metric, 5> &metrics()
{
    // Built once on the first call. The screen pairs entries by index with its own glyph array, so
    // the order here is the order of the figures on every board.
    static const std::array<Metric, 5> all{{
        {u"income", "income"_L1},
        {u"expenses", "expenses"_L1},
        {u"labAccount", "lab_costs"_L1},
        {u"debts", "debts"_L1},
        {u"net", "net_profit"_L1},
    }};
    return all;
}

Money figure(const QJsonObject &data, QLatin1StringView member, QStringView currency)
{
    const QJsonValue perCurrency = data.value(member);
    // A missing member, or one that is not an object, gives a default Money, so the board shows
    // that figure as zero.
    if (!perCurrency.isObject())
        return {};
    return Money::fromJson(perCurrency.toObject().value(currency));
}

QString figureText(const S &s,
                   const QJsonObject &data,
                   QLatin1StringView member,
                   QStringView currency)
{
    return moneyText(s, figure(data, member, currency), currency, Money::Style::Unformatted);
}

QString figureDisplayText(const S &s,
                          const QJsonObject &data,
                          QLatin1StringView member,
                          QStringView currency)
{
    return moneyShownText(s, figure(data, member, currency), currency, Money::Style::Unformatted);
}

QString leftToRight(const QString &text)
{
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
    return QChar(0x2066) + text + QChar(0x2069);
}

QString count(const std::optional<QJsonObject> &data, QLatin1StringView group)
{
    if (!data)
        return u"0"_s;
    const QJsonValue holder = data->value(group);
    if (!holder.isObject())
        return u"0"_s;
    // A group that is present but has no readable `total` also gives "0".
    return JsonRead::asText(holder.toObject().value(u"total")).value_or(u"0"_s);
}

} // namespace AnalyticsRules
