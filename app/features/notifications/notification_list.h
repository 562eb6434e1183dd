#pragma once

#include "core/api/api_exception.h"
#include "core/models/app_note.h"
#include "data/server_reads.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QPointer>

#include <optional>

class HttpClient;

// The server's list of the user's notifications, as the notifications dialog and page read it,
// and the marking of one of them. Marking all of them read belongs to NotificationInbox, which
// keeps the bell's count in step with it.
namespace NotificationList {

// GET /notifications: a list, or an object whose `data` member is that list; an absent list is
// empty. Throws ModelFormatError on a reply of another shape or an element that is no note.
QList<AppNote> read(const QJsonValue &reply);

// Reads the list (from the read cache when offline); `perPage` limits it to the most recent
// ones. The failure comes back as a value, a reply of the wrong shape as code "format".
QCoro::Task<Loaded<AppNote>> fetch(QPointer<HttpClient> api, std::optional<int> perPage);

// The path that marks one notification read.
QString notePath(qint64 id);

// Marks one notification read; the failure, if any, comes back as a value.
QCoro::Task<std::optional<ApiException>> markRead(QPointer<HttpClient> api, qint64 id);

} // namespace NotificationList
