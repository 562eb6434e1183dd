#pragma once

#include <QString>
#include <QStringView>

// Turns the "url" of an image record into an address that loads against the server's base
// address (the server client's base URL, with or without its trailing "/api"). Gives the empty
// text when there is nothing loadable: an empty path, or an absolute address on another host
// whose scheme is not http or https.
QString resolveMediaUrl(QStringView path, QStringView apiBase);
