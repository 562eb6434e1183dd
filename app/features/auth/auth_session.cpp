/*
 * Finds the SessionController or AuthRepository published in the Lookup above a given object and
 * forwards the sign-in pages' reads and requests to it. Each function looks the service up again
 * on every call. When none is found, the reads return defaults and the session requests end
 * without doing anything, while the password reset throws an offline ApiException.
 */
#include "features/auth/auth_session.h"

#include "core/api/api_exception.h"
#include "core/auth/session_controller.h"
#include "core/models/json_read.h"
#include "domain/repositories/auth_repository.h"

#include <lookup/lookup.h>

#include <QPointer>

using namespace Qt::StringLiterals;

namespace AuthSession {

SessionController *of(const QObject *context)
{
    const Lookup *found = Lookup::of(context);
    // has<> is checked before get<>, so a lookup without a session gives null.
    return found && found->has<SessionController>() ? found->get<SessionController>() : nullptr;
}

bool isAr(const QObject *context)
{
    const SessionController *session = of(context);
    // With no session the answer is Arabic; only a session that is not Arabic gives false.
    return !session || session->isAr();
}

UpdateInfo updateInfo(const QObject *context)
{
    UpdateInfo info;
    const SessionController *session = of(context);
    if (!session)
        return info;
    info.appVersion = session->appVersion();
    info.requiredVersion = session->requiredVersion();
    info.updateUrl = session->updateUrl();
    const QJsonObject &settings = session->publicSettings();
    // Any present non-null support_phone wins; if asText then yields nothing, the result is empty
    // and admin_contact_phone is not read.
    const QJsonValue support = settings.value(u"support_phone"_s);
    const QJsonValue phone = support.isUndefined() || support.isNull()
                                 ? settings.value(u"admin_contact_phone"_s)
                                 : support;
    info.supportPhone = JsonRead::asText(phone).value_or(QString());
    return info;
}

QMetaObject::Connection listen(const QObject *context, std::function<void()> onChange)
{
    SessionController *session = of(context);
    // Without a session the returned connection is default-constructed and invalid, and onChange
    // is never called.
    if (!session)
        return {};
    // With context as the receiver, the connection drops when context is destroyed.
    return QObject::connect(session,
                            &SessionController::changed,
                            context,
                            [onChange = std::move(onChange)] { onChange(); });
}

QCoro::Task<> login(const QObject *context,
                    std::optional<QString> email,
                    QString password,
                    std::optional<QString> phone)
{
    // Looked up before the first suspension: the page may be gone by the time the reply comes.
    const QPointer<SessionController> session = of(context);
    if (!session)
        co_return;
    co_await session->login(std::move(email), std::move(password), std::move(phone));
}

QCoro::Task<> registerAccount(const QObject *context, JsonBody body)
{
    // As in login, the session is taken before the first suspension and held by a QPointer.
    const QPointer<SessionController> session = of(context);
    if (!session)
        co_return;
    co_await session->registerAccount(std::move(body));
}

QCoro::Task<> completeProfile(const QObject *context, JsonBody body)
{
    const QPointer<SessionController> session = of(context);
    if (!session)
        co_return;
    co_await session->completeProfile(std::move(body));
}

QCoro::Task<> logout(const QObject *context)
{
    const QPointer<SessionController> session = of(context);
    if (!session)
        co_return;
    co_await session->logout();
}

std::optional<AppUser> user(const QObject *context)
{
    const SessionController *session = of(context);
    return session ? session->user() : std::nullopt;
}

QCoro::Task<> forgotPassword(const QObject *context,
                             std::optional<QString> email,
                             std::optional<QString> phone)
{
    const Lookup *found = Lookup::of(context);
    AuthRepository *repository = found && found->has<AuthRepository>()
                                     ? found->get<AuthRepository>()
                                     : nullptr;
    // Unlike the session calls, a missing repository is reported as a failure, with the
    // cannot-connect text and the offline code, so the caller's usual error path shows it.
    if (!repository) {
        throw ApiException(ApiText::cannotConnect.toString(),
                           std::nullopt,
                           ApiText::offlineCode.toString());
    }
    co_await repository->forgotPassword(std::move(email), std::move(phone));
}

} // namespace AuthSession
