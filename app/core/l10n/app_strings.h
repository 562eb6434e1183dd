#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class QLocale;

// Whether the interface is Arabic: from the session's language code ("ar"; "en" and anything
// else is not), or from a widget's locale, which the frame sets from that code.
bool isArabic(QStringView languageCode);
bool isArabic(const QLocale &locale);

// The two-language string table: every text the screens show, by key. A screen makes a new S
// from the session's language on every build; it holds nothing but the language, so switching
// language changes every text at the next build.
class S final
{
public:
    explicit S(bool isAr)
        : m_isAr(isAr)
    {}

    bool isAr() const { return m_isAr; }

    // The key's text in the current language; a key that the table lacks is returned as it is.
    QString operator()(QStringView key) const;

    // Every key of one language's table, in table order (both languages hold the same keys in the
    // same order).
    static QList<QStringView> keys(bool isAr);

private:
    bool m_isAr = true;
};
