#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

// An amount of money in one currency, held as whole ten-thousandths of the currency's unit, as
// the server keeps it: sums and comparisons are exact (1.10 + 2.20 is 3.30, not
// 3.3000000000000003). On the wire an amount is a JSON number.
class Money final
{
public:
    static constexpr qint64 unitsPerOne = 10000;
    // The largest amount held, in whole units (the server refuses anything above 10^12).
    static constexpr qint64 largestWhole = 100'000'000'000'000; // 10^14

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    constexpr qint64 units() const { return m_units; }

    // A JSON number as written, rounded half away from zero to a ten-thousandth (12.5 gives
    // 125000, 0.1 gives 1000). Null or missing gives 0; any other value is read as decimal text
    // (" 12.5 " gives 12.5); an unreadable, non-finite or too large value gives 0.
    static Money fromJson(const QJsonValue &value);
    // The JSON number of the amount: 80.5, not 80.50000000000001.
    QJsonValue toJson() const;

    // An amount as typed into a field: digits with an optional point and sign ("12.5", " .5 ",
    // "-3"), digits in Arabic script and the Arabic decimal separator read as ASCII ("١٢٫٥" is
    // 12.5). Nothing for anything else ("12,5", "1e3", "inf"), for more than four decimals that
    // are not zeros (no amount is kept finer) and above largestWhole.
    static std::optional<Money> parse(QStringView text);

    enum class Style {
        // No thousands separators; no decimals when whole, else exactly two, rounded half away
        // from zero (150, -20, 150.50, 0.13 for 0.125); an amount that is not zero but less
        // than half a cent keeps every decimal (0.004, -0.001), so it never reads as 0.00.
        Plain,
        // Like Plain, but a negative whole amount keeps two decimals (-500.00).
        NegativeKeepsDecimals,
        // Every decimal the amount has and no more: -250.5, 12.125, 1500000.
        Unformatted,
    };
    QString text(Style style = Style::Plain) const;

    // What a field is prefilled with: the Plain text when it reads back as the same amount, else
    // every decimal (12.125 stays 12.125, so the whole amount can be sent again).
    QString fieldText() const;

    // For ratios and bars only; never for sums.
    double toDouble() const { return double(m_units) / double(unitsPerOne); }

    // Sums hold at the largest and smallest 64-bit amounts instead of wrapping.
    friend Money operator+(Money a, Money b);
    friend Money operator-(Money a, Money b);
    Money &operator+=(Money other) { return *this = *this + other; }
    Money &operator-=(Money other) { return *this = *this - other; }

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr std::strong_ordering operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(qint64 units)
        : m_units(units)
    {}

    qint64 m_units = 0;
};

Q_DECLARE_TYPEINFO(Money, Q_PRIMITIVE_TYPE);
