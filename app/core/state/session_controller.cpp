#include "core/state/session_controller.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/app_log.h"
#include "core/api/start_task.h"
#include "core/auth/google_auth_client.h"
#include "core/auth/preferences.h"
#include "core/auth/secret_store.h"
#include "core/models/json_read.h"
#include "core/models/model_format_error.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"
#include "core/push/push_service.h"
#include "core/state/notification_inbox.h"
#include "core/utils/owner_guard.h"
#include "data/repositories/auth_repository_impl.h"
#include "engine/engine_context.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFutureInterface>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString jsonText(const QJsonValue &value)
{
    return QString::fromUtf8(JsonRead::jsonText(value));
}

// The stored text as a JSON value; null when it is no JSON document.
QJsonValue parseJson(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue::Null;
}

// The runs of ASCII digits of a version text, in order.
QList<QStringView> versionNumbers(QStringView version)
{
    QList<QStringView> numbers;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    while (i < version.size()) {
        if (!isDigit(version[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < version.size() && isDigit(version[i]))
            ++i;
        numbers.append(version.sliced(start, i - start));
    }
    return numbers;
}

// Compares two runs of decimal digits by their value, whatever their length.
int compareDecimal(QStringView a, QStringView b)
{
    const auto stripZeros = [](QStringView digits) {
        qsizetype first = 0;
        while (first < digits.size() && digits[first] == u'0')
            ++first;
        return digits.sliced(first);
    };
    a = stripZeros(a);
    b = stripZeros(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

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

// The public settings the program reads; anything else a server sends is not kept (an
// oversized or unexpected entry would otherwise be stored and read again at every start).
QJsonObject knownSettings(const QJsonObject &settings)
{
    static const QStringList known = {u"app_version"_s,
                                      u"app_update_url"_s,
                                      u"ai_enabled"_s,
                                      u"ads_enabled"_s,
                                      u"news_enabled"_s,
                                      u"rates_enabled"_s,
                                      u"support_phone"_s,
                                      u"admin_contact_phone"_s};
    QJsonObject kept;
    for (const QString &key : known) {
        const QJsonValue value = settings.value(key);
        // A text setting is a short line; a longer one is no setting of ours.
        if (!value.isUndefined() && !(value.isString() && value.toString().size() > 2048))
            kept.insert(key, value);
    }
    return kept;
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
    , m_secrets(std::move(secrets))
{
    Q_ASSERT(m_api && m_authRepository && m_preferences && m_secrets);
    // Any signed-in request answered 401 ends the session as the start-up check does.
    connect(m_api, &ApiClient::sessionRejected, this, [this] {
        startTask(endRejectedSession(), "ending a rejected session");
    });
}

SessionController::~SessionController() = default;

QString SessionController::tokenSecretKey()
{
    return PreferenceKeys::token.toString();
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

bool SessionController::serviceOn(QStringView key) const
{
    const auto it = m_publicSettings.constFind(key);
    if (it == m_publicSettings.constEnd())
        return true;
    const QJsonValue value = *it;
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() == 1.0;
    if (value.isString())
        return value.toString() == u"1";
    return false;
}

QString SessionController::requiredVersion() const
{
    return JsonRead::asText(m_publicSettings.value(u"app_version"_s)).value_or(QString()).trimmed();
}

QString SessionController::updateUrl() const
{
    return JsonRead::asText(m_publicSettings.value(u"app_update_url"_s))
        .value_or(QString())
        .trimmed();
}

bool SessionController::needsUpdate() const
{
    const OfflineController *offline = m_api->offline();
    if (offline && offline->isOffline())
        return false;
    const QString required = requiredVersion();
    return !required.isEmpty() && compareVersions(m_appVersion, required) < 0;
}

QList<LookupItem> SessionController::treatmentTypesForAge(std::optional<int> age) const
{
    QList<LookupItem> matching;
    std::copy_if(m_treatmentTypes.cbegin(),
                 m_treatmentTypes.cend(),
                 std::back_inserter(matching),
                 [age](const LookupItem &item) { return item.matchesAge(age); });
    return matching;
}

int SessionController::compareVersions(QStringView a, QStringView b)
{
    const QList<QStringView> left = versionNumbers(a);
    const QList<QStringView> right = versionNumbers(b);
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const QStringView x = i < left.size() ? left[i] : QStringView(u"0");
        const QStringView y = i < right.size() ? right[i] : QStringView(u"0");
        if (const int order = compareDecimal(x, y); order != 0)
            return order;
    }
    return 0;
}

// ---- start-up -----------------------------------------------------------------------------

namespace {

// How long start-up waits for the secret store (a locked or absent keyring may never answer).
constexpr std::chrono::milliseconds secretStoreWait{2000};

// Without a read cache or a connectivity watch the session still comes up: reads then simply
// find nothing saved.
QCoro::Task<> initOfflineQuietly(ApiClient *api)
{
    // Without a read cache the session still comes up; reads then simply find nothing saved.
    try {
        co_await api->initOffline();
    } catch (const std::exception &) { // the cache's ApiException or the connectivity watch's
        logSkipped("the read cache");
    }
}

struct PendingRead
{
    std::optional<SecretStore::ReadResult> result;
    bool gaveUp = false;
    std::function<void(SecretStore::ReadResult)> late;
    // Finished by the answer or by the time limit, whichever comes first. (A future rather than
    // the timer's own signal: QCoro binds that private signal's tag to a null reference.)
    QFutureInterface<void> ready;

    void wakeUp()
    {
        if (!ready.isFinished())
            ready.reportFinished();
    }
};

QCoro::Task<> runRead(SecretStore *store, QString key, std::shared_ptr<PendingRead> pending)
{
    SecretStore::ReadResult result = co_await store->read(std::move(key));
    if (pending->gaveUp) {
        pending->late(std::move(result));
        co_return;
    }
    pending->result = std::move(result);
    pending->wakeUp();
}

// The store's answer within `limit`, or nothing; an answer after that goes to `late`.
QCoro::Task<std::optional<SecretStore::ReadResult>> readWithin(
    SecretStore *store,
    QString key,
    std::chrono::milliseconds limit,
    std::function<void(SecretStore::ReadResult)> late)
{
    auto pending = std::make_shared<PendingRead>();
    pending->late = std::move(late);
    pending->ready.reportStarted();
    QTimer wake;
    wake.setSingleShot(true);
    QObject::connect(&wake, &QTimer::timeout, [pending] { pending->wakeUp(); });
    wake.start(limit);
    startTask(runRead(store, std::move(key), pending), "secret store read");
    if (!pending->result) {
        QFuture<void> ready = pending->ready.future();
        co_await ready;
    }
    pending->gaveUp = !pending->result;
    co_return pending->result;
}

} // namespace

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

    if (const EngineContext *context = EngineContext::current()) {
        const QString version = context->programVersion().trimmed();
        if (!version.isEmpty())
            m_appVersion = version;
    }

    co_await restoreToken();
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

    if (!m_api->isAuthenticated())
        co_return;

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
    if (!m_user)
        m_user = placeholderUser(m_language);
    if (!m_user->clinics.isEmpty() && !m_currentClinic)
        setCurrentClinic(m_user->clinics.first());
}

QCoro::Task<> SessionController::restoreToken()
{
    const OwnerGuard guard(this);
    // An earlier version kept the token in the preferences in clear: take it as it is, and move
    // it to the secret store. When the store cannot take it, it stays where it was rather than
    // signing the user out.
    if (const auto legacy = m_preferences->text(PreferenceKeys::token)) {
        m_api->setToken(*legacy);
        bool moved = true;
        if (!legacy->isEmpty())
            moved = co_await m_secrets->write(tokenSecretKey(), *legacy);
        if (guard && moved)
            m_preferences->remove(PreferenceKeys::token);
        co_return;
    }

    // A store that does not answer in time leaves the start signed out; its answer, when it
    // comes, still signs the user in unless someone has signed in meanwhile.
    const auto late = [self = QPointer(this)](SecretStore::ReadResult result) {
        if (!self || self->m_api->isAuthenticated() || result.status != SecretStore::Status::Found)
            return;
        self->m_api->setToken(result.value);
        self->restoreSessionCache(self->m_preferences->integer(PreferenceKeys::clinicId));
        if (!self->m_user)
            self->m_user = placeholderUser(self->m_language);
        if (!self->m_user->clinics.isEmpty() && !self->m_currentClinic)
            self->setCurrentClinic(self->m_user->clinics.first());
        Q_EMIT self->changed();
        startTask(self->refreshFromNetwork(), "session refresh");
    };
    const std::optional<SecretStore::ReadResult> stored = co_await readWithin(m_secrets.get(),
                                                                              tokenSecretKey(),
                                                                              secretStoreWait,
                                                                              late);
    if (!guard)
        co_return;
    if (stored && stored->status == SecretStore::Status::Found)
        m_api->setToken(stored->value);
    else
        m_api->setToken(std::nullopt);
}

void SessionController::restoreSessionCache(std::optional<qint64> storedClinicId)
{
    if (const auto cachedUser = m_preferences->text(PreferenceKeys::cachedUser)) {
        try {
            const QJsonValue json = parseJson(*cachedUser);
            if (!json.isObject())
                throw ModelFormatError(u"cached_user is not an object"_s);
            AppUser user = AppUser::fromJson(json.toObject());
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

    if (const auto cachedSettings = m_preferences->text(PreferenceKeys::cachedSettings)) {
        const QJsonValue json = parseJson(*cachedSettings);
        if (json.isObject())
            m_publicSettings = knownSettings(json.toObject());
    }

    m_treatmentTypes = cachedLookups(m_preferences->text(PreferenceKeys::cachedTreatments));
    m_lifestyleTypes = cachedLookups(m_preferences->text(PreferenceKeys::cachedLifestyle));
    m_healthProblemTypes = cachedLookups(m_preferences->text(PreferenceKeys::cachedHealth));
}

QList<LookupItem> SessionController::cachedLookups(const std::optional<QString> &stored)
{
    try {
        return list(parseJson(stored.value_or(u"[]"_s)));
    } catch (const ModelFormatError &) {
        logSkipped("a stored lookup list");
        return {};
    }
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
    try {
        const QJsonValue settings = co_await m_api->get(u"/lookups/settings"_s);
        if (guard && settings.isObject()) {
            m_publicSettings = knownSettings(settings.toObject());
            if (generation == m_generation)
                saveSessionCache();
        }
    } catch (const ApiException &) {
        // The settings known so far stay.
        logSkipped("the public settings");
    }
    if (!guard)
        co_return;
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
    const OwnerGuard guard(this);
    const quint64 generation = m_generation;
    const auto current = [&] { return guard && generation == m_generation; };
    try {
        QList<LookupItem> treatments = list(co_await m_api->get(u"/lookups/treatment-types"_s));
        if (!current())
            co_return;
        m_treatmentTypes = std::move(treatments);

        QList<LookupItem> lifestyle = list(co_await m_api->get(u"/lookups/lifestyle-types"_s));
        if (!current())
            co_return;
        m_lifestyleTypes = std::move(lifestyle);

        QList<LookupItem> health;
        bool fromMainPath = false;
        try {
            health = list(co_await m_api->get(u"/health-problem-types"_s));
            fromMainPath = true;
        } catch (const ApiException &) {
            logSkipped("the health problem types");
        } catch (const ModelFormatError &) {
            logSkipped("the health problem types");
        }
        if (!current())
            co_return;
        if (!fromMainPath) {
            health = list(co_await m_api->get(u"/lookups/health-problem-types"_s));
            if (!current())
                co_return;
        }
        m_healthProblemTypes = std::move(health);
    } catch (const ApiException &) {
        // The lists not reached keep what they had.
        logSkipped("the lookup lists");
    } catch (const ModelFormatError &) {
        logSkipped("the lookup lists");
    }
}

QList<LookupItem> SessionController::list(const QJsonValue &value)
{
    QJsonValue items;
    if (value.isArray())
        items = value;
    else if (value.isObject())
        items = value.toObject().value(u"data"_s);
    if (items.isNull() || items.isUndefined())
        return {};
    if (!items.isArray())
        throw ModelFormatError(u"lookup list: not a list"_s);
    return JsonRead::recordList<LookupItem>(items, QLatin1StringView("lookup list"));
}

QJsonArray SessionController::lookupsJson(const QList<LookupItem> &items)
{
    QJsonArray array;
    for (const LookupItem &item : items)
        array.append(item.toJson());
    return array;
}

void SessionController::saveSessionCache()
{
    if (m_user)
        m_preferences->setText(PreferenceKeys::cachedUser, jsonText(m_user->toJson()));
    if (!m_publicSettings.isEmpty())
        m_preferences->setText(PreferenceKeys::cachedSettings, jsonText(m_publicSettings));
    m_preferences->setText(PreferenceKeys::cachedTreatments,
                           jsonText(lookupsJson(m_treatmentTypes)));
    m_preferences->setText(PreferenceKeys::cachedLifestyle, jsonText(lookupsJson(m_lifestyleTypes)));
    m_preferences->setText(PreferenceKeys::cachedHealth,
                           jsonText(lookupsJson(m_healthProblemTypes)));
}

void SessionController::removeStoredSession()
{
    m_preferences->remove(PreferenceKeys::token);
    for (const QStringView key : PreferenceKeys::sessionCache)
        m_preferences->remove(key);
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
    const bool known = std::any_of(m_healthProblemTypes.cbegin(),
                                   m_healthProblemTypes.cend(),
                                   [&item](const LookupItem &existing) {
                                       return existing.id == item.id;
                                   });
    if (!known)
        m_healthProblemTypes.append(item);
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

    const std::optional<QString> token = m_authRepository->token();
    if (token && !token->isEmpty()) {
        m_api->setToken(token);
        // When the secret store cannot take it, the sign-in holds for this run only: the token is
        // never written anywhere in clear.
        const bool stored = co_await m_secrets->write(tokenSecretKey(), *token);
        if (!guard)
            co_return;
        m_preferences->remove(PreferenceKeys::token);
        if (generation != m_generation) {
            // Signed out while the store was busy: the sign-out's removal may have come first.
            if (stored)
                co_await m_secrets->remove(tokenSecretKey());
            co_return;
        }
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

    removeStoredSession();
    co_await m_secrets->remove(tokenSecretKey());
    if (!guard)
        co_return;

    try {
        co_await m_api->clearOfflineCache();
    } catch (const ApiException &) {
        logSkipped("emptying the read cache");
    }
    if (!guard)
        co_return;

    m_api->setToken(std::nullopt);
    m_api->setClinicId(std::nullopt);
    m_user.reset();
    m_currentClinic.reset();
    m_treatmentTypes.clear();
    m_lifestyleTypes.clear();
    m_healthProblemTypes.clear();
    if (m_inbox)
        m_inbox->reset();
    Q_EMIT changed();
}
