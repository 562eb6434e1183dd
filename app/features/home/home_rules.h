#pragma once

#include "core/api/api_exception.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

class S;

// The home dashboard's rules, free of widgets: the feature switches of the feed, the lists of
// the feed, the greeting, the figures and the bookkeeping of the page's two loads.
namespace HomeRules {

// The switch of one feed section from the feed's member of that name. Absent or null (also
// while no feed is held): `sessionDefault`, the public settings' answer. Otherwise on exactly
// for true, the number 1 and the text "1".
bool flag(const QJsonValue &feedValue, bool sessionDefault);

// The elements of a list that are objects, in order; anything but a list gives none.
QList<QJsonObject> maps(const QJsonValue &value);

// "welcome" and the first word of the trimmed name; "home" when the name is empty.
QString greeting(const S &s, const QString &userName);

// A figure of the "/analytics" reply (`group`.`member`, e.g. patients.total) as the text of its
// value, whatever its kind; "0" when absent or null.
QString figure(const std::optional<QJsonObject> &figures,
               QLatin1StringView group,
               QLatin1StringView member);

// The outcome of one of the two requests: the reply, or the failure.
struct Reply
{
    std::optional<QJsonValue> value;
    std::optional<ApiException> failure;
};

// What the page holds between loads.
struct LoadState
{
    std::optional<QJsonObject> figures; // the last "/analytics" object
    std::optional<QJsonObject> feed;    // the last "/home" object
    bool loading = true;
    std::optional<ApiException> error; // only while no figures are held

    // Start of a load: the spinner shows unless it is silent and figures are held.
    void begin(bool silent);
    // End of a load: an object replaces what is held, anything else keeps it; the failure of
    // "/analytics" comes first, that of "/home" counts only without one. Gives the failure to
    // raise as a flash: the remembered one, when figures are held.
    std::optional<ApiException> finish(const Reply &analytics, const Reply &home);
};

} // namespace HomeRules
