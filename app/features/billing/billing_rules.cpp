#include "features/billing/billing_rules.h"

#include "core/l10n/app_strings.h"
#include "core/utils/money_config.h"
#include "core/utils/wire_format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace BillingRules {

namespace {

constexpr double unitsPerOne = 10000.0;

qint64 units(double value)
{
    return std::isfinite(value) ? qint64(std::llround(value * unitsPerOne)) : 0;
}

double fromUnits(qint64 value)
{
    return double(value) / unitsPerOne;
}

} // namespace

QString plain(double value)
{
    return WireFormat::amount(value);
}

QString money(const S &s, QStringView currency, double value)
{
    return plain(value) + u' ' + currencyLabel(s, currency);
}

QString moneyShown(const S &s, QStringView currency, double value)
{
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
    return QChar(0x2066) + plain(value) + QChar(0x2069) + u' ' + currencyLabel(s, currency);
}

QList<Invoice> displayOrder(QList<Invoice> invoices)
{
    std::stable_sort(invoices.begin(), invoices.end(), [](const Invoice &a, const Invoice &b) {
        const bool aOwed = a.remainingAmount > 0;
        const bool bOwed = b.remainingAmount > 0;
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
    const double base = invoice.totalAmount > 0 ? invoice.totalAmount : 1.0;
    const double fraction = std::isfinite(invoice.paidAmount)
                                ? std::clamp(invoice.paidAmount / base, 0.0, 1.0)
                                : 0.0;
    return {fraction, int(std::lround(fraction * 100))};
}

QList<CurrencyFigures> accountFigures(const QList<Invoice> &invoices,
                                      const QList<LabBill> &labBills,
                                      const QStringList &currencies)
{
    QList<CurrencyFigures> figures;
    for (const QString &currency : currencies) {
        qint64 paid = 0;
        qint64 lab = 0;
        qint64 debt = 0;
        bool any = false;
        for (const Invoice &invoice : invoices) {
            if (invoice.currency != currency)
                continue;
            any = true;
            paid += units(invoice.paidAmount);
            debt += units(invoice.remainingAmount);
        }
        for (const LabBill &bill : labBills) {
            if (bill.currency != currency)
                continue;
            any = true;
            lab += units(bill.amount);
        }
        if (any)
            figures.append(
                {currency, fromUnits(paid), fromUnits(lab), fromUnits(debt), fromUnits(paid - lab)});
    }
    return figures;
}

std::optional<double> readNumber(QStringView text)
{
    static const QRegularExpression decimal(u"^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)$"_s);
    const QString trimmed = text.trimmed().toString();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QString> invoiceTotalError(const S &s, const QString &text, double paid)
{
    const std::optional<double> total = readNumber(text);
    if (!total || *total < 0)
        return s(u"invalidAmount");
    if (*total + 0.0001 < paid)
        return s(u"invoiceBelowPaid");
    return std::nullopt;
}

QString prefill(double value)
{
    const QString twoDecimals = plain(value);
    const std::optional<double> readBack = readNumber(twoDecimals);
    if (readBack && *readBack == value)
        return twoDecimals;
    return WireFormat::shortest(value);
}

QString capAmount(const QString &oldText, const QString &newText, double maximum)
{
    QString t = newText;
    t.replace(u',', u'.');
    t.remove(u' ');
    if (t.isEmpty() || t == u".")
        return t;
    if (t.count(u'.') >= 2)
        return oldText;
    static const QRegularExpression typed(u"^[0-9]*[.]?[0-9]*$"_s);
    const std::optional<double> value = readNumber(t);
    if (!typed.match(t).hasMatch() || !value)
        return oldText;
    if (*value > maximum + 0.0000001)
        return prefill(maximum);
    return t;
}

std::optional<double> paymentAmount(const QString &text, double maximum)
{
    const double amount = std::clamp(readNumber(text).value_or(0.0), 0.0, maximum);
    if (amount <= 0)
        return std::nullopt;
    return amount;
}

} // namespace BillingRules
