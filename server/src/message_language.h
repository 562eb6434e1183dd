#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The language of the messages of the request being answered on this thread, from its
// Accept-Language header: Arabic when the header asks for "ar" first, English otherwise.
namespace MessageLanguage {

// Sets the language for the request answered on this thread until it goes out of scope.
class Scope final
{
public:
    explicit Scope(const QByteArray &acceptLanguage);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    bool m_previous = false;
};

bool isArabic();
// A message of the server in the request's language: the English text itself, or its Arabic
// wording when the request asked for Arabic and the server knows one (unknown texts stay as
// they are).
QString localized(const QString &english);

} // namespace MessageLanguage
