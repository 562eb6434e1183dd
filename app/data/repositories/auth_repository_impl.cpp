/*
 * Implements the account calls over ApiClient. Request bodies are built by plain helpers outside
 * the coroutines, and each reply is checked to be an object before it is read. Sign-in and
 * registration both go through authenticate, which reads the user first and only then stores the
 * token for takeToken to hand over once. Logout drops the held token before telling the server,
 * while account deletion drops it only after the server call returns without throwing.
 */
#include "data/repositories/auth_repository_impl.h"

#include "core/api/api_client.h"
#include "core/models/model_format_error.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// An absent value and an empty one are treated alike: neither adds the key, so a blank phone field
// sends no phone.
void insertWhenGiven(QJsonObject &body, const QString &key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        body.insert(key, *value);
}

// Built outside the coroutines: brace-initialised temporaries inside a coroutine body are not
// safe with the compiler this project builds with.
QJsonObject signInBody(const std::optional<QString> &email,
                       const QString &password,
                       const std::optional<QString> &phone)
{
    // The password first, as typed; the server tells an e-mail sign-in from a telephone one by
    // which of the two keys is there.
    QJsonObject body;
    body.insert(u"password"_s, password);
    insertWhenGiven(body, u"email"_s, email);
    insertWhenGiven(body, u"phone"_s, phone);
    return body;
}

QJsonObject resetBody(const std::optional<QString> &email, const std::optional<QString> &phone)
{
    QJsonObject body;
    insertWhenGiven(body, u"email"_s, email);
    insertWhenGiven(body, u"phone"_s, phone);
    return body;
}

// Every caller passes its own path as `call`, so a format failure names the endpoint, e.g.
// "/auth/me: the reply is not an object".
QJsonObject replyObject(const QJsonValue &reply, const QString &call)
{
    if (!reply.isObject())
        throw ModelFormatError(call + u": the reply is not an object"_s);
    return reply.toObject();
}

} // namespace

// std::exchange returns the held token and leaves nullopt behind, so a second call returns nothing
// until the next sign-in or registration.
std::optional<QString> AuthRepositoryImpl::takeToken()
{
    return std::exchange(m_token, std::nullopt);
}

AuthRepositoryImpl::AuthRepositoryImpl(ApiClient *api)
    : m_api(api)
{
    Q_ASSERT(api);
}

QCoro::Task<AppUser> AuthRepositoryImpl::login(std::optional<QString> email,
                                               QString password,
                                               std::optional<QString> phone)
{
    // The body is built in a plain function before the co_await, as the note above signInBody
    // requires.
    co_return co_await authenticate(u"/auth/login"_s, signInBody(email, password, phone));
}

QCoro::Task<AppUser> AuthRepositoryImpl::registerAccount(JsonBody body)
{
    co_return co_await authenticate(u"/auth/register"_s, std::move(body));
}

QCoro::Task<AppUser> AuthRepositoryImpl::authenticate(QString path, JsonBody body)
{
    const QJsonObject reply = replyObject(co_await m_api->postBody(path, std::move(body)), path);

    const QJsonValue token = reply.value(u"token"_s);
    // A missing or null token is accepted and yields no token; only a token of another JSON type,
    // such as a number, is a format failure.
    if (!token.isString() && !token.isNull() && !token.isUndefined())
        throw ModelFormatError(path + u": token is not text"_s);
    const QJsonValue userValue = reply.value(u"user"_s);
    if (!userValue.isObject())
        throw ModelFormatError(path + u": the reply holds no user"_s);
    // Every check above runs before m_token is assigned, so a throw from any of them leaves a
    // previously held token as it was.
    AppUser user = AppUser::fromJson(userValue.toObject());

    // Only a reply that also carried a readable user may sign anyone in.
    m_token = token.isString() ? std::optional<QString>(token.toString()) : std::nullopt;
    co_return user;
}

QCoro::Task<AppUser> AuthRepositoryImpl::me()
{
    const QJsonValue reply = co_await m_api->get(u"/auth/me"_s);
    co_return AppUser::fromJson(replyObject(reply, u"/auth/me"_s));
}

QCoro::Task<AppUser> AuthRepositoryImpl::completeProfile(JsonBody body)
{
    const QJsonObject reply = replyObject(co_await m_api->postBody(u"/auth/complete-profile"_s,
                                                                   std::move(body)),
                                          u"/auth/complete-profile"_s);
    const QJsonValue user = reply.value(u"user"_s);
    // A reply with no user key, or a null one, is read as the user record itself; a user key of
    // any other non-object type is a format failure.
    if (user.isUndefined() || user.isNull())
        co_return AppUser::fromJson(reply);
    if (!user.isObject())
        throw ModelFormatError(u"/auth/complete-profile: user is not an object"_s);
    co_return AppUser::fromJson(user.toObject());
}

QCoro::Task<> AuthRepositoryImpl::forgotPassword(std::optional<QString> email,
                                                 std::optional<QString> phone)
{
    const QJsonObject body = resetBody(email, phone);
    // With neither contact given the body is an empty object, and it is sent as is.
    co_await m_api->post(u"/auth/forgot-password"_s, QJsonValue(body));
}

QCoro::Task<> AuthRepositoryImpl::logout()
{
    // The token is dropped before the request, so a failing logout still leaves nothing for
    // takeToken.
    m_token.reset();
    co_await m_api->post(u"/auth/logout"_s);
}

QCoro::Task<> AuthRepositoryImpl::deleteAccount()
{
    co_await m_api->deleteResource(u"/auth/account"_s);
    // Reset only after the delete returns; if it throws, a token not yet taken stays held.
    m_token.reset();
}
