#pragma once

#include "domain/repositories/auth_repository.h"

#include <QPointer>

class ApiClient;

// The account calls over the one server client. A sign-in or registration hands the token it
// receives to the client at once; sign-out and account deletion take it away again.
class AuthRepositoryImpl final : public AuthRepository
{
public:
    explicit AuthRepositoryImpl(ApiClient *api);

    QCoro::Task<AppUser> login(std::optional<QString> email,
                               QString password,
                               std::optional<QString> phone) override;
    QCoro::Task<AppUser> registerAccount(JsonBody body) override;
    QCoro::Task<AppUser> completeProfile(JsonBody body) override;
    QCoro::Task<AppUser> me() override;
    QCoro::Task<> forgotPassword(std::optional<QString> email,
                                 std::optional<QString> phone) override;
    QCoro::Task<> logout() override;
    QCoro::Task<> deleteAccount() override;

    // The bearer token of the last sign-in or registration; absent after sign-out. The client
    // holds the one copy (the session stores it in the secret store).
    const std::optional<QString> &token() const;

    ApiClient *api() const { return m_api; }

private:
    QCoro::Task<AppUser> authenticate(QString path, JsonBody body);
    void forgetToken();

    ApiClient *m_api = nullptr;
};
