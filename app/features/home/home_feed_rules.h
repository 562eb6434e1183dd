#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRgb>
#include <QString>
#include <QUrl>

#include <optional>

// The rules of the feed's three sections, free of widgets: what an ad tap sends and opens, where
// the carousel pages next, and how the exchange rates read.
namespace HomeFeedRules {

// The click report's path, "/ads/<id>/click", only for an ad whose `id` is a JSON integer.
std::optional<QString> adClickPath(const QJsonObject &ad);

// The ad's `link_url` when it is an http or https address with a host; nothing else is opened
// (no file: or custom schemes, no bare host names).
std::optional<QUrl> adLink(const QJsonObject &ad);

// The carousel auto-plays only with two or more ads.
constexpr bool autoPlays(int adCount)
{
    return adCount >= 2;
}

// The page the carousel moves to next: the pager's position rounded to the nearest page (or the
// current index while the pager has none), plus one, wrapping after the last.
int nextPage(std::optional<double> pagerPosition, int currentIndex, int adCount);

// One row of the exchange-rates card.
struct RateRow
{
    QString name; // `name_ar`, else `code`, else empty
    double buy = 0;
    double sell = 0;
    double change = 0;
};

// The objects of the rates' `currencies` list in the server's order. A number may also come as
// numeric text; anything else reads as 0.
QList<RateRow> rateRows(const QJsonObject &rates);

// A buy or sell value rounded to a whole number, in groups of three ASCII digits: 14,751.
QString rateText(double value);

// The change chip: "+2.5" in green, "-3" in red, "0" in the muted colour.
struct ChangeLook
{
    enum class Tone { Up, Down, Flat };
    QString text;
    Tone tone = Tone::Flat;
};
ChangeLook changeLook(double change);

inline constexpr QRgb changeUpColour = 0xFF2E9E5B;
inline constexpr QRgb changeDownColour = 0xFFC24545;

} // namespace HomeFeedRules
