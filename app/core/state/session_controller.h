#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/app_user.h"
#include "core/models/clinic.h"
#include "core/models/lookup_item.h"
#include "core/models/theme_mode.h"
#include "core/network/json_body.h"
#include "core/state/notification_inbox.h"
#include "core/utils/money_config.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class ApiClient;
class AuthRepositoryImpl;
class LookupLists;
class Preferences;
class PublicSettings;
class SecretStore;
class TokenStore;

// The program's session: the signed-in user, the clinic worked in, language and theme, and the
// parts it keeps with them: the server's public settings (PublicSettings), the lookup lists
// (LookupLists) and the bearer token (TokenStore, its only keeper). It keeps the session in the
// preferences so that a restart, also without a connection, finds the user signed in with the
// last known data. Every change, also of its parts, ends with changed(); the frame and the
// router's redirect follow it.
//
// Account operations never navigate: they change the session, and the redirect moves the user.
// Results of a request that outlives its session (a slow refresh answering after a sign-out or a
// new sign-in) are dropped.
class SessionController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionController)

public:
    // The user's preferences and the system's secret store.
    SessionController(ApiClient *api, AuthRepositoryImpl *authRepository, QObject *parent = nullptr);
    // Over the given stores (tests, isolated runs).
    SessionController(ApiClient *api,
                      AuthRepositoryImpl *authRepository,
                      std::unique_ptr<Preferences> preferences,
                      std::unique_ptr<SecretStore> secrets,
                      QObject *parent = nullptr);
    ~SessionController() override;

    AuthRepositoryImpl *authRepository() const { return m_authRepository; }
    Preferences &preferences() const { return *m_preferences; }
    const PublicSettings &settings() const { return *m_settings; }
    const LookupLists &lookups() const { return *m_lookups; }
    TokenStore &tokenStore() const { return *m_tokens; }

    NotificationInbox *inbox() const { return m_inbox; }
    void setInbox(NotificationInbox *inbox) { m_inbox = inbox; }

    // Absent when signed out.
    const std::optional<AppUser> &user() const { return m_user; }
    const std::optional<Clinic> &currentClinic() const { return m_currentClinic; }
    // "ar" or "en".
    const QString &language() const { return m_language; }
    ThemeMode themeMode() const { return m_themeMode; }
    // True once the start-up restore has finished; never false again.
    bool ready() const { return m_ready; }

    bool isAr() const { return isArabic(m_language); }
    MoneyConfig money() const;

    // Start-up: restores the local session, marks the session ready, then refreshes it from the
    // server in the background. Never fails.
    QCoro::Task<> bootstrap();
    // Adopts the server's copy of the user; failures reach the caller.
    QCoro::Task<> refreshMe();

    QCoro::Task<> switchClinic(Clinic clinic);
    QCoro::Task<> setTheme(ThemeMode mode);
    QCoro::Task<> setLocale(QString code);
    void upsertHealthType(const LookupItem &item);

    // Failures of these three reach the caller; the session is then unchanged.
    QCoro::Task<> login(std::optional<QString> email,
                        QString password,
                        std::optional<QString> phone);
    // `register` is a keyword of the language, hence the longer name.
    QCoro::Task<> registerAccount(JsonBody body);
    QCoro::Task<> completeProfile(JsonBody body);
    // Always ends signed out, whether or not the server could be told.
    QCoro::Task<> logout();
    // Ends signed out only when the server deleted the account; a failure reaches the caller.
    QCoro::Task<> deleteAccount();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> restoreLocalSession();
    void restoreSessionCache(std::optional<qint64> storedClinicId);
    void signInRestoredSession();
    QCoro::Task<> refreshFromNetwork();
    QCoro::Task<> loadPublicSettings();
    QCoro::Task<> loadLookups();
    QCoro::Task<> persistSession();
    QCoro::Task<> clearLocalSession();
    QCoro::Task<> endRejectedSession();
    void saveSessionCache();
    void adoptUser(AppUser user);
    void adoptLookOf(const AppUser &user);
    void setCurrentClinic(std::optional<Clinic> clinic);

    ApiClient *m_api = nullptr;
    AuthRepositoryImpl *m_authRepository = nullptr;
    std::unique_ptr<Preferences> m_preferences;
    // Children of the session, so that they go with it.
    TokenStore *m_tokens = nullptr;
    PublicSettings *m_settings = nullptr;
    LookupLists *m_lookups = nullptr;
    QPointer<NotificationInbox> m_inbox;

    std::optional<AppUser> m_user;
    std::optional<Clinic> m_currentClinic;
    QString m_language = QStringLiteral("ar");
    ThemeMode m_themeMode = ThemeMode::Light;
    bool m_ready = false;
    bool m_endingRejectedSession = false;

    // Raised at every sign-in and sign-out; a reply asked for under an older one is dropped.
    quint64 m_generation = 0;
    bool m_watchingOffline = false;
};
