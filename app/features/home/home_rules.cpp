/*
 * Implements the home page's widget-free rules: reading a feed switch from loosely typed JSON,
 * keeping the object elements of a list, building the greeting, reading one analytics figure as
 * text, and the bookkeeping of a load. LoadState::begin and LoadState::finish bracket one load.
 * begin raises the loading flag. finish folds the two replies into the held figures and feed, and
 * decides whether a failure goes to the error panel or comes back to be flashed.
 */
#include "features/home/home_rules.h"

#include "core/l10n/app_strings.h"
#include "core/models/json_read.h"
#include "data/server_reads.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace HomeRules {

bool flag(const QJsonValue &feedValue, bool sessionDefault)
{
    // A JSON null and a missing member both fall back to the session's answer, so a feed that
    // omits a switch defers to the public settings.
    if (feedValue.isNull() || feedValue.isUndefined())
        return sessionDefault;
    if (feedValue.isBool())
        return feedValue.toBool();
    if (feedValue.isDouble())
        return feedValue.toDouble() == 1.0;
    return feedValue.isString() && feedValue.toString() == u"1";
}

QList<QJsonObject> maps(const QJsonValue &value)
{
    QList<QJsonObject> objects;
    if (!value.isArray())
        return objects;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (element.isObject())
            objects.append(element.toObject());
    }
    return objects;
}

QString greeting(const S &s, const QString &userName)
{
    // Static, so the pattern is compiled once and reused on every call.
    static const QRegularExpression whiteSpace(u"\\s+"_s);
    const QString trimmed = userName.trimmed();
    if (trimmed.isEmpty())
        return s(u"home");
    // Runs of spaces or tabs count as one break, so a two-word name greets with its first word
    // only.
    return s(u"welcome") + u' ' + trimmed.split(whiteSpace).constFirst();
}

QString figure(const std::optional<QJsonObject> &figures,
               QLatin1StringView group,
               QLatin1StringView member)
{
    if (!figures)
        return u"0"_s;
    const QJsonValue holder = figures->value(group);
    if (!holder.isObject())
        return u"0"_s;
    // A group that is missing, or is not an object, has already given "0" above; here a missing
    // member does the same.
    return JsonRead::asText(holder.toObject().value(member)).value_or(u"0"_s);
}

namespace {

// Only an object counts as a reply; an array or a scalar is handled as a failure by the caller.
std::optional<QJsonObject> objectOf(const Reply &reply)
{
    if (reply.value && reply.value->isObject())
        return reply.value->toObject();
    return std::nullopt;
}

// A reply with no failure whose value was not an object becomes the unexpected-reply error.
ApiException failureOf(const Reply &reply)
{
    if (reply.failure)
        return *reply.failure;
    return unexpectedReply();
}

} // namespace

void LoadState::begin(bool silent)
{
    // A silent reload still shows the spinner while no figures are held, since the page would
    // otherwise show nothing while it waits.
    if (!silent || !figures)
        loading = true;
}

std::optional<ApiException> LoadState::finish(const Reply &analytics, const Reply &home)
{
    std::optional<ApiException> remembered;
    if (auto object = objectOf(analytics))
        figures = std::move(*object);
    else
        remembered = failureOf(analytics);
    if (auto object = objectOf(home))
        feed = std::move(*object);
    else if (!remembered)
        remembered = failureOf(home);
    // The failure of the first load without figures becomes the panel error. Once figures are
    // held, the error is cleared even if both requests failed.
    error = figures ? std::nullopt : remembered;
    loading = false;
    // Returns a failure only when it would not reach the panel: for example, analytics failing
    // after an earlier success keeps the old figures and flashes that failure.
    if (remembered && figures)
        return remembered;
    return std::nullopt;
}

} // namespace HomeRules
