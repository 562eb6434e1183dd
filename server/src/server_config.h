#pragma once

#include "connection_guard.h"
#include "credentials.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

class Database;
class ImageStore;

struct ServerConfig
{
    QString databasePath = QStringLiteral(":memory:");
    QString dataDir;            // uploaded files live below it
    QJsonObject publicSettings; // merged over defaultPublicSettings()
    qint64 maxJsonBodyBytes = 1 << 20;
    qint64 maxImageBytes = 10 << 20;
    int passwordIterations = Credentials::defaultIterations;
    ConnectionLimits connectionLimits;

    // app_version, app_update_url, support_phone, admin_contact_phone and the four switches.
    static QJsonObject defaultPublicSettings();
};

// What every group of handlers works with.
struct Services
{
    Database &db;
    const ServerConfig &config;
    const ImageStore &images;
};
