#pragma once

#include "core/models/app_user.h"
#include "core/network/json_body.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

// The account calls to the server. Every failure reaches the caller as ApiException, or as
// ModelFormatError when a reply lacks the user record it must hold.
class AuthRepository
{
public:
    virtual ~AuthRepository() = default;

    // The password goes as typed; an absent or empty e-mail or phone is left out of the request.
    virtual QCoro::Task<AppUser> login(std::optional<QString> email,
                                       QString password,
                                       std::optional<QString> phone)
        = 0;
    // `register` is a keyword of the language, hence the longer name.
    virtual QCoro::Task<AppUser> registerAccount(JsonBody body) = 0;
    virtual QCoro::Task<AppUser> completeProfile(JsonBody body) = 0;
    virtual QCoro::Task<AppUser> me() = 0;
    virtual QCoro::Task<> forgotPassword(std::optional<QString> email, std::optional<QString> phone)
        = 0;
    // Tells the server; a failure is passed on (the session signs out locally all the same).
    virtual QCoro::Task<> logout() = 0;
    // A failure is passed on; the session then stays signed in.
    virtual QCoro::Task<> deleteAccount() = 0;
};
