#include "core/offline/api_cache.h"

#include "core/api/api_exception.h"
#include "core/models/json_read.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxEncodedKeyLength = 80;

// FNV-1a over the key's UTF-8 bytes: the same on every run and every machine, unlike qHash.
quint32 stableHash(const QByteArray &bytes)
{
    quint32 hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<quint8>(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

ApiCache::ApiCache() = default;

ApiCache::ApiCache(QString documentsFolder)
    : m_documentsFolder(std::move(documentsFolder))
    , m_useStandardDocuments(false)
{}

ApiCache::~ApiCache() = default;

namespace {

bool makePrivateFolder(const QString &path)
{
    return QDir().mkpath(path)
           && QFile::setPermissions(path,
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ExeOwner);
}

} // namespace

void ApiCache::ensureFolder()
{
    if (!m_folder.isEmpty())
        return;
    const QString documents = m_useStandardDocuments ? QStandardPaths::writableLocation(
                                  QStandardPaths::DocumentsLocation)
                                                     : m_documentsFolder;
    const QString folder = documents + u"/api_cache"_s;
    if (documents.isEmpty() || !makePrivateFolder(folder)) {
        throw ApiException(ApiText::noDocumentsFolder.toString(),
                           std::nullopt,
                           ApiText::cacheCode.toString());
    }
    m_folder = folder;
}

QCoro::Task<void> ApiCache::init()
{
    ensureFolder();
    co_return;
}

QString ApiCache::key(QStringView path, const ApiQuery &query, std::optional<qint64> clinicId)
{
    QStringList entries;
    entries.reserve(query.size());
    for (const auto &[name, value] : query)
        entries.append(name + u'=' + value);
    std::sort(entries.begin(), entries.end());
    return QString::number(clinicId.value_or(0)) + u'|' + path + u'?' + entries.join(u'&');
}

QString ApiCache::fileName(QStringView key)
{
    const QByteArray bytes = key.toUtf8();
    QByteArray encoded = bytes.toBase64(QByteArray::Base64UrlEncoding
                                        | QByteArray::OmitTrailingEquals);
    encoded.truncate(maxEncodedKeyLength);
    return QString::fromLatin1(encoded) + u'_' + QString::number(stableHash(bytes), 16)
           + u".json"_s;
}

QCoro::Task<void> ApiCache::write(QString key, QJsonValue data)
{
    ensureFolder();
    // Written by hand so that `key` comes before `data`, as the file format has it.
    const QByteArray content = "{\"key\":" + JsonRead::jsonText(key)
                               + ",\"data\":" + JsonRead::jsonText(data) + '}';
    QSaveFile file(m_folder + u'/' + fileName(key));
    // Patients' names and telephone numbers: readable by the user only.
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        file.commit();
    co_return;
}

QCoro::Task<std::optional<QJsonValue>> ApiCache::read(QString key)
{
    ensureFolder();
    QFile file(m_folder + u'/' + fileName(key));
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        co_return std::nullopt;
    const QJsonObject entry = document.object();
    // Two keys may share a file name; the key stored inside settles which one it holds.
    if (entry.value(u"key"_s) != QJsonValue(key))
        co_return std::nullopt;
    const auto data = entry.constFind(u"data"_s);
    if (data == entry.constEnd())
        co_return std::nullopt;
    co_return *data;
}

QCoro::Task<void> ApiCache::clear()
{
    ensureFolder();
    QDir folder(m_folder);
    if (folder.exists())
        folder.removeRecursively();
    makePrivateFolder(m_folder);
    co_return;
}
