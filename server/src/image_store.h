#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Uploaded pictures on disk, under names the server makes. Served outside "/api" at
// "/storage/<folder>/<name>"; the names are random, so only whoever was given a path can load it.
class ImageStore final
{
public:
    struct Stored
    {
        QString fileName;
        QString mimeType;
        qint64 size = 0;
    };

    struct Kind
    {
        QString extension;
        QString mimeType;
    };

    explicit ImageStore(const QString &dataDir);

    // The picture format read from the first bytes, or nothing when the data is no known image.
    static std::optional<Kind> sniff(const QByteArray &data);
    // Whether the data decodes whole as a picture of its sniffed kind with at most `maxPixels`.
    static bool decodes(const QByteArray &data, const Kind &kind, qint64 maxPixels);
    static bool isStoredName(const QString &name);

    // Writes the data under a new random name in `folder`; throws std::runtime_error on failure.
    Stored store(const QString &folder, const QByteArray &data, const Kind &kind) const;
    void remove(const QString &folder, const QString &fileName) const;
    // The file path for a request path's folder and name, or empty when it names no stored file.
    QString pathFor(const QString &folder, const QString &fileName) const;

    static QString urlPath(const QString &folder, const QString &fileName);
    static QString mimeTypeOf(const QString &fileName);

private:
    QString m_root;
};

// One part of a multipart/form-data body.
struct FormPart
{
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray data;
};

// Splits a multipart/form-data body; nothing when the content type or the body is malformed.
std::optional<QList<FormPart>> parseMultipart(const QByteArray &contentType, const QByteArray &body);
