#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one failure of reading a server record: a member of the wrong kind (an `id` that is not a
// JSON integer, a number under a text key, a list element that is no object, ...). Screens catch
// it beside ApiException and show message() the same way; detail() names the member for a
// developer.
class ModelFormatError final : public std::exception
{
public:
    explicit ModelFormatError(QString detail);

    // The text a screen shows; like the server client's own failures it is Arabic in both
    // languages.
    QString message() const;
    const QString &detail() const noexcept { return m_detail; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_detail;
    QByteArray m_utf8;
};
