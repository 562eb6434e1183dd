/*
 * Pure helpers that turn the server's JSON into what the home feed shows: ad click paths and
 * links, the carousel's next page, and exchange-rate rows with their number and change texts.
 */
#include "features/home/home_feed_rules.h"

#include "core/models/json_read.h"
#include "core/utils/wire_format.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace HomeFeedRules {

// Only an integer id gives a path: id 42 yields "/ads/42/click". A missing or non-integer id
// yields nullopt.
std::optional<QString> adClickPath(const QJsonObject &ad)
{
    const QJsonValue id = ad.value(u"id");
    if (!JsonRead::isInteger(id))
        return std::nullopt;
    return u"/ads/"_s + QString::number(id.toInteger()) + u"/click"_s;
}

// The link is accepted only if it is a string, parses in strict mode after trimming, uses http or
// https in any letter case, and has a non-empty host; a mailto link is refused.
std::optional<QUrl> adLink(const QJsonObject &ad)
{
    const QJsonValue link = ad.value(u"link_url");
    if (!link.isString())
        return std::nullopt;
    const QUrl url(link.toString().trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// A pager position, when given, is rounded to the nearest page. With 3 ads, 2.6 rounds to 3,
// giving 4 % 3 = 1. The double modulo keeps a negative current in range: -2 gives 2. No ads gives
// 0.
int nextPage(std::optional<double> pagerPosition, int currentIndex, int adCount)
{
    if (adCount <= 0)
        return 0;
    const int current = pagerPosition ? int(std::lround(*pagerPosition)) : currentIndex;
    return ((current + 1) % adCount + adCount) % adCount;
}

// Non-object entries are skipped. The name is name_ar if that is text, else code, else empty.
QList<RateRow> rateRows(const QJsonObject &rates)
{
    QList<RateRow> rows;
    const QJsonArray currencies = rates.value(u"currencies").toArray();
    for (const QJsonValue &element : currencies) {
        if (!element.isObject())
            continue;
        const QJsonObject currency = element.toObject();
        RateRow row;
        const auto arabic = JsonRead::asText(currency.value(u"name_ar"));
        row.name = arabic ? *arabic : JsonRead::asText(currency.value(u"code")).value_or(QString());
        row.buy = JsonRead::asDouble(currency.value(u"buy"));
        row.sell = JsonRead::asDouble(currency.value(u"sell"));
        row.change = JsonRead::asDouble(currency.value(u"change"));
        rows.append(row);
    }
    return rows;
}

QString rateText(double value)
{
    if (!std::isfinite(value))
        return u"0"_s;
    const double rounded = std::round(value);
    const bool negative = rounded < 0;
    QString digits = QString::number(std::fabs(rounded), 'f', 0);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return negative ? u'-' + digits : digits;
}

ChangeLook changeLook(double change)
{
    // Zero and non-finite changes both show "0" and Flat. Only positive changes get an added "+";
    // a negative change carries just what WireFormat::shortest writes.
    if (!std::isfinite(change) || change == 0)
        return {u"0"_s, ChangeLook::Tone::Flat};
    if (change > 0)
        return {u'+' + WireFormat::shortest(change), ChangeLook::Tone::Up};
    return {WireFormat::shortest(change), ChangeLook::Tone::Down};
}

} // namespace HomeFeedRules
