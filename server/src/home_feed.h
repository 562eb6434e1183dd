#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

// The home dashboard's feed (ads, news, exchange rates and their three switches), read once from
// a JSON file of the operator's:
//
//   {
//     "ads_enabled": true, "news_enabled": true, "rates_enabled": true,   (each optional)
//     "ads":  [{"id": 1, "image": "ad-1.jpg", "company_name": "...", "title": "...",
//               "link_url": "https://..."}],
//     "news": [{"image": "news-1.jpg", "title": "...", "excerpt": "...", "source": "...",
//               "body": "..."}],
//     "rates": {"currencies": [{"name_ar": "...", "code": "USD", "buy": 14750, "sell": 14900,
//                               "change": -25}]}
//   }
//
// An "image" names a picture file in the data folder's "feed" folder; the server serves it at
// "/feed/<name>", so the client loads it from the same origin and nothing comes from outside the
// machine. Texts may be missing (they are answered as ""); ad ids are whole numbers above 0,
// each used once; rates are numbers.
class HomeFeed final
{
public:
    // The folder of the data folder that holds the feed's pictures (and the demo feed file).
    static QString imageFolder(const QString &dataDir);

    // No feed: empty lists, the switches of the public settings.
    HomeFeed() = default;
    // Reads and checks the file; throws std::runtime_error with a readable reason.
    static HomeFeed load(const QString &file, const QString &dataDir);

    // GET /home: each switch from the feed, or from the public settings when the feed lacks it.
    QJsonObject reply(const QJsonObject &publicSettings) const;
    bool hasAd(qint64 id) const { return m_adIds.contains(id); }
    // The picture file for "/feed/<name>", or empty when the feed names no such picture.
    QString imagePath(const QString &name) const;

private:
    QJsonObject m_reply;
    QSet<qint64> m_adIds;
    QSet<QString> m_images;
    QString m_folder;
};
