#pragma once

#include "core/models/money.h"

#include <QString>
#include <QStringList>
#include <QStringView>

class S;

// The currencies of the current clinic. Amounts are kept and summed per currency, never
// converted.
class MoneyConfig final
{
public:
    // Without a current clinic: USD and SYP, USD first, not single.
    MoneyConfig();

    static MoneyConfig fromClinicCurrencies(const QStringList &codes,
                                            const QString &defaultCode,
                                            bool singleCurrency);

    // Upper-case codes, never empty.
    const QStringList &currencies() const { return m_currencies; }
    // Always one of currencies().
    const QString &defaultCurrency() const { return m_defaultCurrency; }
    // When true the clinic accounts screen offers no currency filter.
    bool singleCurrency() const { return m_singleCurrency; }

    friend bool operator==(const MoneyConfig &, const MoneyConfig &) = default;

private:
    QStringList m_currencies;
    QString m_defaultCurrency;
    bool m_singleCurrency = false;
};

// The currency's name ("usd", "syp", "aed" in the table); any other code is returned unchanged.
QString currencyLabel(const S &strings, QStringView code);
// The title of a per-currency group ("usdSection", ...); any other code is returned unchanged.
QString currencySection(const S &strings, QStringView code);

// An amount, a space and the currency's name: "150 USD", "1200.50 USD".
QString moneyText(const S &strings,
                  Money amount,
                  QStringView currency,
                  Money::Style style = Money::Style::Plain);
// The same for the screen: the number kept as one left-to-right run, so that an Arabic line
// reads it first and keeps a minus sign before its digits.
QString moneyShownText(const S &strings,
                       Money amount,
                       QStringView currency,
                       Money::Style style = Money::Style::Plain);
