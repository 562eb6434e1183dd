/*
 * Keeps uploaded pictures under the data folder and splits multipart/form-data upload bodies into
 * parts. sniff and decodes are static checks on raw data: the first recognises the format from its
 * leading bytes, and the second test-decodes under a pixel limit. store writes data under a random
 * 32-hex-digit name with the sniffed extension. pathFor and remove accept only names of exactly
 * that shape in a folder of lowercase letters and dashes, so a request path cannot reach other
 * files. parseMultipart walks the body delimiter by delimiter and returns the parts, or nothing at
 * the first malformed step.
 */
#include "image_store.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression &storedNamePattern()
{
    // The pattern matches exactly what store produces: 16 random bytes in hex, followed by one of
    // the extensions that sniff can return.
    static const QRegularExpression pattern(u"^[0-9a-f]{32}\\.(jpg|png|gif|webp|bmp)$"_s);
    return pattern;
}

const QRegularExpression &folderPattern()
{
    // The folder may contain only lowercase letters and dashes, so it can never hold a slash or a
    // dot.
    static const QRegularExpression pattern(u"^[a-z-]{1,40}$"_s);
    return pattern;
}

} // namespace

ImageStore::ImageStore(const QString &dataDir)
    : m_root(dataDir)
{}

std::optional<ImageStore::Kind> ImageStore::sniff(const QByteArray &data)
{
    // Anything under 12 bytes is refused, which also covers the WEBP check that reads bytes 8 to
    // 11.
    if (data.size() < 12)
        return std::nullopt;
    if (data.startsWith("\xFF\xD8\xFF"))
        return Kind{u"jpg"_s, u"image/jpeg"_s};
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return Kind{u"png"_s, u"image/png"_s};
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return Kind{u"gif"_s, u"image/gif"_s};
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return Kind{u"webp"_s, u"image/webp"_s};
    if (data.startsWith("BM") && data.size() > 26)
        return Kind{u"bmp"_s, u"image/bmp"_s};
    return std::nullopt;
}

bool ImageStore::decodes(const QByteArray &data, const Kind &kind, qint64 maxPixels)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Qt's reader calls the JPEG format "jpeg"; the other extensions match Qt's format names. With
    // content detection turned off, the data decodes only as the sniffed kind.
    const QByteArray format = kind.extension == u"jpg" ? "jpeg"_ba : kind.extension.toLatin1();
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // The header's size decides before any pixel is decoded.
    const QSize size = reader.size();
    // The width is widened to 64 bits before multiplying, so 50000 × 50000 = 2.5e9 is compared
    // correctly instead of overflowing an int.
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels)
        return false;
    return !reader.read().isNull();
}

bool ImageStore::isStoredName(const QString &name)
{
    return storedNamePattern().match(name).hasMatch();
}

ImageStore::Stored ImageStore::store(const QString &folder,
                                     const QByteArray &data,
                                     const Kind &kind) const
{
    // The folder is checked before mkpath, so store never creates a directory outside the pattern.
    if (!folderPattern().match(folder).hasMatch())
        throw std::runtime_error("bad storage folder");
    QDir dir(m_root);
    if (!dir.mkpath(folder))
        throw std::runtime_error("cannot create the storage folder");
    // 16 bytes from the system generator become 32 hex characters.
    QByteArray random(16, Qt::Uninitialized);
    for (char &byte : random)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    const QString name = QString::fromLatin1(random.toHex()) + u'.' + kind.extension;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial picture behind.
    QSaveFile file(dir.filePath(folder + u'/' + name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw std::runtime_error("cannot write an uploaded file");
    return {name, kind.mimeType, data.size()};
}

void ImageStore::remove(const QString &folder, const QString &fileName) const
{
    // pathFor returns an empty string for a bad folder or name, so remove then does nothing.
    const QString path = pathFor(folder, fileName);
    if (!path.isEmpty())
        QFile::remove(path);
}

QString ImageStore::pathFor(const QString &folder, const QString &fileName) const
{
    if (!folderPattern().match(folder).hasMatch() || !isStoredName(fileName))
        return {};
    return QDir(m_root).filePath(folder + u'/' + fileName);
}

QString ImageStore::urlPath(const QString &folder, const QString &fileName)
{
    return u"/storage/"_s + folder + u'/' + fileName;
}

QString ImageStore::mimeTypeOf(const QString &fileName)
{
    // The extension is the text after the last dot. Any extension not listed here, including a
    // name without a dot, answers image/bmp.
    const QString extension = fileName.section(u'.', -1);
    if (extension == u"jpg")
        return u"image/jpeg"_s;
    if (extension == u"png")
        return u"image/png"_s;
    if (extension == u"gif")
        return u"image/gif"_s;
    if (extension == u"webp")
        return u"image/webp"_s;
    return u"image/bmp"_s;
}

namespace {

// Parameter names are compared without regard to case, and the first match wins. Quotes are
// stripped only when both ends have one, and a missing parameter gives an empty array.
QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    // Parameters of Content-Type / Content-Disposition: name=value or name="value".
    const QList<QByteArray> pieces = header.split(';');
    for (const QByteArray &piece : pieces) {
        const QByteArray trimmed = piece.trimmed();
        const qsizetype eq = trimmed.indexOf('=');
        if (eq <= 0 || trimmed.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = trimmed.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

std::optional<QList<FormPart>> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const QByteArray boundary = headerParameter(contentType, "boundary");
    // The boundary must be between 1 and 200 bytes long.
    if (boundary.isEmpty() || boundary.size() > 200)
        return std::nullopt;
    const QByteArray delimiter = QByteArray("--") + boundary;
    // Each delimiter after the first follows a CRLF, so the separator includes that CRLF and the
    // part's data excludes it.
    const QByteArray separator = QByteArray("\r\n") + delimiter;

    QList<FormPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    while (true) {
        pos += delimiter.size();
        // After a delimiter, "--" ends the body and returns the parts collected so far; anything
        // other than CRLF there is malformed.
        if (body.mid(pos, 2) == "--")
            return parts; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            return std::nullopt;
        FormPart part;
        // Header lines are split on LF only, and trimmed removes each trailing CR. Lines without a
        // colon are skipped, and if a header repeats, the last one wins.
        const QList<QByteArray> headers = body.mid(pos, headerEnd - pos).split('\n');
        for (const QByteArray &line : headers) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "content-disposition") {
                part.name = headerParameter(value, "name");
                part.fileName = headerParameter(value, "filename");
            } else if (key == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headerEnd + 4;
        const qsizetype next = body.indexOf(separator, dataStart);
        if (next < 0)
            return std::nullopt;
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        // Skipping the CRLF puts pos on the delimiter, which the top of the loop steps over. For
        // example, with boundary "b", the body "--b\r\nH: v\r\n\r\nxy\r\n--b--" yields one part
        // whose data is "xy".
        pos = next + 2;
    }
}
