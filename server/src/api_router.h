#pragma once

#include "api_types.h"

#include <QHttpServerRequest>
#include <QRegularExpression>

#include <vector>

// What a route asks of the caller before its handler runs.
enum class Access {
    Public, // no token needed
    User,   // a valid bearer token
    Clinic, // a valid token and a clinic of that user (X-Clinic-Id, else the user's first clinic)
};

// How a request that writes takes the write lock. Most run whole inside one transaction, opened
// before the token is checked, so that everything they read and check holds until they commit;
// a handler that first does slow work that needs no database (a password digest, decoding a
// picture) opens its own Transaction after it. Reads (GET) take no lock.
enum class Locking {
    WholeRequest,
    InHandler,
};

// Matches a method and a path below "/api" to a handler. Patterns name numeric segments "{id}".
class ApiRouter final
{
public:
    using Method = QHttpServerRequest::Method;

    struct Match
    {
        const ApiHandler *handler = nullptr;
        Access access = Access::Public;
        Locking locking = Locking::WholeRequest;
        QList<qint64> ids;
        bool pathKnown = false; // the path exists for another method (405 rather than 404)
    };

    void add(Method method,
             const QString &pattern,
             Access access,
             ApiHandler handler,
             Locking locking = Locking::WholeRequest);
    Match match(Method method, const QString &path) const;

private:
    struct Route
    {
        Method method;
        QString prefix; // the pattern's text before its first "{id}": most paths fail on it
        QRegularExpression path;
        Access access;
        ApiHandler handler;
        Locking locking;
    };
    std::vector<Route> m_routes;
};
