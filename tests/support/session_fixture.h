#pragma once

// A server client wired to the loopback test server, with its read cache, its preferences and its
// secret store in a temporary folder of the test's own, and a connectivity the test switches.

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/auth/preferences.h"
#include "core/auth/secret_store.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"
#include "fake_connectivity.h"
#include "loopback_http_server.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// Runs the task to its end; the ApiException it failed with, if any (other failures propagate).
template<typename T>
std::optional<ApiException> failureOf(QCoro::Task<T> task)
{
    return QCoro::waitFor([](QCoro::Task<T> task) -> QCoro::Task<std::optional<ApiException>> {
        try {
            co_await std::move(task);
        } catch (const ApiException &error) {
            co_return error;
        }
        co_return std::nullopt;
    }(std::move(task)));
}

// Whether the task fails with an exception of type E (QCoro::waitFor itself does not hand a
// failure on).
template<typename E, typename T>
bool failsWith(QCoro::Task<T> task)
{
    return QCoro::waitFor([](QCoro::Task<T> task) -> QCoro::Task<bool> {
        try {
            co_await std::move(task);
        } catch (const E &) {
            co_return true;
        } catch (...) {
            co_return false;
        }
        co_return false;
    }(std::move(task)));
}

struct ClientFixture
{
    explicit ClientFixture(bool connected = true)
    {
        Q_ASSERT(dir.isValid());
        serverListening = server.listen();
        auto *offline = new OfflineController(std::make_unique<FakeConnectivity>(connected),
                                              QStringLiteral("localhost"));
        api = std::make_unique<ApiClient>(std::make_unique<ApiCache>(documentsFolder()), offline);
        api->setTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(3000)});
        Preferences prefs(preferencesFile());
        prefs.setText(PreferenceKeys::apiBase, server.baseUrl());
    }

    // The client as the bootstrap leaves it: base address from the preferences, cache folder
    // ready, connectivity checked.
    void prepareClient()
    {
        Preferences prefs(preferencesFile());
        api->loadBaseUrl(prefs);
        QCoro::waitFor(api->initOffline());
    }

    QString documentsFolder() const { return dir.filePath(QStringLiteral("documents")); }
    QString cacheFolder() const { return dir.filePath(QStringLiteral("documents/api_cache")); }
    QString preferencesFile() const { return dir.filePath(QStringLiteral("preferences.ini")); }

    // Another view of the same preferences file, for setting up and checking.
    Preferences preferences() const { return Preferences(preferencesFile()); }

    // Stores a read-cache entry as an earlier online run would have left it.
    void seedCache(const QString &key, const QJsonValue &data)
    {
        ApiCache cache(documentsFolder());
        QCoro::waitFor(cache.init());
        QCoro::waitFor(cache.write(key, data));
    }

    // True when the text occurs in any file under the folder.
    static bool occursUnder(const QString &folder, const QByteArray &text)
    {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                return true;
        }
        return false;
    }

    static qsizetype filesUnder(const QString &folder)
    {
        qsizetype count = 0;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }

    QTemporaryDir dir;
    LoopbackHttpServer server;
    bool serverListening = false;
    std::unique_ptr<ApiClient> api;
};
