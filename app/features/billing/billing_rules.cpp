/*
 * Holds the billing views' rules as pure functions over Invoice, LabBill and Money, with no
 * widgets. Each call takes its inputs by value or reference and returns a result, and no state is
 * shared between calls. Money comparisons and sums are exact in the type's units. The only
 * floating-point value is the bar fraction, plus the percentage fallback for very large totals.
 */
#include "features/billing/billing_rules.h"

#include "core/l10n/app_strings.h"
#include "core/l10n/ascii_digits.h"
#include "core/utils/money_config.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace BillingRules {

QList<Invoice> displayOrder(QList<Invoice> invoices)
{
    // The comparator splits invoices into owed and not owed, then orders by remaining amount and
    // then by id, both descending. For example, remaining 50 with id 3, remaining 50 with id 7,
    // and 0 with id 9 come out as ids 7, 3, 9. Negative remainders count as not owed.
    std::stable_sort(invoices.begin(), invoices.end(), [](const Invoice &a, const Invoice &b) {
        const bool aOwed = a.remainingAmount > Money();
        const bool bOwed = b.remainingAmount > Money();
        if (aOwed != bOwed)
            return aOwed;
        if (a.remainingAmount != b.remainingAmount)
            return a.remainingAmount > b.remainingAmount;
        return a.id > b.id;
    });
    return invoices;
}

PayLine payLine(const Invoice &invoice)
{
    // A total of 0 or less is measured against one whole unit, so the division never has a zero
    // base.
    const qint64 base = invoice.totalAmount > Money() ? invoice.totalAmount.units()
                                                      : Money::unitsPerOne;
    const qint64 paid = std::clamp<qint64>(invoice.paidAmount.units(), 0, base);
    const double fraction = double(paid) / double(base);
    // The percentage of the exact amounts, a half going up: 28.5 paid of 100 is 29 %, which the
    // binary fraction 0.28499999999999998 would round down.
    constexpr qint64 safeLimit = std::numeric_limits<qint64>::max() / 200;
    // (paid·200 + base) / (2·base) is paid·100/base rounded half up in integers. For 1 of 3 units:
    // 203/6 = 33; for 2 of 3: 403/6 = 67. Past safeLimit, paid·200 could overflow, so the double
    // rounding is used instead.
    const int percent = base <= safeLimit ? int((paid * 200 + base) / (2 * base))
                                          : int(std::lround(fraction * 100));
    return {fraction, percent};
}

QList<CurrencyFigures> accountFigures(const QList<Invoice> &invoices,
                                      const QList<LabBill> &labBills,
                                      const QStringList &currencies)
{
    QList<CurrencyFigures> figures;
    // Currencies come out in the given order. A currency missing from both lists is skipped, and
    // amounts in currencies outside the list are ignored.
    for (const QString &currency : currencies) {
        Money paid;
        Money lab;
        Money debt;
        bool any = false;
        for (const Invoice &invoice : invoices) {
            if (invoice.currency != currency)
                continue;
            any = true;
            paid += invoice.paidAmount;
            debt += invoice.remainingAmount;
        }
        for (const LabBill &bill : labBills) {
            if (bill.currency != currency)
                continue;
            any = true;
            lab += bill.amount;
        }
        if (any)
            figures.append({currency, paid, lab, debt, paid - lab});
    }
    return figures;
}

std::optional<QString> invoiceTotalError(const S &s, const QString &text, Money paid)
{
    // An unreadable or negative text is invalidAmount. A total equal to the amount paid passes.
    const std::optional<Money> total = Money::parse(text);
    if (!total || *total < Money())
        return s(u"invalidAmount");
    if (*total < paid)
        return s(u"invoiceBelowPaid");
    return std::nullopt;
}

QString amountCharacters(const QString &typed)
{
    QString kept;
    // asciiDigits is applied first, and everything but digits, points and commas is then dropped.
    // For example, "12a,5 " keeps "12,5".
    for (const QChar c : asciiDigits(typed)) {
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u',')
            kept.append(c);
    }
    return kept;
}

QString capAmount(const QString &oldText, const QString &newText, Money maximum)
{
    QString t = newText;
    // Normalising first lets "1,5" be checked and capped as "1.5".
    t.replace(u',', u'.');
    t.remove(u' ');
    // An empty text or a lone point passes through, so the field can be cleared or a decimal
    // started.
    if (t.isEmpty() || t == u".")
        return t;
    if (t.count(u'.') >= 2)
        return oldText;
    static const QRegularExpression typed(u"^[0-9]*[.]?[0-9]*$"_s);
    const std::optional<Money> value = Money::parse(t);
    // The pattern rejects signs, letters and exponents even where Money::parse would read them.
    // Both checks must pass.
    if (!typed.match(t).hasMatch() || !value)
        return oldText;
    // An amount over the maximum is replaced by the maximum rather than refused. With a maximum of
    // 100, typing 250 shows 100's field text.
    if (*value > maximum)
        return maximum.fieldText();
    return t;
}

std::optional<Money> paymentAmount(const QString &text, Money maximum)
{
    // std::clamp needs a maximum of at least 0. "250" with a maximum of 100 gives 100, while "-5"
    // or "abc" gives 0 and so nothing.
    const Money amount = std::clamp(Money::parse(text).value_or(Money()), Money(), maximum);
    if (amount <= Money())
        return std::nullopt;
    return amount;
}

} // namespace BillingRules
