/*
 * Turns each route pattern into an anchored regular expression once, when it is added, and keeps
 * routes in the order added. match walks them in that order, so the first route whose path and
 * method both fit wins. A path that fits only routes of other methods is flagged so the caller can
 * answer 405 rather than 404.
 */
#include "api_router.h"

using namespace Qt::StringLiterals;

void ApiRouter::add(
    Method method, const QString &pattern, Access access, ApiHandler handler, Locking locking)
{
    QString expression = QRegularExpression::escape(pattern);
    // For "/appointments/{id}" the expression matches "/appointments/" followed by 1 to 15 digits,
    // with an optional trailing slash; fifteen digits always fit a qint64.
    expression.replace(u"\\{id\\}"_s, u"([0-9]{1,15})"_s);
    const qsizetype placeholder = pattern.indexOf(u'{');
    m_routes.push_back({method,
                        placeholder < 0 ? pattern : pattern.left(placeholder),
                        QRegularExpression(u'^' + expression + u"/?$"_s),
                        access,
                        std::move(handler),
                        locking});
}

ApiRouter::Match ApiRouter::match(Method method, const QString &path) const
{
    Match result;
    for (const Route &route : m_routes) {
        if (!path.startsWith(route.prefix))
            continue;
        const QRegularExpressionMatch found = route.path.match(path);
        if (!found.hasMatch())
            continue;
        // The path fits but the method does not: keep looking, since a later route may carry this
        // method.
        if (route.method != method) {
            result.pathKnown = true;
            continue;
        }
        result.handler = &route.handler;
        result.access = route.access;
        result.locking = route.locking;
        for (int i = 1; i <= found.lastCapturedIndex(); ++i)
            result.ids.append(found.captured(i).toLongLong());
        return result;
    }
    return result;
}
