#pragma once

#include "core/models/invoice.h"
#include "core/models/lab_bill.h"
#include "core/models/money.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class S;

// The money rules of the patient's invoices tab and account board, free of widgets: the order
// of the invoices, the paid/remaining bar, the per-currency figures, and the checks of the
// invoice and payment dialogs.
namespace BillingRules {

// Owed invoices first, then the larger remaining amount, then the larger id (newest first).
QList<Invoice> displayOrder(QList<Invoice> invoices);

// The paid/remaining bar of an invoice: the paid fraction of the total (of 1 when the total is
// not above 0), clamped to 0..1, and its percentage rounded half away from zero.
struct PayLine
{
    double fraction = 0;
    int percent = 0;
};
PayLine payLine(const Invoice &invoice);

inline constexpr QRgb green = 0xFF2E9E5B;
inline constexpr QRgb red = 0xFFC24545;
inline constexpr QRgb amber = 0xFFE0A526;

// The four figures of one currency on the account board, summed exactly: 1.10 + 2.20 against
// 3.30 paid is 0.
struct CurrencyFigures
{
    QString currency;
    Money paid;
    Money lab;
    Money debt;
    Money net; // paid - lab
    QRgb netColour() const { return net >= Money() ? green : red; }

    friend bool operator==(const CurrencyFigures &, const CurrencyFigures &) = default;
};
// The clinic's currencies, in order, in which the patient has an invoice or a lab bill.
QList<CurrencyFigures> accountFigures(const QList<Invoice> &invoices,
                                      const QList<LabBill> &labBills,
                                      const QStringList &currencies);

// The invoice total's error: "invalidAmount" for anything but an amount of at least 0,
// "invoiceBelowPaid" when it lies below what is already paid.
std::optional<QString> invoiceTotalError(const S &s, const QString &text, Money paid);

// What the payment amount field keeps of a typed text, before capAmount reads it: the digits
// (those in Arabic script as ASCII, the Arabic decimal separator as a point), points and commas.
QString amountCharacters(const QString &typed);

// The payment amount field's edit rule: commas become points and spaces go; a second point or
// a text that is no amount keeps the old text; an amount above the maximum becomes the maximum
// (as its field text: 150.50, or 12.125 in full).
QString capAmount(const QString &oldText, const QString &newText, Money maximum);

// What the payment dialog sends: the amount read (0 when it does not read) and held to
// 0..maximum; nothing when that is not above 0.
std::optional<Money> paymentAmount(const QString &text, Money maximum);

} // namespace BillingRules
