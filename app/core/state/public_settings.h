#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringView>

class ApiClient;
class Preferences;

// The server's public settings (GET /lookups/settings): the switches of its services, the support
// line, and the lowest program version still allowed, with the rule that compares the program's
// own version against it. They are kept in the preferences with the session, so that a start
// without a connection has them too. Changes are announced by the session, not here.
class PublicSettings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PublicSettings)

public:
    PublicSettings(ApiClient *api, Preferences *preferences, QObject *parent = nullptr);
    ~PublicSettings() override;

    // Only the settings the program reads; empty until they have come.
    const QJsonObject &values() const { return m_values; }
    // On unless the settings say otherwise: off for any value but true, 1 and "1".
    bool serviceOn(QStringView key) const;
    QString requiredVersion() const;
    QString updateUrl() const;
    // `support_phone`, or `admin_contact_phone` only when the first is absent or null, as text.
    QString supportPhone() const;

    // The program's own version; "1.0.0" until the platform has told it.
    const QString &appVersion() const { return m_appVersion; }
    void readAppVersion();
    // The server requires a newer program; only decided while online.
    bool needsUpdate() const;

    // Asks the server; true when it answered with settings, which then replace these. On a
    // failure the settings known so far stay.
    QCoro::Task<bool> load();
    // What the last save kept in the preferences.
    void restore();
    void save() const;

private:
    ApiClient *m_api = nullptr;
    Preferences *m_preferences = nullptr;
    QJsonObject m_values;
    QString m_appVersion = QStringLiteral("1.0.0");
};
