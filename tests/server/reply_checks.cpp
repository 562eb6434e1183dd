/*
 * Helpers for data-driven interface tests. They set up QTest column layouts and check a reply
 * against a row. The checks return empty text when the reply matches, or a message that includes
 * the reply body.
 */
#include "reply_checks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

void addRouteRows(const QList<Route> &routes)
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    for (const auto &[method, path] : routes)
        QTest::addRow("%s %s", method.constData(), qPrintable(path)) << method << path;
}

void addRequestColumns()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
}

void addReplyShapeColumns()
{
    // Reply-shape and refusal tables begin with the same three request columns.
    addRequestColumns();
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("members");
}

void addRefusalColumns()
{
    addRequestColumns();
    QTest::addColumn<QString>("field");
}

QString prefixedMembers(const QString &prefix, const QString &members)
{
    QStringList out;
    // The split keeps empty parts, so empty members give the prefix alone.
    for (const QString &member : members.split(u' '))
        out.append(prefix + member);
    return out.join(u' ');
}

QJsonObject jsonBody(const QString &text)
{
    // Text that is not a JSON object, including empty text, gives an empty object.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString replyMismatch(const HttpResult &result, int status, const QString &members)
{
    const QString body = QString::fromUtf8(result.body);
    if (result.status != status)
        return u"status %1 in place of %2: "_s.arg(result.status).arg(status) + body;
    if (!result.contentType.startsWith("application/json"))
        return u"not JSON but "_s + QString::fromLatin1(result.contentType);
    for (const QString &member : members.split(u' ', Qt::SkipEmptyParts)) {
        // "data.id:int" gives "data.id" and "int". Everything after the first colon is taken as
        // the kind.
        const QString where = member.section(u':', 0, 0);
        const QString kinds = member.section(u':', 1);
        const bool ok = kinds == u"undefined" ? result.at(where).isUndefined()
                                              : hasKind(result.at(where), kinds);
        if (!ok)
            return where + u" should be "_s + kinds + u" in "_s + body;
    }
    return {};
}

QString refusalMismatch(const HttpResult &result, const QString &field)
{
    const QString body = QString::fromUtf8(result.body);
    if (result.status != 422)
        return u"status %1 in place of 422: "_s.arg(result.status) + body;
    const QJsonArray errors = result.errors().value(field).toArray();
    if (errors.isEmpty())
        return u"no error for "_s + field + u" in "_s + body;
    // The top-level message must equal the first error listed for the field.
    if (result.at(u"message"_s).toString() != errors.first().toString())
        return u"the message is not the first error of "_s + field + u" in "_s + body;
    return {};
}
