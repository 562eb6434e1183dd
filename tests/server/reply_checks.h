#pragma once

// What the interface tests check of a reply, row by row of their tables: its status and the
// members it carries with their JSON kinds, or the refusal of one field. Each check answers an
// empty text when the reply is right, and otherwise what is wrong, with the body:
//
//     const QString wrong = replyMismatch(result, 200, u"data.id:int data.name:string"_s);
//     QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

#include "server_fixture.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

using Route = std::pair<QByteArray, QString>;

// The columns "method" and "path" with one row a route, named "METHOD /path".
void addRouteRows(const QList<Route> &routes);

// The columns of a table of requests: "method", "path" and "body" (JSON text, empty for none);
// for reply shapes also "status" and "members" (as replyMismatch() takes them), for refusals
// "field".
void addRequestColumns();
void addReplyShapeColumns();
void addRefusalColumns();

// "a:int b:string" with every member's path put below `prefix` ("data.a:int data.b:string").
QString prefixedMembers(const QString &prefix, const QString &members);

// A body written as JSON text in a table row; an empty text is an empty object.
QJsonObject jsonBody(const QString &text);

// `status`, a JSON reply, and each "path:kind" of `members` (blank-separated; a kind as
// hasKind() takes it, or "undefined" for a member that must be absent).
QString replyMismatch(const HttpResult &result, int status, const QString &members);

// A 422 whose errors name `field`, with the first of them as the reply's message.
QString refusalMismatch(const HttpResult &result, const QString &field);
