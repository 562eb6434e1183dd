/*
 * Reads invoices, their payments, lab bills and lab settlements from the database and turns them
 * into the JSON objects and balances the client sees. The invoice readers share one column list
 * whose subquery sums each invoice's payments, so invoiceFrom derives paid, remaining and is_debt
 * from the row itself, then runs one more query per invoice for its payment list. Lab bills have
 * no payment link of their own. paidOfLabBills pools each lab's settlements per currency and hands
 * them out over the clinic's bills, oldest first, and the two lab-bill readers look each bill's
 * paid part up in that map.
 */
#include "ledger.h"

#include "database.h"
#include "money.h"
#include "records.h"

#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Ledger {

namespace {

// Shared by invoice() and invoicesOfPatient(). SUM over no payments is NULL, so COALESCE turns it
// into 0 and paid is never NULL. invoiceFrom reads these columns by name, including the alias
// paid, so renaming one here means renaming it there.
const QString invoiceColumns
    = u"i.id, i.patient_id, i.total_amount, i.currency, i.notes, i.date, i.created_at, "
      "COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.invoice_id = i.id), 0) AS paid"_s;

// Payments are ordered by date, and ties on the same date fall back to id, so the list comes back
// in the same order on every call.
QJsonArray paymentsOf(const Database &db, qint64 invoiceId)
{
    QSqlQuery q = db.exec(u"SELECT id, amount, date, notes FROM payments WHERE invoice_id = ? "
                          "ORDER BY date, id"_s,
                          {invoiceId});
    QJsonArray payments;
    while (q.next()) {
        payments.append(QJsonObject{
            {u"id"_s, q.value(0).toLongLong()},
            {u"amount"_s, Money::toJson(q.value(1).toLongLong())},
            {u"date"_s, q.value(2).toString()},
            {u"notes"_s, Records::textOrNull(q.value(3))},
        });
    }
    return payments;
}

// Expects a row selected with invoiceColumns. Example: total 5000 with paid 3000 gives
// remaining_amount 2000 and is_debt true. Paid 6000 is clamped by remaining() to 0, and is_debt
// becomes false. Each call issues its own payments query.
QJsonObject invoiceFrom(const Database &db, const QSqlQuery &row)
{
    const qint64 id = row.value(u"id"_s).toLongLong();
    const qint64 total = row.value(u"total_amount"_s).toLongLong();
    const qint64 paid = row.value(u"paid"_s).toLongLong();
    const qint64 owed = remaining(total, paid);
    return {
        {u"id"_s, id},
        {u"patient_id"_s, row.value(u"patient_id"_s).toLongLong()},
        {u"total_amount"_s, Money::toJson(total)},
        {u"currency"_s, row.value(u"currency"_s).toString()},
        {u"paid_amount"_s, Money::toJson(paid)},
        {u"remaining_amount"_s, Money::toJson(owed)},
        {u"is_debt"_s, owed > 0},
        {u"payments"_s, paymentsOf(db, id)},
        {u"notes"_s, Records::textOrNull(row.value(u"notes"_s))},
        {u"date"_s, row.value(u"date"_s).toString()},
        {u"created_at"_s, row.value(u"created_at"_s).toString()},
    };
}

// paid is passed in because lab_bills has no payment column; callers take it from paidOfLabBills.
// remaining here is amount less paid with no clamp, unlike the invoice figures.
QJsonObject labBillFrom(const QSqlQuery &row, qint64 paid)
{
    const qint64 amount = row.value(u"amount"_s).toLongLong();
    return {
        {u"id"_s, row.value(u"id"_s).toLongLong()},
        {u"lab_id"_s, row.value(u"lab_id"_s).toLongLong()},
        {u"lab_name"_s, row.value(u"lab_name"_s).toString()},
        {u"patient_id"_s, row.value(u"patient_id"_s).toLongLong()},
        {u"patient_name"_s, row.value(u"patient_name"_s).toString()},
        {u"amount"_s, Money::toJson(amount)},
        {u"currency"_s, row.value(u"currency"_s).toString()},
        {u"date"_s, row.value(u"date"_s).toString()},
        {u"paid"_s, Money::toJson(paid)},
        {u"remaining"_s, Money::toJson(amount - paid)},
    };
}

// Holds the FROM clause and both joins as well as the columns, so callers append only a WHERE and
// an ORDER BY. Because the joins are inner, a bill whose lab or patient row is absent is left out.
const QString labBillColumns
    = u"b.id, b.lab_id, l.name AS lab_name, b.patient_id, p.name AS patient_name, b.amount, "
      "b.currency, b.date FROM lab_bills b JOIN labs l ON l.id = b.lab_id "
      "JOIN patients p ON p.id = b.patient_id"_s;

} // namespace

// Total 1000 with paid 1200 gives 0 rather than -200. The same clamp decides is_debt and which
// invoices unpaidOfPatient counts.
qint64 remaining(qint64 total, qint64 paid)
{
    return std::max<qint64>(0, total - paid);
}

// Answers an empty QJsonObject when no invoice has this id.
QJsonObject invoice(const Database &db, qint64 invoiceId)
{
    QSqlQuery q = db.exec(u"SELECT "_s + invoiceColumns + u" FROM invoices i WHERE i.id = ?"_s,
                          {invoiceId});
    return q.next() ? invoiceFrom(db, q) : QJsonObject();
}

// Invoices on the same date are ordered by descending id.
QJsonArray invoicesOfPatient(const Database &db, qint64 patientId)
{
    QSqlQuery q = db.exec(u"SELECT "_s + invoiceColumns
                              + u" FROM invoices i WHERE i.patient_id = ? "
                                "ORDER BY i.date DESC, i.id DESC"_s,
                          {patientId});
    QJsonArray list;
    while (q.next())
        list.append(invoiceFrom(db, q));
    return list;
}

// Sums only the payments table and does not load the invoice; answers 0 when the invoice has no
// payments.
qint64 paidOn(const Database &db, qint64 invoiceId)
{
    return db
        .scalar(u"SELECT COALESCE(SUM(amount), 0) FROM payments WHERE invoice_id = ?"_s, {invoiceId})
        .toLongLong();
}

QList<std::pair<QString, Money::Sum>> unpaidOfPatient(const Database &db, qint64 patientId)
{
    QSqlQuery q
        = db.exec(u"SELECT i.currency, i.total_amount, "
                  "COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.invoice_id = i.id), 0) "
                  "FROM invoices i WHERE i.patient_id = ? ORDER BY i.currency"_s,
                  {patientId});
    QList<std::pair<QString, Money::Sum>> totals;
    // Invoices with nothing owed are skipped before the currency check. A currency whose invoices
    // are all settled therefore never gets an entry.
    while (q.next()) {
        const qint64 owed = remaining(q.value(1).toLongLong(), q.value(2).toLongLong());
        if (owed <= 0)
            continue;
        const QString currency = q.value(0).toString();
        // The query orders rows by currency, so each currency's invoices arrive together. A new
        // pair starts only when the currency changes; otherwise the amount is added to the last
        // pair. Example: EUR owed 0, USD owed 300, USD owed 200 gives just (USD, 500).
        if (totals.isEmpty() || totals.last().first != currency)
            totals.append({currency, {}});
        totals.last().second += owed;
    }
    return totals;
}

qint64 labFor(const Database &db, qint64 clinicId, const QString &name)
{
    const QString trimmed = name.trimmed();
    const QString key = trimmed.toLower(); // Unicode-aware, unlike SQLite's lower()
    // Both the lookup and the insert use the lower-cased trimmed name as name_key, while name
    // keeps the trimmed spelling. An existing lab answers its id; otherwise the answer is whatever
    // db.insert returns for the new row.
    const QVariant existing
        = db.scalar(u"SELECT id FROM labs WHERE clinic_id = ? AND name_key = ?"_s, {clinicId, key});
    if (existing.isValid())
        return existing.toLongLong();
    return db
        .insert(u"INSERT INTO labs (clinic_id, name, name_key, created_at) VALUES (?, ?, ?, ?)"_s,
                {clinicId, trimmed, key, Records::nowUtc()});
}

QHash<qint64, qint64> paidOfLabBills(const Database &db, qint64 clinicId)
{
    // Pass one sums the clinic's settlements per (lab, currency) into this pool.
    QHash<std::pair<qint64, QString>, qint64> pool;
    QSqlQuery settled = db.exec(u"SELECT lab_id, currency, SUM(amount) FROM lab_payments "
                                "WHERE clinic_id = ? GROUP BY lab_id, currency"_s,
                                {clinicId});
    while (settled.next())
        pool.insert({settled.value(0).toLongLong(), settled.value(1).toString()},
                    settled.value(2).toLongLong());

    QHash<qint64, qint64> paid;
    // Pass two walks the clinic's bills oldest first. Each bill takes from its pool the lesser of
    // what is left and its own amount. Example: 700 paid to a lab in one currency, with bills of
    // 500 and then 400, gives the first bill 500 and the second 200.
    QSqlQuery bills = db.exec(u"SELECT id, lab_id, currency, amount FROM lab_bills "
                              "WHERE clinic_id = ? ORDER BY date, id"_s,
                              {clinicId});
    while (bills.next()) {
        // operator[] inserts 0 for a lab and currency with no settlements, so those bills get a
        // paid part of 0. The reference lets the subtraction below shrink the pool before the next
        // bill.
        qint64 &left = pool[{bills.value(1).toLongLong(), bills.value(2).toString()}];
        const qint64 part = std::min(left, bills.value(3).toLongLong());
        paid.insert(bills.value(0).toLongLong(), part);
        left -= part;
    }
    return paid;
}

Money::Sum owedToLab(const Database &db, qint64 labId, const QString &currency)
{
    // Both sums use the same WHERE text and bound values, so they cover exactly the same lab and
    // currency.
    const QString where = u"lab_id = ? AND currency = ?"_s;
    return Money::sumOf(db, u"amount"_s, u"lab_bills"_s, where, {labId, currency})
           - Money::sumOf(db, u"amount"_s, u"lab_payments"_s, where, {labId, currency});
}

QJsonArray labBillsOfPatient(const Database &db, qint64 clinicId, qint64 patientId)
{
    // Settlements are spread across all of the clinic's bills, not only this patient's, so the
    // whole clinic has to be allocated first. A bill missing from the map reads as 0 through
    // value().
    const QHash<qint64, qint64> paid = paidOfLabBills(db, clinicId);
    QSqlQuery q = db.exec(u"SELECT "_s + labBillColumns
                              + u" WHERE b.patient_id = ? ORDER BY b.date DESC, b.id DESC"_s,
                          {patientId});
    QJsonArray list;
    while (q.next())
        list.append(labBillFrom(q, paid.value(q.value(u"id"_s).toLongLong())));
    return list;
}

QJsonObject labBill(const Database &db, qint64 clinicId, qint64 billId)
{
    QSqlQuery q = db.exec(u"SELECT "_s + labBillColumns + u" WHERE b.id = ?"_s, {billId});
    if (!q.next())
        return {};
    // Runs the same whole-clinic allocation as labBillsOfPatient, so a single bill shows the same
    // paid part it has in the patient's list. An unknown bill id answers an empty object.
    return labBillFrom(q, paidOfLabBills(db, clinicId).value(billId));
}

} // namespace Ledger
