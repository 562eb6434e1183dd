#include "core/auth/google_auth_client.h"

GoogleAuthClient &GoogleAuthClient::instance()
{
    static GoogleAuthClient client;
    return client;
}

QCoro::Task<> GoogleAuthClient::signOut()
{
    // Nobody is ever signed in to Google here.
    co_return;
}
