#include "core/utils/money_config.h"

#include "core/l10n/app_strings.h"

using namespace Qt::StringLiterals;

namespace {

const QStringList &fallbackCurrencies()
{
    static const QStringList codes{u"USD"_s, u"SYP"_s};
    return codes;
}

QString namedText(const S &strings, QStringView code, QStringView suffix)
{
    const QString upper = code.toString().toUpper();
    if (upper == u"USD" || upper == u"SYP" || upper == u"AED")
        return strings(QString(upper.toLower() + suffix));
    return code.toString();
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
    return namedText(strings, code, u"");
}

QString currencySection(const S &strings, QStringView code)
{
    return namedText(strings, code, u"Section");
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
