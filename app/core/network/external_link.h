#pragma once

#include <QString>

class QObject;

// Opens an address outside the program (a web page, "tel:", a chat link) through the platform's
// URL launcher, and waits for nothing: a link the system cannot open leaves the caller as it is.
// Nothing happens without a running engine. The one way the program opens a link.
//
//     openExternalLink(u"tel:"_s + digits, this);
void openExternalLink(const QString &url, QObject *context);
