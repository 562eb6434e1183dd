#include "core/utils/money_config.h"

#include "core/l10n/app_strings.h"

using namespace Qt::StringLiterals;

namespace {

const QStringList &fallbackCurrencies()
{
    static const QStringList codes{u"USD"_s, u"SYP"_s};
    return codes;
}

// The string-table key of a named currency, or nothing. Compared in place: every amount of a
// long list is written with its currency's name, and a copy of the code in upper and lower case
// for each cost more than the rest of the amount's text.
QStringView namedKey(QStringView code, bool section)
{
    static constexpr QStringView names[][2] = {{u"usd", u"usdSection"},
                                               {u"syp", u"sypSection"},
                                               {u"aed", u"aedSection"}};
    for (const auto &name : names) {
        if (code.compare(name[0], Qt::CaseInsensitive) == 0)
            return name[section ? 1 : 0];
    }
    return {};
}

QString namedText(const S &strings, QStringView code, bool section)
{
    const QStringView key = namedKey(code, section);
    return key.isNull() ? code.toString() : strings(key);
}

} // namespace

MoneyConfig::MoneyConfig()
    : m_currencies(fallbackCurrencies())
    , m_defaultCurrency(m_currencies.first())
{}

MoneyConfig MoneyConfig::fromClinicCurrencies(const QStringList &codes,
                                              const QString &defaultCode,
                                              bool singleCurrency)
{
    MoneyConfig config;
    QStringList normalised;
    for (const QString &code : codes) {
        const QString upper = code.trimmed().toUpper();
        if (!upper.isEmpty())
            normalised.append(upper);
    }
    if (!normalised.isEmpty())
        config.m_currencies = normalised;

    const QString wanted = defaultCode.trimmed().toUpper();
    config.m_defaultCurrency = config.m_currencies.contains(wanted) ? wanted
                                                                    : config.m_currencies.first();
    config.m_singleCurrency = singleCurrency;
    return config;
}

QString currencyLabel(const S &strings, QStringView code)
{
    return namedText(strings, code, false);
}

QString currencySection(const S &strings, QStringView code)
{
    return namedText(strings, code, true);
}

QString moneyText(const S &strings, Money amount, QStringView currency, Money::Style style)
{
    return amount.text(style) + u' ' + currencyLabel(strings, currency);
}

QString moneyShownText(const S &strings, Money amount, QStringView currency, Money::Style style)
{
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
    return QChar(0x2066) + amount.text(style) + QChar(0x2069) + u' '
           + currencyLabel(strings, currency);
}
