#pragma once

#include <QCoroTask>

// The Google sign-in service. This build offers no Google sign-in, and the desktop has no such
// service; the session still signs out of it at every sign-out so that a later build that adds the
// sign-in has nothing to change there.
class GoogleAuthClient final
{
public:
    static GoogleAuthClient &instance();

    GoogleAuthClient(const GoogleAuthClient &) = delete;
    GoogleAuthClient &operator=(const GoogleAuthClient &) = delete;

    // Never fails.
    QCoro::Task<> signOut();

private:
    GoogleAuthClient() = default;
};
