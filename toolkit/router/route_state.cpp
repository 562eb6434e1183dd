/*
 * Reads parameters from a resolved location and turns raw location text into a normalised path and
 * query. The path-parameter and query accessors return nothing when the name is absent. Their
 * integer forms pass the text through toInteger, which accepts only ASCII digits.
 */
#include "router/route_state.h"

#include <QUrl>

using namespace Qt::StringLiterals;

std::optional<QString> RouteState::pathParameter(const QString &name) const
{
    const auto it = pathParameters.constFind(name);
    if (it == pathParameters.cend())
        return std::nullopt;
    return *it;
}

std::optional<qint64> RouteState::intParameter(const QString &name) const
{
    const auto value = pathParameter(name);
    // Absent and non-numeric both give nullopt, so a caller cannot tell them apart.
    return value ? toInteger(*value) : std::nullopt;
}

std::optional<QString> RouteState::queryParameter(const QString &name) const
{
    if (!query.hasQueryItem(name))
        return std::nullopt;
    // hasQueryItem is checked first because queryItemValue answers an empty string for a missing
    // key, the same as for "?kind=".
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

std::optional<qint64> RouteState::intQueryParameter(const QString &name) const
{
    const auto value = queryParameter(name);
    return value ? toInteger(*value) : std::nullopt;
}

RouteState RouteState::parse(const QString &location, const QVariant &extra)
{
    RouteState state;
    state.extra = extra;

    QString text = location.trimmed();
    // The fragment is cut before splitting on '?', so " patients//?kind=bug#x" becomes
    // "patients//?kind=bug".
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0)
        text.truncate(hash);
    const qsizetype question = text.indexOf(u'?');
    QString path = question >= 0 ? text.left(question) : text;
    const QString query = question >= 0 ? text.mid(question + 1) : QString();

    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    // "/patients/" and "/patients" are one location; so are "//a" and "/a".
    while (path.contains(u"//"_s))
        path.replace(u"//"_s, u"/"_s);
    // The size > 1 guard keeps the root, so "/" stays "/". Continuing the example, "patients//"
    // becomes "/patients//", then "/patients/", then "/patients".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);

    state.path = path;
    state.query = QUrlQuery(query);
    // Built from the normalised path, so the example's location is "/patients?kind=bug", with the
    // fragment gone.
    state.location = query.isEmpty() ? path : path % u'?' % query;
    return state;
}

std::optional<qint64> RouteState::toInteger(const QString &text)
{
    // Ids are at most 18 digits here, which always fits a qint64.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Each character's offset from '0' is its digit, so "407" builds 4, 40, 407.
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}
