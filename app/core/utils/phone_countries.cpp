/*
 * A fixed table of countries with dialling codes and allowed national lengths, and the functions
 * that turn typed telephone text into a country plus national digits. Every path first passes the
 * text through asciiDigits and then keeps only 0–9, so the table lookups compare plain ASCII.
 * parse picks the country by the longest dialling code that prefixes the digits, and validate then
 * checks the national part against that country's length range. looksLikePhoneStart, byDialAtStart
 * and startsADial serve a field while the user is still typing.
 */
#include "core/utils/phone_countries.h"

#include "core/l10n/ascii_digits.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Expects upper-case A–Z, as every code of the table is: "SY" gives U+1F1F8 (S is 18 after A) and
// U+1F1FE (Y is 24 after A).
QString flagOf(QStringView iso)
{
    // Each letter maps onto its regional-indicator symbol, U+1F1E6 for A.
    QString flag;
    for (const QChar letter : iso) {
        const char32_t symbol = 0x1F1E6 + (letter.unicode() - u'A');
        flag += QString::fromUcs4(&symbol, 1);
    }
    return flag;
}

PhoneCountry row(const QString &iso,
                 const QString &nameAr,
                 const QString &nameEn,
                 const QString &dial,
                 int minDigits,
                 int maxDigits)
{
    // The flag is derived from the code here, so a row's flag and iso never disagree.
    return PhoneCountry{iso, nameAr, nameEn, dial, flagOf(iso), minDigits, maxDigits};
}

// Characters parse drops before reading the number; "+" is kept because it marks the international
// form.
bool isSeparator(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'(' || c == u')' || c == u'.' || c == u'/';
}

// Drops exactly one zero: "0093" becomes "093".
QString withoutLeadingZero(QString digits)
{
    if (digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits;
}

// The country whose dialling code is the longest prefix of the digits, with the rest.
std::optional<ParsedPhone> matchCountry(const QString &digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    const PhoneCountry *best = nullptr;
    for (const PhoneCountry &country : PhoneCountries::all()) {
        // Strictly longer wins, so of two codes of equal length the first in the table is kept.
        if (digits.startsWith(country.dial) && (!best || country.dial.size() > best->dial.size()))
            best = &country;
    }
    if (!best)
        return std::nullopt;
    // The national part loses one trunk zero: "9630944123456" gives Syria and "944123456".
    return ParsedPhone{*best, withoutLeadingZero(digits.mid(best->dial.size()))};
}

} // namespace

const QList<PhoneCountry> &PhoneCountries::all()
{
    // Built once on first use; its order is the sheet's order and the first row is the default.
    static const QList<PhoneCountry> countries{
        row(u"SY"_s, u"سوريا"_s, u"Syria"_s, u"963"_s, 9, 9),
        row(u"LB"_s, u"لبنان"_s, u"Lebanon"_s, u"961"_s, 7, 8),
        row(u"JO"_s, u"الأردن"_s, u"Jordan"_s, u"962"_s, 8, 9),
        row(u"IQ"_s, u"العراق"_s, u"Iraq"_s, u"964"_s, 9, 10),
        row(u"SA"_s, u"السعودية"_s, u"Saudi Arabia"_s, u"966"_s, 9, 9),
        row(u"AE"_s, u"الإمارات"_s, u"UAE"_s, u"971"_s, 9, 9),
        row(u"EG"_s, u"مصر"_s, u"Egypt"_s, u"20"_s, 9, 10),
        row(u"KW"_s, u"الكويت"_s, u"Kuwait"_s, u"965"_s, 8, 8),
        row(u"QA"_s, u"قطر"_s, u"Qatar"_s, u"974"_s, 8, 8),
        row(u"BH"_s, u"البحرين"_s, u"Bahrain"_s, u"973"_s, 8, 8),
        row(u"OM"_s, u"عُمان"_s, u"Oman"_s, u"968"_s, 8, 8),
        row(u"YE"_s, u"اليمن"_s, u"Yemen"_s, u"967"_s, 9, 9),
        row(u"PS"_s, u"فلسطين"_s, u"Palestine"_s, u"970"_s, 9, 9),
        row(u"TR"_s, u"تركيا"_s, u"Turkey"_s, u"90"_s, 10, 10),
        row(u"DE"_s, u"ألمانيا"_s, u"Germany"_s, u"49"_s, 10, 11),
        row(u"FR"_s, u"فرنسا"_s, u"France"_s, u"33"_s, 9, 9),
        row(u"GB"_s, u"بريطانيا"_s, u"United Kingdom"_s, u"44"_s, 10, 10),
        row(u"US"_s, u"الولايات المتحدة"_s, u"United States"_s, u"1"_s, 10, 10),
    };
    return countries;
}

const PhoneCountry &PhoneCountries::defaultCountry()
{
    // Relies on the table never being empty.
    return all().first();
}

std::optional<PhoneCountry> PhoneCountries::byIso(QStringView iso)
{
    for (const PhoneCountry &country : all()) {
        // Case-insensitive, so "sy" finds Syria; the row is returned by value.
        if (iso.compare(country.iso, Qt::CaseInsensitive) == 0)
            return country;
    }
    return std::nullopt;
}

QString PhoneCountries::digitsOnly(QStringView text)
{
    QString digits = asciiDigits(text);
    // Anything asciiDigits left outside 0–9 is dropped, including "+", letters and separators.
    digits.removeIf([](QChar c) { return c < u'0' || c > u'9'; });
    return digits;
}

QString PhoneCountries::national(QStringView text)
{
    // "0944 123 456" gives "944123456".
    return withoutLeadingZero(digitsOnly(text));
}

QString PhoneCountries::e164(const PhoneCountry &country, QStringView text)
{
    const QString digits = national(text);
    if (digits.isEmpty())
        return {};
    // Syria and "0944 123 456" give "+963944123456".
    return u'+' + country.dial + digits;
}

ParsedPhone PhoneCountries::parse(QStringView text)
{
    // Separators are removed only after trimming, so "+963 (944) 123-456" becomes "+963944123456".
    QString t = asciiDigits(text).trimmed();
    t.removeIf(isSeparator);
    if (t.isEmpty())
        return ParsedPhone{defaultCountry(), QString()};
    // "00963944..." becomes "+963944...".
    if (t.startsWith(u"00"))
        t.replace(0, 2, u"+"_s);
    if (t.startsWith(u'+')) {
        // mid(1) skips the "+"; any other stray characters are dropped by digitsOnly.
        if (auto match = matchCountry(digitsOnly(QStringView(t).mid(1))))
            return *std::move(match);
        // A "+" with no known code falls back to the default country; national() drops the "+" and
        // one leading zero.
        return ParsedPhone{defaultCountry(), national(t)};
    }
    // Without "+" or "00" a country is only taken when the rest has that country's length, and
    // never a one-digit code: 1 202 ... is more likely a local number than an American one.
    if (const auto match = matchCountry(digitsOnly(t))) {
        // "963944123456" gives Syria with 9 national digits, inside 9–9, so Syria is kept;
        // "12025550100" matches the one-digit US code and is refused, giving the default country
        // with "12025550100".
        const qsizetype length = match->national.size();
        if (match->country.dial.size() >= 2 && length >= match->country.minDigits
            && length <= match->country.maxDigits) {
            return *match;
        }
    }
    return ParsedPhone{defaultCountry(), national(t)};
}

std::optional<QString> PhoneCountries::validate(const PhoneCountry &country,
                                                QStringView text,
                                                const QString &invalidMessage,
                                                bool required,
                                                const QString &requiredMessage)
{
    // An empty number is an error only when the field is required.
    const QString digits = national(text);
    if (digits.isEmpty())
        return required ? std::optional<QString>(requiredMessage) : std::nullopt;
    // The range is on the national digits after the trunk zero is dropped.
    if (digits.size() < country.minDigits || digits.size() > country.maxDigits)
        return invalidMessage;
    // Syrian numbers here are mobile numbers, and those all start with 9 after the trunk zero.
    if (country.iso == u"SY" && !digits.startsWith(u'9'))
        return invalidMessage;
    return std::nullopt;
}

bool PhoneCountries::looksLikePhoneStart(QStringView text)
{
    QString t = asciiDigits(text).trimmed();
    // Only blanks and dashes are removed here, unlike parse.
    t.removeIf([](QChar c) { return c.isSpace() || c == u'-'; });
    // An "@" means the text is being typed as an e-mail address.
    if (t.isEmpty() || t.contains(u'@'))
        return false;
    for (const QChar c : std::as_const(t)) {
        const char16_t code = c.unicode();
        const bool latinLetter = (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z');
        // Any Latin letter, or any character of the Arabic block U+0600–U+06FF left after
        // asciiDigits, rules out a telephone number.
        if (latinLetter || (code >= 0x0600 && code <= 0x06FF))
            return false;
    }
    if (t.startsWith(u'+') || t.startsWith(u"00")) {
        const QString digits = digitsOnly(t);
        // A lone "+", "00" or "000" gives false: at least one non-zero digit must follow.
        return !digits.isEmpty() && digits.count(u'0') != digits.size();
    }
    // Without an international prefix, the first character decides: "0944" is true, "(" is false.
    return t.at(0) >= u'0' && t.at(0) <= u'9';
}

std::optional<PhoneCountry> PhoneCountries::byDialAtStart(QStringView digits)
{
    std::optional<PhoneCountry> found;
    for (const PhoneCountry &country : all()) {
        // The same longest-prefix rule as parse uses, on digits the caller has already cleaned:
        // "96" gives nothing yet, "963" gives Syria.
        if (digits.startsWith(country.dial) && (!found || country.dial.size() > found->dial.size()))
            found = country;
    }
    return found;
}

bool PhoneCountries::startsADial(QStringView digits)
{
    // "9" and "96" are true because "963" begins with them; "969" is false, and so is the empty
    // text.
    return !digits.isEmpty()
           && std::any_of(all().cbegin(), all().cend(), [digits](const PhoneCountry &country) {
                  return country.dial.startsWith(digits);
              });
}
