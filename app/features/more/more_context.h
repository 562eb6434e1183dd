#pragma once

#include "core/l10n/app_strings.h"

#include <QString>

class ApiClient;
class DataRefresh;
class NotificationInbox;
class QObject;
class QWidget;
class SessionController;

// What the profile, settings, clinics, notifications and support pages find above them: the
// published session, server client, inbox and data-change counter (each null when it is not
// published), and the one way they open an outside address.
namespace MoreContext {

SessionController *session(const QObject *context);
ApiClient *api(const QObject *context);
NotificationInbox *inbox(const QObject *context);
DataRefresh *dataRefresh(const QObject *context);

// The string table in the session's language (Arabic without a session).
S strings(const QObject *context);

// Asks the URL launcher to open `url`; a link the system cannot open is not reported.
void launchUrl(QObject *context, const QString &url);

} // namespace MoreContext
