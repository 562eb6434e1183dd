#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QObject;

// Local image files decoded on a worker thread, so a large photograph never freezes the window.
namespace PictureLoading {

// Calls `done` on the interface thread, and only while `context` lives, with the file scaled
// down to cover `displaySize` (aspect kept), or with a null image when it cannot be read.
void loadFile(const QString &path,
              QSize displaySize,
              QObject *context,
              std::function<void(const QImage &)> done);

// Whether the viewer shows `source` from the disk: not a web address and a file exists there.
bool isLocalFile(const QString &source);

// The server client's base address, against which stored images' addresses are made whole;
// empty when no server client is published above `context`.
QString serverBaseOf(const QObject *context);

} // namespace PictureLoading
