#pragma once

#include "money.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

class Database;

// The money records as the client reads them, and the balances computed from them. Every
// figure is in units (see money.h) until it is written into JSON.
namespace Ledger {

// What is still owed on an invoice: its total less its payments, never below 0.
qint64 remaining(qint64 total, qint64 paid);

// An invoice with its computed paid_amount, remaining_amount and is_debt, and its payments in
// the order they were taken.
QJsonObject invoice(const Database &db, qint64 invoiceId);
// The patient's invoices, newest first.
QJsonArray invoicesOfPatient(const Database &db, qint64 patientId);
qint64 paidOn(const Database &db, qint64 invoiceId);
// What the patient still owes, per currency, only where it is above 0 (currencies by code).
QList<std::pair<QString, Money::Sum>> unpaidOfPatient(const Database &db, qint64 patientId);

// The clinic's lab of this name, compared trimmed and ignoring case; made when there is none.
qint64 labFor(const Database &db, qint64 clinicId, const QString &name);
// Settlements paid to a lab in a currency are spread over its bills in that currency, oldest
// bill first; the answer is the part of each bill of the clinic that is paid (by bill id).
QHash<qint64, qint64> paidOfLabBills(const Database &db, qint64 clinicId);
// Bills less settlements for one lab and currency; below 0 when the lab was paid ahead.
Money::Sum owedToLab(const Database &db, qint64 labId, const QString &currency);
// The patient's lab bills, newest first, each with its paid part and what remains.
QJsonArray labBillsOfPatient(const Database &db, qint64 clinicId, qint64 patientId);
QJsonObject labBill(const Database &db, qint64 clinicId, qint64 billId);

} // namespace Ledger
