/*
 * Loads the operator's home feed file once, checks every field, and keeps a ready reply together
 * with the sets of ad ids and picture names that later requests are checked against.
 * HomeFeed::load parses the JSON, copies the three switches when present, and hands ads, news and
 * rates to a Reader, which throws std::runtime_error through refuse at the first bad value. The
 * Reader records each accepted picture into the feed's own image set, so imagePath later answers
 * only for pictures the file named and that sniffed as images. At request time, reply fills in any
 * switch the file left out from the public settings.
 */
#include "home_feed.h"

#include "image_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Every failed check ends here. The message names the file and the field, e.g. "the feed file
// f.json cannot be used: ad 3.image must be a plain file name".
[[noreturn]] void refuse(const QString &file, const QString &reason)
{
    throw std::runtime_error(
        u"the feed file %1 cannot be used: %2"_s.arg(file, reason).toStdString());
}

// These are the three keys a feed may set. A key missing from the feed falls back to
// publicSettings in reply.
const QStringList switches = {u"ads_enabled"_s, u"news_enabled"_s, u"rates_enabled"_s};

// file is used only in error messages, and folder is where pictures are looked up. images points
// into the HomeFeed being built and receives every accepted picture name.
struct Reader
{
    QString file;
    QString folder;
    QSet<QString> *images = nullptr;

    // A missing or null value gives an empty string; any other value that is not a string refuses
    // the file.
    QString text(const QJsonObject &item, const QString &key, const QString &where) const
    {
        const QJsonValue value = item.value(key);
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isString())
            refuse(file, u"%1.%2 must be a text"_s.arg(where, key));
        return value.toString();
    }

    // A missing or null value reads as 0; anything other than a finite number refuses the file.
    double number(const QJsonObject &item, const QString &key, const QString &where) const
    {
        const QJsonValue value = item.value(key);
        if (value.isUndefined() || value.isNull())
            return 0;
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            refuse(file, u"%1.%2 must be a number"_s.arg(where, key));
        return value.toDouble();
    }

    // The served address of item.image, or "" without one.
    QString image(const QJsonObject &item, const QString &where) const
    {
        const QString name = text(item, u"image"_s, where);
        if (name.isEmpty())
            return {};
        // The name must start with a letter or digit and have at most 100 characters, all letters,
        // digits, dots, underscores or dashes. It therefore cannot contain a slash or begin with a
        // dot.
        static const QRegularExpression safe(u"^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$"_s);
        if (!safe.match(name).hasMatch())
            refuse(file, u"%1.image must be a plain file name"_s.arg(where));
        QFile picture(QDir(folder).filePath(name));
        // Only the first 64 bytes are read. sniff needs at least 12, so a shorter file or an
        // unknown format refuses the file.
        if (!picture.open(QIODevice::ReadOnly) || !ImageStore::sniff(picture.read(64)))
            refuse(file, u"%1.image %2 is no picture in %3"_s.arg(where, name, folder));
        images->insert(name);
        return u"/feed/"_s + name;
    }

    QJsonArray ads(const QJsonObject &feed, QSet<qint64> &ids) const
    {
        QJsonArray ads;
        for (const QJsonValue &value : list(feed, u"ads"_s)) {
            const QJsonObject ad = value.toObject();
            // An id of 0, -1 or 2.5, an id that is text, or one already seen refuses the file. ids
            // collects the accepted ones so that hasAd can check clicks later.
            const qint64 id = ad.value(u"id"_s).toInteger(0);
            if (id <= 0 || ad.value(u"id"_s).toDouble() != static_cast<double>(id)
                || ids.contains(id))
                refuse(file, u"every ad needs an id of its own, a whole number above 0"_s);
            ids.insert(id);
            const QString where = u"ad %1"_s.arg(id);
            ads.append(QJsonObject{
                {u"id"_s, id},
                {u"image_url"_s, image(ad, where)},
                {u"company_name"_s, text(ad, u"company_name"_s, where)},
                {u"title"_s, text(ad, u"title"_s, where)},
                {u"link_url"_s, text(ad, u"link_url"_s, where)},
            });
        }
        return ads;
    }

    QJsonArray news(const QJsonObject &feed) const
    {
        QJsonArray news;
        for (const QJsonValue &value : list(feed, u"news"_s)) {
            const QJsonObject item = value.toObject();
            // Positions count from 1 in error messages, so the third news item reads as "news 3".
            const QString where = u"news %1"_s.arg(news.size() + 1);
            news.append(QJsonObject{
                {u"image_url"_s, image(item, where)},
                {u"title"_s, text(item, u"title"_s, where)},
                {u"excerpt"_s, text(item, u"excerpt"_s, where)},
                {u"source"_s, text(item, u"source"_s, where)},
                {u"body"_s, text(item, u"body"_s, where)},
            });
        }
        return news;
    }

    QJsonObject rates(const QJsonObject &feed) const
    {
        const QJsonValue rates = feed.value(u"rates"_s);
        // Missing or null rates read as an empty object, which gives an empty currencies list.
        if (!rates.isUndefined() && !rates.isNull() && !rates.isObject())
            refuse(file, u"rates must be an object"_s);
        QJsonArray currencies;
        for (const QJsonValue &value : list(rates.toObject(), u"currencies"_s)) {
            const QJsonObject rate = value.toObject();
            const QString where = u"rate %1"_s.arg(currencies.size() + 1);
            currencies.append(QJsonObject{
                {u"name_ar"_s, text(rate, u"name_ar"_s, where)},
                {u"code"_s, text(rate, u"code"_s, where)},
                {u"buy"_s, number(rate, u"buy"_s, where)},
                {u"sell"_s, number(rate, u"sell"_s, where)},
                {u"change"_s, number(rate, u"change"_s, where)},
            });
        }
        return {{u"currencies"_s, currencies}};
    }

    QJsonArray list(const QJsonObject &feed, const QString &key) const
    {
        const QJsonValue value = feed.value(key);
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isArray())
            refuse(file, u"%1 must be a list"_s.arg(key));
        // Every entry is checked to be an object up front, so the callers' toObject never silently
        // turns a bad entry into an empty object.
        for (const QJsonValue &item : value.toArray()) {
            if (!item.isObject())
                refuse(file, u"every entry of %1 must be an object"_s.arg(key));
        }
        return value.toArray();
    }
};

} // namespace

QString HomeFeed::imageFolder(const QString &dataDir)
{
    return QDir(dataDir).filePath(u"feed"_s);
}

HomeFeed HomeFeed::load(const QString &file, const QString &dataDir)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        refuse(file, u"it cannot be read"_s);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(source.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse(file, u"it is not a JSON object"_s);
    const QJsonObject feed = document.object();

    HomeFeed result;
    result.m_folder = imageFolder(dataDir);
    // m_folder must be set before the Reader is made, because image lookups use it.
    const Reader read{file, result.m_folder, &result.m_images};
    for (const QString &key : switches) {
        if (feed.contains(key) && !feed.value(key).isBool())
            refuse(file, u"%1 must be true or false"_s.arg(key));
        // Only switches present in the file go into the reply; absent ones stay absent so that
        // reply can fill them in.
        if (feed.contains(key))
            result.m_reply.insert(key, feed.value(key));
    }
    // A successful load always inserts ads, news and rates, even when they are empty. reply uses a
    // missing "ads" key to recognise a default-constructed feed.
    result.m_reply.insert(u"ads"_s, read.ads(feed, result.m_adIds));
    result.m_reply.insert(u"news"_s, read.news(feed));
    result.m_reply.insert(u"rates"_s, read.rates(feed));
    return result;
}

QJsonObject HomeFeed::reply(const QJsonObject &publicSettings) const
{
    QJsonObject reply = m_reply;
    // A default HomeFeed has no "ads" key, so the three empty sections are added here and the
    // client always receives the same shape.
    if (!reply.contains(u"ads"_s)) {
        reply.insert(u"ads"_s, QJsonArray());
        reply.insert(u"news"_s, QJsonArray());
        reply.insert(u"rates"_s, QJsonObject{{u"currencies"_s, QJsonArray()}});
    }
    for (const QString &key : switches) {
        if (!reply.contains(key))
            reply.insert(key, publicSettings.value(key));
    }
    return reply;
}

QString HomeFeed::imagePath(const QString &name) const
{
    // Only names recorded during load yield a path; any other name under /feed/ gives an empty
    // string.
    if (!m_images.contains(name))
        return {};
    return QDir(m_folder).filePath(name);
}
