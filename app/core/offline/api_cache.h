#pragma once

#include "core/network/http_client.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QThreadPool>

#include <functional>
#include <optional>

// The read cache: the last successful reply of every GET, one JSON file per request in the folder
// "api_cache" of the user's documents folder, so a screen opened once online opens again offline.
// Entries never expire; the folder is emptied only at sign-out and account deletion.
//
// Every operation prepares the folder first; when the documents folder cannot be found, that
// operation fails with an ApiException. Past that, a cache that cannot be read or written behaves
// as an empty one.
//
// Files are written on a thread of the cache's own, one after the other in the order asked, each
// into a file of its own first and then renamed over the entry: a read never finds half a file.
// A read of a key whose write is still under way waits for that write.
class ApiCache final
{
    Q_DISABLE_COPY_MOVE(ApiCache)

public:
    // Under the user's documents folder.
    ApiCache();
    // Under the given folder in place of the documents folder (tests, benchmarks).
    explicit ApiCache(QString documentsFolder);
    ~ApiCache();

    QCoro::Task<void> init();

    // "<clinic or 0>|<path>?<name=value entries sorted and joined with &>", for instance
    // "7|/patients?per_page=50&sort=name" or "0|/lookups/settings?".
    static QString key(QStringView path, const ApiQuery &query, std::optional<qint64> clinicId);
    // The file of a key within the folder: URL-safe Base64 of the key without padding, cut to 80
    // characters, "_", a stable 32-bit hash of the key in lower-case hex, ".json".
    static QString fileName(QStringView key);

    // Replaces the key's file with {"key": key, "data": data}; failures to write are ignored.
    // Completes once the file is in place.
    QCoro::Task<void> write(QString key, QJsonValue data);
    // The same for a reply as it came from the server: `body` is its text and `received` what it
    // reads as (the member "data" of an object that has one, else the whole value). The text goes
    // into the file as it is, without being written out again from `received`. Returns at once.
    void writeReply(QString key, QByteArray body, QJsonValue received);
    // The data stored for the key; nothing when there is no file, it is damaged, or it belongs to
    // another key whose name clashes with this one.
    QCoro::Task<std::optional<QJsonValue>> read(QString key);
    // Deletes the folder with everything in it and creates it again, empty.
    QCoro::Task<void> clear();

    // The cache folder; empty until init() has succeeded.
    QString folder() const { return m_folder; }

private:
    void ensureFolder();
    QFuture<void> enqueue(const QString &key, std::function<QByteArray()> content);

    QString m_documentsFolder;
    bool m_useStandardDocuments = true;
    QString m_folder;
    QThreadPool m_writer;
    QHash<QString, QFuture<void>> m_pending; // the last write asked for, by file name
    quint64 m_serial = 0;                    // names the files being written
};
