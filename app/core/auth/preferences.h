#pragma once

#include "core/api/api_base_store.h"

#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>

class QSettings;

// The names under which the program keeps its preferences. These are all of them: nothing else is
// ever written to the store.
namespace PreferenceKeys {
inline constexpr QStringView locale = u"locale";
inline constexpr QStringView theme = u"theme";
// Only read, to take over a bearer token that an earlier version left here in clear; the token
// itself lives in the secret store (SecretStore) and is never written back under this key.
inline constexpr QStringView token = u"token";
inline constexpr QStringView clinicId = u"clinic_id";
inline constexpr QStringView apiBase = u"api_base";
inline constexpr QStringView cachedUser = u"cached_user";
inline constexpr QStringView cachedSettings = u"cached_settings";
inline constexpr QStringView cachedTreatments = u"cached_treatments";
inline constexpr QStringView cachedLifestyle = u"cached_lifestyle";
inline constexpr QStringView cachedHealth = u"cached_health";

inline constexpr std::array<QStringView, 10> all = {
    locale,
    theme,
    token,
    clinicId,
    apiBase,
    cachedUser,
    cachedSettings,
    cachedTreatments,
    cachedLifestyle,
    cachedHealth,
};

// Written by the sign-in and removed at sign-out, with the token.
inline constexpr std::array<QStringView, 5> sessionCache = {
    cachedUser,
    cachedSettings,
    cachedTreatments,
    cachedLifestyle,
    cachedHealth,
};
} // namespace PreferenceKeys

// The user's key-value preferences, the one place the program touches QSettings. Every write is
// flushed at once, so a crash right after sign-in still finds the session on the next start.
class Preferences final : public ApiBaseStore
{
public:
    // The user's own store (an INI file in the user's configuration folder).
    Preferences();
    // A store in the given file; tests use a temporary one.
    explicit Preferences(const QString &fileName);
    ~Preferences() override;

    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    std::optional<QString> text(QStringView key) const;
    void setText(QStringView key, const QString &value);

    // An integer kept as its decimal text; a stored text that is no whole number reads as absent.
    std::optional<qint64> integer(QStringView key) const;
    void setInteger(QStringView key, qint64 value);

    bool contains(QStringView key) const;
    void remove(QStringView key);

    QString fileName() const;

    std::optional<QString> apiBase() const override { return text(PreferenceKeys::apiBase); }
    void removeApiBase() override { remove(PreferenceKeys::apiBase); }

private:
    void sync();

    std::unique_ptr<QSettings> m_settings;
    // The program's own settings folder (not a file given by a caller, whose folder may be shared).
    bool m_ownFolder = false;
};
