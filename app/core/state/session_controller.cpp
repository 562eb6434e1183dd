#include "core/state/session_controller.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/app_log.h"
#include "core/api/start_task.h"
#include "core/auth/google_auth_client.h"
#include "core/auth/preferences.h"
#include "core/auth/secret_store.h"
#include "core/auth/token_store.h"
#include "core/models/json_read.h"
#include "core/models/model_format_error.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"
#include "core/push/push_service.h"
#include "core/state/lookup_lists.h"
#include "core/state/notification_inbox.h"
#include "core/state/public_settings.h"
#include "core/utils/owner_guard.h"
#include "data/repositories/auth_repository_impl.h"

#include <QJsonDocument>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Outside the coroutines, like every brace-initialised temporary (the compiler mishandles them
// inside a coroutine body).
QJsonObject profileBody(const QString &key, const QString &value)
{
    QJsonObject body;
    body.insert(key, value);
    return body;
}

// A step that may fail without failing the session: what it was and why go to the log.
void logSkipped(const char *step)
{
    qCInfo(lcSession).noquote() << step << "skipped:" << failureKind(std::current_exception());
}

AppUser placeholderUser(QStringView language)
{
    AppUser user;
    user.id = 0;
    user.name = S(language != u"en")(u"doctor"); // Arabic unless the language is English
    user.language = u"ar"_s;
    user.theme = u"light"_s;
    user.profileCompleted = true;
    return user;
}

// Without a read cache or a connectivity watch the session still comes up: reads then simply
// find nothing saved.
QCoro::Task<> initOfflineQuietly(ApiClient *api)
{
    try {
        co_await api->initOffline();
    } catch (const std::exception &) { // the cache's ApiException or the connectivity watch's
        logSkipped("the read cache");
    }
}

} // namespace

SessionController::SessionController(ApiClient *api,
                                     AuthRepositoryImpl *authRepository,
                                     QObject *parent)
    : SessionController(api,
                        authRepository,
                        std::make_unique<Preferences>(),
                        std::make_unique<KeychainSecretStore>(),
                        parent)
{}

SessionController::SessionController(ApiClient *api,
                                     AuthRepositoryImpl *authRepository,
                                     std::unique_ptr<Preferences> preferences,
                                     std::unique_ptr<SecretStore> secrets,
                                     QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_authRepository(authRepository)
    , m_preferences(std::move(preferences))
{
    Q_ASSERT(m_api && m_authRepository && m_preferences && secrets);
    m_tokens = new TokenStore(m_api, m_preferences.get(), std::move(secrets), this);
    m_settings = new PublicSettings(m_api, m_preferences.get(), this);
    m_lookups = new LookupLists(m_api, m_preferences.get(), this);
    // Any signed-in request answered 401 ends the session as the start-up check does.
    connect(m_api, &ApiClient::sessionRejected, this, [this] {
        startTask(endRejectedSession(), "ending a rejected session");
    });
    // A store that answered too late for the start still signs the user in.
    connect(m_tokens, &TokenStore::arrivedLate, this, [this] {
        restoreSessionCache(m_preferences->integer(PreferenceKeys::clinicId));
        signInRestoredSession();
        Q_EMIT changed();
        startTask(refreshFromNetwork(), "session refresh");
    });
}

// The session's parts go before the preferences they keep their data in.
SessionController::~SessionController()
{
    delete m_lookups;
    delete m_settings;
    delete m_tokens;
}

// ---- queries ------------------------------------------------------------------------------

MoneyConfig SessionController::money() const
{
    if (!m_currentClinic)
        return MoneyConfig();
    return MoneyConfig::fromClinicCurrencies(m_currentClinic->currencies,
                                             m_currentClinic->defaultCurrency,
                                             m_currentClinic->singleCurrency);
}

// ---- start-up -----------------------------------------------------------------------------

QCoro::Task<> SessionController::bootstrap()
{
    const OwnerGuard guard(this);
    try {
        co_await restoreLocalSession();
    } catch (const std::exception &) {
        // What was restored before the failure stands.
        logSkipped("restoring the local session");
    }
    if (!guard)
        co_return;
    m_ready = true;
    Q_EMIT changed();

    startTask(refreshFromNetwork(), "session refresh");
    startTask(PushService::instance().enableMessaging(), "push messaging");
    if (m_api->isAuthenticated() && m_inbox)
        startTask(m_inbox->refresh(), "unread count");
}

QCoro::Task<> SessionController::restoreLocalSession()
{
    const OwnerGuard guard(this);
    // Read before anything is awaited, so the first frame is already in the stored language.
    m_language = m_preferences->text(PreferenceKeys::locale).value_or(u"ar"_s);
    m_themeMode = themeModeFromString(
        m_preferences->text(PreferenceKeys::theme).value_or(QString()));
    m_api->setLanguage(m_language);
    m_api->loadBaseUrl(*m_preferences);
    // The connectivity check and the secret-store read below run at the same time.
    QCoro::Task<> offlineReady = initOfflineQuietly(m_api);
    m_settings->readAppVersion();

    const TokenStore::Restored token = co_await m_tokens->restore();
    if (!guard)
        co_return;
    co_await offlineReady;
    if (!guard)
        co_return;
    if (!m_watchingOffline && m_api->offline()) {
        m_watchingOffline = true;
        // The redirect decides on the update page only while online.
        connect(m_api->offline(), &OfflineController::offlineChanged, this, [this] {
            Q_EMIT changed();
        });
    }
    const std::optional<qint64> storedClinicId = m_preferences->integer(PreferenceKeys::clinicId);
    m_api->setClinicId(storedClinicId);

    if (!m_api->isAuthenticated()) {
        // A secret store that cannot be used says nothing of whether the user signed out: the
        // session that the preferences still hold stays for this run, as a sign-in does when the
        // store cannot keep its token. (A sign-out removes the cached user.)
        if (token != TokenStore::Restored::StoreUnavailable
            || !m_preferences->contains(PreferenceKeys::cachedUser))
            co_return;
        restoreSessionCache(storedClinicId);
        if (m_user)
            signInRestoredSession();
        co_return;
    }

    restoreSessionCache(storedClinicId);

    if (!m_user) {
        const QString meKey = ApiCache::key(u"/auth/me", ApiQuery(), storedClinicId);
        try {
            const auto cached = co_await m_api->cache()->read(meKey);
            if (guard && cached && cached->isObject())
                m_user = AppUser::fromJson(cached->toObject());
        } catch (const ModelFormatError &) {
            logSkipped("the cached user");
        }
        if (!guard)
            co_return;
    }
    signInRestoredSession();
}

// The restored session stands even with nothing known of its user.
void SessionController::signInRestoredSession()
{
    if (!m_user)
        m_user = placeholderUser(m_language);
    if (!m_user->clinics.isEmpty() && !m_currentClinic)
        setCurrentClinic(m_user->clinics.first());
}

void SessionController::restoreSessionCache(std::optional<qint64> storedClinicId)
{
    if (const auto cachedUser = m_preferences->text(PreferenceKeys::cachedUser)) {
        try {
            const QJsonDocument json = QJsonDocument::fromJson(cachedUser->toUtf8());
            if (!json.isObject())
                throw ModelFormatError(u"cached_user is not an object"_s);
            AppUser user = AppUser::fromJson(json.object());
            // Already what the preferences hold since the sign-in or refresh that cached it.
            m_language = user.language;
            m_themeMode = themeModeFromString(user.theme);
            m_api->setLanguage(m_language);
            if (!user.clinics.isEmpty()) {
                const auto stored = std::find_if(user.clinics.cbegin(),
                                                 user.clinics.cend(),
                                                 [storedClinicId](const Clinic &clinic) {
                                                     return clinic.id == storedClinicId;
                                                 });
                setCurrentClinic(stored != user.clinics.cend() ? *stored : user.clinics.first());
            }
            m_user = std::move(user);
        } catch (const ModelFormatError &) {
            logSkipped("the stored user");
        }
    }

    m_settings->restore();
    m_lookups->restore();
}

QCoro::Task<> SessionController::refreshFromNetwork()
{
    const OwnerGuard guard(this);
    const quint64 generation = m_generation;
    co_await loadPublicSettings();
    if (!guard)
        co_return;
    // A sign-in while the settings loaded began a session of its own, with its own user.
    if (generation != m_generation) {
        Q_EMIT changed();
        co_return;
    }

    if (m_api->isAuthenticated()) {
        // A 401 here has already started ending the session (sessionRejected), which notifies
        // when it is done; other failures keep the session.
        try {
            co_await refreshMe();
            co_return;
        } catch (const ApiException &error) {
            if (error.statusCode() == 401)
                co_return;
            logSkipped("refreshing the user");
        } catch (const ModelFormatError &) {
            logSkipped("refreshing the user");
        }
        if (!guard)
            co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<> SessionController::loadPublicSettings()
{
    const OwnerGuard guard(this);
    const quint64 generation = m_generation;
    const bool came = co_await m_settings->load();
    if (!guard)
        co_return;
    if (came && generation == m_generation)
        saveSessionCache();
    Q_EMIT changed();
}

QCoro::Task<> SessionController::refreshMe()
{
    const OwnerGuard guard(this);
    const quint64 generation = m_generation;
    AppUser user = co_await m_authRepository->me();
    if (!guard || generation != m_generation)
        co_return;

    adoptLookOf(user);
    if (!user.clinics.isEmpty()) {
        const std::optional<qint64> currentId = m_currentClinic
                                                    ? std::optional<qint64>(m_currentClinic->id)
                                                    : std::nullopt;
        const auto same = std::find_if(user.clinics.cbegin(),
                                       user.clinics.cend(),
                                       [currentId](const Clinic &clinic) {
                                           return clinic.id == currentId;
                                       });
        const Clinic current = same != user.clinics.cend() ? *same : user.clinics.first();
        setCurrentClinic(current);
        m_preferences->setInteger(PreferenceKeys::clinicId, current.id);
    }
    m_user = std::move(user);

    co_await loadLookups();
    if (!guard || generation != m_generation)
        co_return;
    saveSessionCache();
    Q_EMIT changed();
}

QCoro::Task<> SessionController::loadLookups()
{
    const quint64 generation = m_generation;
    // The lists are the session's children: when they are still there, so is the session.
    co_await m_lookups->load([this, generation] { return generation == m_generation; });
}

void SessionController::saveSessionCache()
{
    if (m_user)
        m_preferences->setText(PreferenceKeys::cachedUser,
                               QString::fromUtf8(JsonRead::jsonText(m_user->toJson())));
    m_settings->save();
    m_lookups->save();
}

void SessionController::setCurrentClinic(std::optional<Clinic> clinic)
{
    m_api->setClinicId(clinic ? std::optional<qint64>(clinic->id) : std::nullopt);
    m_currentClinic = std::move(clinic);
}

// ---- settings -----------------------------------------------------------------------------

QCoro::Task<> SessionController::switchClinic(Clinic clinic)
{
    const OwnerGuard guard(this);
    const quint64 generation = m_generation;
    m_preferences->setInteger(PreferenceKeys::clinicId, clinic.id);
    setCurrentClinic(std::move(clinic));

    co_await loadLookups();
    if (!guard)
        co_return;
    if (generation == m_generation)
        saveSessionCache();
    // Every screen that shows clinic data reloads for the new clinic.
    if (const auto &onDataChanged = m_api->onDataChanged())
        onDataChanged();
    Q_EMIT changed();
}

QCoro::Task<> SessionController::setTheme(ThemeMode mode)
{
    const OwnerGuard guard(this);
    m_themeMode = mode;
    const QString text = themeModeToString(mode);
    m_preferences->setText(PreferenceKeys::theme, text);
    // The change shows at once; telling the server may take as long as the line needs.
    Q_EMIT changed();
    if (!m_user)
        co_return;
    const QJsonObject body = profileBody(u"theme"_s, text);
    try {
        co_await m_api->put(u"/auth/profile"_s, body);
    } catch (const ApiException &) {
        logSkipped("telling the server the profile's settings");
    }
}

QCoro::Task<> SessionController::setLocale(QString code)
{
    const OwnerGuard guard(this);
    m_language = code;
    m_api->setLanguage(code);
    m_preferences->setText(PreferenceKeys::locale, code);
    Q_EMIT changed();
    if (!m_user)
        co_return;
    const QJsonObject body = profileBody(u"language"_s, code);
    try {
        co_await m_api->put(u"/auth/profile"_s, body);
    } catch (const ApiException &) {
        logSkipped("telling the server the profile's settings");
    }
}

void SessionController::upsertHealthType(const LookupItem &item)
{
    m_lookups->upsertHealthType(item);
    saveSessionCache();
    Q_EMIT changed();
}

// ---- account ------------------------------------------------------------------------------

QCoro::Task<> SessionController::login(std::optional<QString> email,
                                       QString password,
                                       std::optional<QString> phone)
{
    const OwnerGuard guard(this);
    AppUser user = co_await m_authRepository->login(std::move(email),
                                                    std::move(password),
                                                    std::move(phone));
    if (!guard)
        co_return;
    adoptUser(std::move(user));
    co_await persistSession();
}

QCoro::Task<> SessionController::registerAccount(JsonBody body)
{
    const OwnerGuard guard(this);
    AppUser user = co_await m_authRepository->registerAccount(std::move(body));
    if (!guard)
        co_return;
    adoptUser(std::move(user));
    co_await persistSession();
}

QCoro::Task<> SessionController::completeProfile(JsonBody body)
{
    const OwnerGuard guard(this);
    AppUser user = co_await m_authRepository->completeProfile(std::move(body));
    if (!guard)
        co_return;
    adoptUser(std::move(user));
    co_await persistSession();
}

void SessionController::adoptUser(AppUser user)
{
    // A new session begins: whatever the previous one still has on the way is dropped.
    ++m_generation;
    adoptLookOf(user);
    m_user = std::move(user);
}

void SessionController::adoptLookOf(const AppUser &user)
{
    // The account's language and theme apply at once and are kept, so the next start already
    // opens in them.
    m_language = user.language == u"en"_s ? u"en"_s : u"ar"_s;
    m_themeMode = themeModeFromString(user.theme);
    m_api->setLanguage(m_language);
    m_preferences->setText(PreferenceKeys::locale, m_language);
    m_preferences->setText(PreferenceKeys::theme, themeModeToString(m_themeMode));
}

QCoro::Task<> SessionController::persistSession()
{
    const OwnerGuard guard(this);
    const quint64 generation = m_generation;

    const std::optional<QString> token = m_authRepository->takeToken();
    if (token && !token->isEmpty()) {
        co_await m_tokens->keep(*token);
        if (!guard || generation != m_generation)
            co_return;
    }
    if (!m_user)
        co_return;

    if (!m_user->clinics.isEmpty()) {
        const Clinic first = m_user->clinics.first();
        setCurrentClinic(first);
        m_preferences->setInteger(PreferenceKeys::clinicId, first.id);
    }

    if (m_user->profileCompleted) {
        co_await loadLookups();
        if (!guard || generation != m_generation)
            co_return;
        startTask(PushService::instance().enableMessaging(), "push messaging");
    }
    if (m_inbox)
        startTask(m_inbox->refresh(), "unread count");

    saveSessionCache();
    Q_EMIT changed();
}

QCoro::Task<> SessionController::logout()
{
    const OwnerGuard guard(this);
    try {
        co_await m_authRepository->logout();
    } catch (const ApiException &) {
        // Signed out locally all the same.
        logSkipped("telling the server of the sign-out");
    }
    if (!guard)
        co_return;
    co_await clearLocalSession();
}

QCoro::Task<> SessionController::deleteAccount()
{
    const OwnerGuard guard(this);
    co_await m_authRepository->deleteAccount();
    if (!guard)
        co_return;
    // Unlike a sign-out, the clinic worked in went with the account: nothing is kept to return to.
    m_preferences->remove(PreferenceKeys::clinicId);
    co_await clearLocalSession();
}

QCoro::Task<> SessionController::endRejectedSession()
{
    // The sign-out call this sends is answered 401 too; one ending is enough.
    if (!m_api->isAuthenticated() || m_endingRejectedSession)
        co_return;
    m_endingRejectedSession = true;
    const OwnerGuard guard(this);
    co_await logout();
    if (guard)
        m_endingRejectedSession = false;
}

QCoro::Task<> SessionController::clearLocalSession()
{
    const OwnerGuard guard(this);
    ++m_generation;

    // Every step runs whatever became of the one before: the device must end signed out.
    try {
        co_await GoogleAuthClient::instance().signOut();
    } catch (const std::exception &) {
        logSkipped("the Google sign-out");
    }
    if (!guard)
        co_return;

    for (const QStringView key : PreferenceKeys::sessionCache)
        m_preferences->remove(key);
    co_await m_tokens->clear();
    if (!guard)
        co_return;

    try {
        co_await m_api->clearOfflineCache();
    } catch (const ApiException &) {
        logSkipped("emptying the read cache");
    }
    if (!guard)
        co_return;

    m_api->setClinicId(std::nullopt);
    m_user.reset();
    m_currentClinic.reset();
    m_lookups->clear();
    if (m_inbox)
        m_inbox->reset();
    Q_EMIT changed();
}
