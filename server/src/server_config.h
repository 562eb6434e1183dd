#pragma once

#include "attempt_throttle.h"
#include "connection_guard.h"
#include "credentials.h"

#include <QJsonObject>
#include <QString>

class Database;
class HomeFeed;
class ImageStore;

struct ServerConfig
{
    QString databasePath = QStringLiteral(":memory:");
    QString dataDir;            // uploaded files live below it
    QJsonObject publicSettings; // merged over defaultPublicSettings()
    QString feedPath;           // the home feed's JSON file; empty: no feed
    qint64 maxJsonBodyBytes = 1 << 20;
    qint64 maxImageBytes = 10 << 20;
    qint64 maxImagePixels = 40'000'000;
    int passwordIterations = Credentials::defaultIterations;
    // How long a write waits for the write lock before it is answered 503 (Retry-After).
    std::chrono::milliseconds writeWait{5000};
    ConnectionLimits connectionLimits;
    // Wrong passwords per account and per client address; password-reset requests alike.
    AttemptThrottle::Policy signInPolicy;
    AttemptThrottle::Policy addressPolicy{20,
                                          std::chrono::seconds(1),
                                          std::chrono::seconds(15 * 60),
                                          std::chrono::seconds(15 * 60)};
    AttemptThrottle::Policy resetPolicy{3,
                                        std::chrono::seconds(60),
                                        std::chrono::seconds(60 * 60),
                                        std::chrono::seconds(60 * 60)};
    int tokenIdleDays = 90; // a token unused for this long has expired

    // app_version, app_update_url, support_phone, admin_contact_phone and the four switches.
    static QJsonObject defaultPublicSettings();
};

// What every group of handlers works with.
struct Services
{
    Database &db;
    const ServerConfig &config;
    const ImageStore &images;
    const HomeFeed &feed;
    AttemptThrottle &signInThrottle;  // per account
    AttemptThrottle &addressThrottle; // sign-in failures per client address
    AttemptThrottle &resetThrottle;
};
