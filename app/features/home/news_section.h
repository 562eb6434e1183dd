#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

class ModalDialog;

// The news list of the home feed: the title, then one card per item (picture or newspaper tile,
// title, excerpt, source), or one card with the empty text. A card opens the item's full text in
// a bottom sheet.
class NewsSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewsSection)

public:
    // `baseUrl` is the server's, against which the pictures' paths are resolved.
    NewsSection(QList<QJsonObject> items,
                const QString &title,
                const QString &emptyText,
                const QString &baseUrl,
                QWidget *parent = nullptr);
    ~NewsSection() override;

    const QList<QJsonObject> &items() const { return m_items; }

    // Shows the item's sheet: its title and its body as plain text, scrolling; it closes by Esc
    // or a click outside. Returns the sheet while it is open.
    ModalDialog *open(const QJsonObject &item);

private:
    QWidget *card(const QJsonObject &item, const QString &baseUrl);

    QList<QJsonObject> m_items;
};
