#include "core/offline/api_cache.h"

#include "core/api/api_exception.h"
#include "core/models/json_read.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStringList>
#include <QtConcurrentRun>

#include <algorithm>
#include <filesystem>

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

qsizetype skipSpace(const QByteArray &text, qsizetype at)
{
    while (at < text.size()
           && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    return at;
}

// Past the end of the JSON string starting at `at` (its opening quote).
qsizetype skipString(const QByteArray &text, qsizetype at)
{
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return -1;
}

// Past the end of the JSON value starting at `at`; -1 when the text ends first.
qsizetype skipValue(const QByteArray &text, qsizetype at)
{
    if (at >= text.size())
        return -1;
    if (text[at] == '"')
        return skipString(text, at);
    if (text[at] != '{' && text[at] != '[') {
        while (at < text.size() && !QByteArrayView(",}] \t\r\n").contains(text[at]))
            ++at;
        return at;
    }
    int depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            at = skipString(text, at);
            if (at < 0)
                return -1;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return at + 1;
        ++at;
    }
    return -1;
}

// The text of the member "data" of the object `text`, the whole text when it has none, or
// nothing when that cannot be told from the text alone (a key written with escapes, "data" twice).
// `text` is valid JSON: the server client has read it.
std::optional<QByteArrayView> dataOfObject(const QByteArray &text)
{
    std::optional<QByteArrayView> data;
    qsizetype at = skipSpace(text, 1);
    while (at < text.size() && text[at] == '"') {
        const qsizetype keyEnd = skipString(text, at);
        if (keyEnd < 0)
            return std::nullopt;
        const QByteArrayView name(text.constData() + at + 1, keyEnd - at - 2);
        if (name.contains('\\'))
            return std::nullopt;
        const qsizetype valueAt = skipSpace(text, skipSpace(text, keyEnd) + 1);
        const qsizetype valueEnd = skipValue(text, valueAt);
        if (valueEnd < 0)
            return std::nullopt;
        if (name == "data") {
            if (data)
                return std::nullopt;
            data = QByteArrayView(text.constData() + valueAt, valueEnd - valueAt);
        }
        at = skipSpace(text, valueEnd);
        if (at < text.size() && text[at] == ',')
            at = skipSpace(text, at + 1);
    }
    return data ? data : std::optional<QByteArrayView>(text);
}

// The JSON text that `received` was read from, taken from the reply's own text where it can be.
QByteArray replyDataText(const QByteArray &body, const QJsonValue &received)
{
    // A text reply may have been no JSON at all (the client reads that as a string).
    if (received.isString())
        return JsonRead::jsonText(received);
    const QByteArray text = body.trimmed();
    if (text.isEmpty())
        return JsonRead::jsonText(received);
    if (text.startsWith('{')) {
        if (const std::optional<QByteArrayView> data = dataOfObject(text))
            return data->toByteArray();
        return JsonRead::jsonText(received);
    }
    return text;
}

// Puts `content` in place of `target` whole: written beside it, then renamed over it.
void replaceFile(const QString &target, const QString &partial, const QByteArray &content)
{
    QFile file(partial);
    // Patients' names and telephone numbers: readable by the user only.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    const bool written = file.write(content) == content.size() && file.flush();
    file.close();
    std::error_code error;
    if (written)
        std::filesystem::rename(partial.toStdU16String(), target.toStdU16String(), error);
    if (!written || error)
        QFile::remove(partial);
}

} // namespace

ApiCache::ApiCache()
{
    m_writer.setMaxThreadCount(1);
}

ApiCache::ApiCache(QString documentsFolder)
    : m_documentsFolder(std::move(documentsFolder))
    , m_useStandardDocuments(false)
{
    m_writer.setMaxThreadCount(1);
}

// Writes asked for are finished before the cache goes.
ApiCache::~ApiCache()
{
    m_writer.waitForDone();
}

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

QFuture<void> ApiCache::enqueue(const QString &key, std::function<QByteArray()> dataText)
{
    ensureFolder();
    const QString name = fileName(key);
    const QString target = m_folder + u'/' + name;
    const QString partial = target + u'.' + QString::number(QCoreApplication::applicationPid())
                            + u'-' + QString::number(++m_serial) + u".part"_s;
    QFuture<void> done = QtConcurrent::run(&m_writer,
                                           [target, partial, key, dataText = std::move(dataText)] {
                                               // Written by hand so that `key` comes before
                                               // `data`, as the file format has it.
                                               const QByteArray content = "{\"key\":"
                                                                          + JsonRead::jsonText(key)
                                                                          + ",\"data\":"
                                                                          + dataText() + '}';
                                               replaceFile(target, partial, content);
                                           });
    m_pending.removeIf([](const auto &entry) { return entry.value().isFinished(); });
    m_pending.insert(name, done);
    return done;
}

QCoro::Task<void> ApiCache::write(QString key, QJsonValue data)
{
    QFuture<void> done = enqueue(key, [data] { return JsonRead::jsonText(data); });
    co_await done;
}

void ApiCache::writeReply(QString key, QByteArray body, QJsonValue received)
{
    enqueue(key, [body = std::move(body), received = std::move(received)] {
        return replyDataText(body, received);
    });
}

namespace {

// The data of the entry in `path` when it holds `key`; read off the interface thread, since a
// list of thousands of records takes a while to read and parse.
std::optional<QJsonValue> readEntry(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject entry = document.object();
    // Two keys may share a file name; the key stored inside settles which one it holds.
    if (entry.value(u"key"_s) != QJsonValue(key))
        return std::nullopt;
    const auto data = entry.constFind(u"data"_s);
    if (data == entry.constEnd())
        return std::nullopt;
    return *data;
}

} // namespace

QCoro::Task<std::optional<QJsonValue>> ApiCache::read(QString key)
{
    ensureFolder();
    // Nothing of the cache is touched after the wait: it may have gone by then.
    const QString path = m_folder + u'/' + fileName(key);
    if (const auto pending = m_pending.constFind(fileName(key));
        pending != m_pending.constEnd() && !pending->isFinished()) {
        QFuture<void> writing = *pending;
        co_await writing;
    }
    QFuture<std::optional<QJsonValue>> reading = QtConcurrent::run(&readEntry, path, key);
    co_return co_await reading;
}

QCoro::Task<void> ApiCache::clear()
{
    ensureFolder();
    // After every write asked for before, and before any asked for after.
    QFuture<void> done = QtConcurrent::run(&m_writer, [folder = m_folder] {
        QDir(folder).removeRecursively();
        makePrivateFolder(folder);
    });
    m_pending.clear();
    co_await done;
}
