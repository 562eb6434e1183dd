#pragma once

#include "domain/repositories/auth_repository.h"

#include <QPointer>

class ApiClient;

// The account calls over the one server client. The token a sign-in or registration receives is
// held here until the session takes it (the session's TokenStore alone gives it to the client and
// keeps it); sign-out and account deletion drop one not yet taken.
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

    // The bearer token of the last sign-in or registration, handed over once; absent when the
    // reply held none, after sign-out and once taken.
    std::optional<QString> takeToken();

    ApiClient *api() const { return m_api; }

private:
    QCoro::Task<AppUser> authenticate(QString path, JsonBody body);
    ApiClient *m_api = nullptr;
    std::optional<QString> m_token;
};
