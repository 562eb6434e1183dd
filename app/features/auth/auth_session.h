#pragma once

#include "core/models/app_user.h"
#include "core/network/json_body.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWidget;
class SessionController;

// What the splash, update and sign-in pages read of the session, and the sign-in they ask it for.
// The pages reach the session through the lookup of the page they are on; this keeps the session's
// header (and its types) out of the widget code.
namespace AuthSession {

// The published session, or null when there is none above the context.
SessionController *of(const QObject *context);

// Arabic unless a session says otherwise.
bool isAr(const QObject *context);

struct UpdateInfo
{
    QString appVersion;      // the program's own
    QString requiredVersion; // the server's `app_version`
    QString updateUrl;       // `app_update_url`, trimmed; empty when not set
    // `support_phone`, or `admin_contact_phone` only when the first is absent or null, as text;
    // empty when neither is set.
    QString supportPhone;
};
UpdateInfo updateInfo(const QObject *context);

// Calls onChange on every change of the session, as long as context lives.
QMetaObject::Connection listen(const QObject *context, std::function<void()> onChange);

// The sign-in of the session above context; failures (ApiException) reach the caller. Nothing
// happens when there is no session.
QCoro::Task<> login(const QObject *context,
                    std::optional<QString> email,
                    QString password,
                    std::optional<QString> phone);

// Registration and profile completion of the session above context; failures reach the caller.
QCoro::Task<> registerAccount(const QObject *context, JsonBody body);
QCoro::Task<> completeProfile(const QObject *context, JsonBody body);
// Signs out; never fails.
QCoro::Task<> logout(const QObject *context);

// The signed-in user, or nothing.
std::optional<AppUser> user(const QObject *context);

// The reset request of the published account calls (not the session: it signs no one in);
// failures reach the caller.
QCoro::Task<> forgotPassword(const QObject *context,
                             std::optional<QString> email,
                             std::optional<QString> phone);

} // namespace AuthSession
