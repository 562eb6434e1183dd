#pragma once

#include "router/router.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class SessionController;

// What the routes read of the session: the redirect's inputs and the language of the router's own
// pages.
struct SessionSnapshot
{
    bool ready = false;            // the start-up restore has finished
    bool needsUpdate = false;      // a newer program version is required (never while offline)
    bool signedIn = false;         // a user is set
    bool profileCompleted = false; // the user's profile is completed
    bool isAr = true;
};

// The redirect rules, first match wins: where a navigation to path (without its query) must go
// instead, or nothing to stay.
std::optional<QString> redirectFor(const SessionSnapshot &session, const QString &path);

// The program's one router over the session: the route table, the two shells, the redirect run on
// every navigation and whenever the session notifies. It starts at "/splash".
Router *createRouter(SessionController *session, QWidget *parent = nullptr);

// The same router over any source of the session; readSession is asked on every navigation and
// the caller connects the refresh (Router::refreshOn). Tests drive it with a fake session.
Router *createRouter(std::function<SessionSnapshot()> readSession, QWidget *parent = nullptr);
