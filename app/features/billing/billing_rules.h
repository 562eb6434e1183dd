#pragma once

#include "core/models/invoice.h"
#include "core/models/lab_bill.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class S;

// The money rules of the patient's invoices tab and account board, free of widgets: amount
// texts, the order of the invoices, the paid/remaining bar, the per-currency figures, and the
// checks and prefills of the invoice and payment dialogs.
namespace BillingRules {

// An amount without thousands separators: no decimals when whole, else exactly two, a tie in
// the third decimal going away from zero (150, 150.50, -20, 0.13).
QString plain(double value);
// plain(value), a space and the currency's name: "150 USD".
QString money(const S &s, QStringView currency, double value);
// The same for the screen: the number kept as one left-to-right run, so that an Arabic line
// reads it first and keeps a minus sign before its digits.
QString moneyShown(const S &s, QStringView currency, double value);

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

// The four figures of one currency on the account board. The sums are made in whole
// ten-thousandths, so that 1.10 + 2.20 against 3.30 paid is exactly 0.
struct CurrencyFigures
{
    QString currency;
    double paid = 0;
    double lab = 0;
    double debt = 0;
    double net = 0; // paid - lab
    QRgb netColour() const { return net >= 0 ? green : red; }
};
// The clinic's currencies, in order, in which the patient has an invoice or a lab bill.
QList<CurrencyFigures> accountFigures(const QList<Invoice> &invoices,
                                      const QList<LabBill> &labBills,
                                      const QStringList &currencies);

// A decimal number as typed, ASCII digits with an optional point and sign; nothing when it is
// not a finite number ("inf", "1e999" and "nan" are refused).
std::optional<double> readNumber(QStringView text);

// The invoice total's error: "invalidAmount" for anything but a finite number of at least 0,
// "invoiceBelowPaid" when it lies more than 0.0001 below what is already paid.
std::optional<QString> invoiceTotalError(const S &s, const QString &text, double paid);

// The text a field is prefilled with: the two-decimal text when it reads back as the same
// value, else the shortest exact text (12.125 stays 12.125, so a capped payment can settle it).
QString prefill(double value);

// The payment amount field's edit rule: commas become points and spaces go; a second point or
// a text that is no number keeps the old text; an amount above the maximum becomes the maximum.
QString capAmount(const QString &oldText, const QString &newText, double maximum);

// What the payment dialog sends: the amount read (0 when it does not read) and held to
// 0..maximum; nothing when that is not above 0.
std::optional<double> paymentAmount(const QString &text, double maximum);

} // namespace BillingRules
