/*
 * Looks up the account calls published for the given context and asks them for a password reset by
 * e-mail or telephone. When none are published, it throws the offline ApiException before anything
 * is awaited, so the caller's error handling covers both cases.
 */
#include "features/auth/password_reset.h"

#include "core/api/api_exception.h"
#include "domain/repositories/auth_repository.h"
#include "lookup/lookup.h"

QCoro::Task<> requestPasswordReset(const QObject *context,
                                   std::optional<QString> email,
                                   std::optional<QString> phone)
{
    const Lookup *found = Lookup::of(context);
    AuthRepository *repository = found && found->has<AuthRepository>()
                                     ? found->get<AuthRepository>()
                                     : nullptr;
    if (!repository) {
        throw ApiException(ApiText::cannotConnect.toString(),
                           std::nullopt,
                           ApiText::offlineCode.toString());
    }
    // Both optionals are moved on as given, so the choice between e-mail and telephone rests with
    // the caller.
    co_await repository->forgotPassword(std::move(email), std::move(phone));
}
