#pragma once

#include "core/api/api_exception.h"
#include "core/models/app_note.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class HttpClient;
class LoadStatus;
class NotificationInbox;
class PageTitleBar;
class QToolButton;
class RecycledList;

// The notifications page ("/notifications"): the user's in-app notifications as cards. Opening it
// tells the inbox, which marks everything read on the server and stops re-reading the unread
// count; then the list loads (NotificationList, as the bell's dialog reads it). A tap on a card
// marks that notification read, the title bar's action marks all (through the inbox); each
// reloads the list. Leaving the page tells the inbox it has closed, which drops
// the bell's count to zero. The cards are rows of a RecycledList: a reload while notes are shown
// keeps them on screen, and when it brings the same notifications it binds the cards on screen
// again, the focus and the scroll position left where they were.
class NotificationsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationsScreen)

public:
    explicit NotificationsScreen(QWidget *parent = nullptr);
    ~NotificationsScreen() override;

    const QList<AppNote> &notes() const { return m_notes; }
    // The spinner shows: a load of a page that shows no notes yet.
    bool isLoading() const { return m_loading; }
    const std::optional<ApiException> &lastError() const { return m_error; }
    LoadStatus *status() const { return m_status; }
    PageTitleBar *titleBar() const { return m_bar; }
    QToolButton *markAllButton() const { return m_markAll; }
    // The cards made now (those in view), in list order.
    QList<QWidget *> cards() const;
    RecycledList *list() const { return m_list; }

    QCoro::Task<> load();
    QCoro::Task<> markRead(qint64 id);
    QCoro::Task<> markAllRead();

Q_SIGNALS:
    // A load has ended and its outcome is on screen.
    void loadFinished();

private:
    QCoro::Task<> open();
    // After one of the two markings: a failure shows as a flash, else the list is read again.
    QCoro::Task<> reloadAfterMarking(std::optional<ApiException> failure);
    void buildList();
    // Gives the notes of a load to a list that showed none.
    void setFirstNotes();
    void refreshStatus();
    int usualCardHeight(int width);
    int cardHeight(int index, int width);

    QPointer<HttpClient> m_api;
    QPointer<NotificationInbox> m_inbox;
    PageTitleBar *m_bar = nullptr;
    QToolButton *m_markAll = nullptr;
    LoadStatus *m_status = nullptr;
    RecycledList *m_list = nullptr;
    QPixmap m_unreadGlyph; // the cards' glyphs, drawn once
    QPixmap m_readGlyph;
    int m_usualWidth = -1;
    int m_usualHeight = 0;
    // The cards' heights measured at one width and direction, with the texts they were measured
    // for: the list asks again for the rows in view after each load and whenever it lays them out
    // anew, and a note that comes back unchanged needs no measuring. While a load is taken in,
    // those of the load before are looked up too; the notes not shown again are let go after it.
    struct MeasuredCard
    {
        QString title;
        QString body;
        int height = 0;
    };
    QHash<qint64, MeasuredCard> m_heights;
    QHash<qint64, MeasuredCard> m_heightsBefore;
    int m_heightsWidth = -1;
    Qt::LayoutDirection m_heightsDirection = Qt::LeftToRight;
    quint64 m_loads = 0; // loads begun: only the newest one is shown
    QList<AppNote> m_notes;
    bool m_loading = true;
    std::optional<ApiException> m_error;
};
