#pragma once

// The bell of the top bars with the number of unread notifications, and the dialog it opens with
// the twelve most recent notifications, where one or all can be marked read. The count, the
// open/closed bookkeeping and marking all read belong to NotificationInbox; the bell reads the
// count and the dialog tells the inbox when it opens and closes. The dialog reads the list as the
// notifications page does (NotificationList).

#include "core/state/notification_inbox.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class ModalDialog;

// An outline bell with the count at its top end corner: nothing at 0, the number up to 99, "99+"
// from 100 on.
class NotificationCountBadge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationCountBadge)

public:
    explicit NotificationCountBadge(int count = 0, QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    // The badge's text, or an empty text when no badge shows.
    static QString badgeText(int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 0;
};

// The icon button of the bell: follows the inbox's count, opens the notifications dialog.
class NotificationBellButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationBellButton)

public:
    explicit NotificationBellButton(const QString &tooltip, QWidget *parent = nullptr);

    void setTooltipText(const QString &tooltip);
    NotificationCountBadge *badge() const { return m_badge; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void follow();

    NotificationCountBadge *m_badge = nullptr;
    QPointer<NotificationInbox> m_inbox;
};

// Opens the notifications dialog over the window of `context`; when it has closed, by whatever
// means, the inbox is told (markInboxClosed). Returns the dialog while it is open.
ModalDialog *showNotificationsDialog(QWidget *context);
