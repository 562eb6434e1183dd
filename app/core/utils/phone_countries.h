#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// One country the telephone fields know.
struct PhoneCountry
{
    QString iso; // ISO 3166 alpha-2
    QString nameAr;
    QString nameEn;
    QString dial;      // dialling code without "+"
    QString flag;      // the regional-indicator pair of iso
    int minDigits = 0; // of a national number without its leading zero
    int maxDigits = 0;

    QString name(bool isAr) const { return isAr ? nameAr : nameEn; }

    friend bool operator==(const PhoneCountry &, const PhoneCountry &) = default;
};

// A number split into its country and the national digits (no leading zero).
struct ParsedPhone
{
    PhoneCountry country;
    QString national;

    friend bool operator==(const ParsedPhone &, const ParsedPhone &) = default;
};

// The fixed table of countries and the pure functions that turn whatever a user typed into the
// E.164 form the server stores ("+", dialling code, national digits).
class PhoneCountries final
{
public:
    PhoneCountries() = delete;

    // The 18 countries in the order of the country sheet; the first, Syria, is the default.
    static const QList<PhoneCountry> &all();
    static const PhoneCountry &defaultCountry();
    static std::optional<PhoneCountry> byIso(QStringView iso);

    static QString digitsOnly(QStringView text);
    // digitsOnly without one leading zero.
    static QString national(QStringView text);
    // "+" dial national, or the empty text when there are no digits.
    static QString e164(const PhoneCountry &country, QStringView text);
    static ParsedPhone parse(QStringView text);
    // The error text for the number, or nothing when it is acceptable.
    static std::optional<QString> validate(const PhoneCountry &country,
                                           QStringView text,
                                           const QString &invalidMessage,
                                           bool required,
                                           const QString &requiredMessage);
    // Whether text typed into the e-mail-or-telephone field is the start of a telephone number.
    static bool looksLikePhoneStart(QStringView text);
    // Digits typed after a "+", one at a time: the country whose dialling code they begin with
    // (the longest), or nothing yet.
    static std::optional<PhoneCountry> byDialAtStart(QStringView digits);
    // Whether the digits are the start of a dialling code of the table, so more may follow.
    static bool startsADial(QStringView digits);
};
