#pragma once

#include <QHash>
#include <QString>
#include <QUrlQuery>
#include <QVariant>

#include <optional>

// One location as the router resolved it: what a page builder and the redirect are given.
struct RouteState
{
    QString location; // as asked for, with its query: "/support?kind=bug"
    QString path;     // the matched location: the path without its query
    QString pattern;  // the route that matched it: "/patients/:id"; empty when none
    QHash<QString, QString> pathParameters; // decoded values of the pattern's ":name" segments
    QUrlQuery query;
    QVariant extra; // an object handed along with the navigation

    std::optional<QString> pathParameter(const QString &name) const;
    // A path parameter read as a decimal integer; nothing when absent or not a plain number.
    std::optional<qint64> intParameter(const QString &name) const;
    // A query parameter, decoded; nothing when absent.
    std::optional<QString> queryParameter(const QString &name) const;
    std::optional<qint64> intQueryParameter(const QString &name) const;

    // Splits a location into its normalised path and its query (no pattern yet).
    static RouteState parse(const QString &location, const QVariant &extra = {});
    // Reads text as a decimal integer made of ASCII digits only ("12"; not "+12", " 12", "1e3").
    static std::optional<qint64> toInteger(const QString &text);
};
