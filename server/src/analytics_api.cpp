// GET /analytics: the clinic's figures over a range of days. The home dashboard reads it with
// no query, the analytics screen with `from` and `to`, the accounts screen with `from`, `to`
// and an optional `currency`.
//
// Rules (the README's server section says the same):
// - The range is `from`..`to`, both days included ("yyyy-MM-dd"); a missing `from` is the first
//   day of the current month, a missing `to` its last day, so no query means this month. A
//   range that ends before it starts, or a malformed day, is refused (422).
// - Money is summed per currency of the clinic, never converted; `currency` (one of the
//   clinic's) narrows every figure and list to that currency. Each money figure is an object
//   {code: amount} holding every currency shown, 0 where nothing counted.
// - income = the payments dated in the range, on any invoice of the clinic.
// - expenses = the expenses dated in the range.
// - lab_costs = the lab bills dated in the range.
// - debts = what is still owed (total less all its payments, never below 0) on the invoices
//   made in the range, whenever their payments came.
// - net_profit = income - expenses - lab_costs.
// - income_items, expense_items and debt_items are the rows behind those figures, newest first
//   (by day, then by the order they were recorded); debt_items only the invoices still owed.
// - lab_groups: the range's lab bills, one group per lab and currency, the group of the newest
//   bill first; its total is its bills, its paid the part of them the lab's settlements cover
//   (settlements in a currency are spread over the lab's bills in it, oldest bill first);
//   `patients` splits the group the same way per patient, each with its remaining. The group's
//   own remaining is everything still owed to that lab in that currency, whatever the bills'
//   dates (never below 0): the accounts screen offers it to settle, and a settlement pays the
//   oldest bills first, so a remaining of the range's bills alone would stay unpaid after
//   settling it. A lab still owed in a currency without bills in the range follows, by name,
//   with total and paid 0 and no patients.
// - patients.new = the clinic's patients made in the range; patients.total = those made in the
//   range or with a treatment or a booking (not cancelled) in it; treatments.total = the
//   treatments dated in the range; appointments.total = the bookings in the range that are not
//   cancelled. Deleted patients and their records are not counted; their money is.
#include "api_groups.h"
#include "api_router.h"
#include "database.h"
#include "input_check.h"
#include "ledger.h"
#include "money.h"
#include "records.h"
#include "server_config.h"

#include <QDate>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;
using MessageLanguage::Message;
using MessageLanguage::text;

namespace {

struct Range
{
    qint64 clinicId = 0;
    QString from;
    QString to;
    QStringList currencies;

    // "?, ?" for the currencies, and the values a WHERE clause of
    // "clinic = ? AND <day> BETWEEN ? AND ? AND currency IN (...)" binds.
    QString currencyMarks() const
    {
        QStringList marks(currencies.size(), u"?"_s);
        return marks.join(u", "_s);
    }
    QVariantList values() const
    {
        QVariantList list{clinicId, from, to};
        for (const QString &code : currencies)
            list.append(code);
        return list;
    }
};

Range readRange(const Database &db, const RequestContext &c)
{
    InputCheck in = InputCheck::fromQuery(c.query);
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    Range range;
    range.clinicId = c.clinic();
    range.from = in.optionalDate(u"from"_s).value_or(first.toString(u"yyyy-MM-dd"_s));
    range.to = in.optionalDate(u"to"_s).value_or(
        first.addMonths(1).addDays(-1).toString(u"yyyy-MM-dd"_s));
    range.currencies = Money::clinicCurrencies(db, c.clinic());
    const auto currency = in.optionalText(u"currency"_s, 10);
    if (currency) {
        if (range.currencies.contains(*currency))
            range.currencies = {*currency};
        else
            in.fail(u"currency"_s,
                    text(Message::NotClinicCurrency,
                         {MessageLanguage::fieldName(u"currency"_s),
                          MessageLanguage::list(range.currencies)}));
    }
    if (!in.failed(u"from"_s) && !in.failed(u"to"_s) && range.from > range.to)
        in.fail(u"to"_s, text(Message::RangeReversed));
    in.finish();
    return range;
}

QJsonArray incomeItems(const Database &db, const Range &range, QHash<QString, Money::Sum> &sums)
{
    QSqlQuery q = db.exec(
        u"SELECT p.id, p.invoice_id, i.patient_id, pt.name, p.date, p.notes, p.amount, p.currency "
        "FROM payments p JOIN invoices i ON i.id = p.invoice_id "
        "JOIN patients pt ON pt.id = i.patient_id "
        "WHERE i.clinic_id = ? AND p.date BETWEEN ? AND ? AND p.currency IN (%1) "
        "ORDER BY p.date DESC, p.id DESC"_s.arg(range.currencyMarks()),
        range.values());
    QJsonArray items;
    while (q.next()) {
        const qint64 amount = q.value(6).toLongLong();
        sums[q.value(7).toString()] += amount;
        items.append(QJsonObject{
            {u"id"_s, q.value(0).toLongLong()},
            {u"invoice_id"_s, q.value(1).toLongLong()},
            {u"patient_id"_s, q.value(2).toLongLong()},
            {u"patient_name"_s, q.value(3).toString()},
            {u"date"_s, q.value(4).toString()},
            {u"notes"_s, Records::textOrNull(q.value(5))},
            {u"amount"_s, Money::toJson(amount)},
            {u"currency"_s, q.value(7).toString()},
        });
    }
    return items;
}

QJsonArray expenseItems(const Database &db, const Range &range, QHash<QString, Money::Sum> &sums)
{
    QSqlQuery q = db.exec(u"SELECT id, name, type, date, amount, currency FROM expenses "
                          "WHERE clinic_id = ? AND date BETWEEN ? AND ? AND currency IN (%1) "
                          "ORDER BY date DESC, id DESC"_s.arg(range.currencyMarks()),
                          range.values());
    QJsonArray items;
    while (q.next()) {
        const qint64 amount = q.value(4).toLongLong();
        sums[q.value(5).toString()] += amount;
        items.append(QJsonObject{
            {u"id"_s, q.value(0).toLongLong()},
            {u"name"_s, q.value(1).toString()},
            {u"type"_s, Records::textOrNull(q.value(2))},
            {u"date"_s, q.value(3).toString()},
            {u"amount"_s, Money::toJson(amount)},
            {u"currency"_s, q.value(5).toString()},
        });
    }
    return items;
}

QJsonArray debtItems(const Database &db, const Range &range, QHash<QString, Money::Sum> &sums)
{
    QSqlQuery q
        = db.exec(u"SELECT i.id, i.patient_id, pt.name, i.date, i.total_amount, i.currency, "
                  "COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.invoice_id = i.id), 0) "
                  "FROM invoices i JOIN patients pt ON pt.id = i.patient_id "
                  "WHERE i.clinic_id = ? AND i.date BETWEEN ? AND ? AND i.currency IN (%1) "
                  "ORDER BY i.date DESC, i.id DESC"_s.arg(range.currencyMarks()),
                  range.values());
    QJsonArray items;
    while (q.next()) {
        const qint64 owed = Ledger::remaining(q.value(4).toLongLong(), q.value(6).toLongLong());
        if (owed <= 0)
            continue;
        sums[q.value(5).toString()] += owed;
        items.append(QJsonObject{
            {u"invoice_id"_s, q.value(0).toLongLong()},
            {u"patient_id"_s, q.value(1).toLongLong()},
            {u"patient_name"_s, q.value(2).toString()},
            {u"date"_s, q.value(3).toString()},
            {u"total_amount"_s, Money::toJson(q.value(4).toLongLong())},
            {u"remaining_amount"_s, Money::toJson(owed)},
            {u"currency"_s, q.value(5).toString()},
        });
    }
    return items;
}

// Sums of one lab group, or of one patient inside it.
struct Share
{
    QString name;
    Money::Sum total;
    Money::Sum paid;
};

QJsonObject shareJson(const Share &share, const QString &nameKey)
{
    return {
        {nameKey, share.name},
        {u"total"_s, Money::toJson(share.total)},
        {u"paid"_s, Money::toJson(share.paid)},
        {u"remaining"_s, Money::toJson(share.total - share.paid)},
    };
}

struct LabGroup
{
    qint64 labId = 0;
    QString currency;
    Share sums;
    QList<qint64> patientOrder;
    QHash<qint64, Share> patients;
};

QJsonArray labGroups(const Database &db, const Range &range, QHash<QString, Money::Sum> &sums)
{
    const QHash<qint64, qint64> paid = Ledger::paidOfLabBills(db, range.clinicId);
    QSqlQuery q = db.exec(u"SELECT b.id, b.lab_id, l.name, b.patient_id, pt.name, b.amount, "
                          "b.currency FROM lab_bills b JOIN labs l ON l.id = b.lab_id "
                          "JOIN patients pt ON pt.id = b.patient_id "
                          "WHERE b.clinic_id = ? AND b.date BETWEEN ? AND ? AND b.currency IN (%1) "
                          "ORDER BY b.date DESC, b.id DESC"_s.arg(range.currencyMarks()),
                          range.values());
    QList<LabGroup> groups;
    while (q.next()) {
        const qint64 labId = q.value(1).toLongLong();
        const QString currency = q.value(6).toString();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const LabGroup &g) {
            return g.labId == labId && g.currency == currency;
        });
        if (group == groups.end())
            group = groups.insert(groups.end(), LabGroup{labId, currency, {q.value(2).toString()}});
        const qint64 amount = q.value(5).toLongLong();
        const qint64 part = paid.value(q.value(0).toLongLong());
        const qint64 patientId = q.value(3).toLongLong();
        if (!group->patients.contains(patientId)) {
            group->patientOrder.append(patientId);
            group->patients.insert(patientId, Share{q.value(4).toString()});
        }
        for (Share *share : {&group->sums, &group->patients[patientId]}) {
            share->total += amount;
            share->paid += part;
        }
        sums[currency] += amount;
    }
    QHash<std::pair<qint64, QString>, Money::Sum> owed;
    QList<LabGroup> owedElsewhere;
    QVariantList owedValues{range.clinicId, range.clinicId};
    for (const QString &code : range.currencies)
        owedValues.append(code);
    // Summed in two parts, as Money::sumOf() does, so that no balance overflows SQLite's SUM.
    QSqlQuery balances
        = db.exec(u"SELECT l.id, l.name, x.currency, SUM(x.amount / 1000000000000), "
                  "SUM(x.amount % 1000000000000) FROM (SELECT lab_id, currency, amount "
                  "FROM lab_bills WHERE clinic_id = ? UNION ALL SELECT lab_id, currency, -amount "
                  "FROM lab_payments WHERE clinic_id = ?) x JOIN labs l ON l.id = x.lab_id "
                  "WHERE x.currency IN (%1) GROUP BY l.id, x.currency "
                  "ORDER BY l.name_key, l.id, x.currency"_s.arg(range.currencyMarks()),
                  owedValues);
    while (balances.next()) {
        const qint64 labId = balances.value(0).toLongLong();
        const QString currency = balances.value(2).toString();
        const Money::Sum balance(Money::Sum::Wide(balances.value(3).toLongLong()) * 1'000'000'000'000
                                 + Money::Sum::Wide(balances.value(4).toLongLong()));
        owed.insert({labId, currency}, balance);
        const bool billedInRange = std::any_of(groups.begin(), groups.end(), [&](const LabGroup &g) {
            return g.labId == labId && g.currency == currency;
        });
        if (!billedInRange && balance > Money::Sum())
            owedElsewhere.append(LabGroup{labId, currency, {balances.value(1).toString()}});
    }
    groups.append(owedElsewhere);

    QJsonArray list;
    for (const LabGroup &group : groups) {
        QJsonArray patients;
        for (const qint64 patientId : group.patientOrder) {
            QJsonObject row = shareJson(group.patients.value(patientId), u"patient_name"_s);
            row.insert(u"patient_id"_s, patientId);
            patients.append(row);
        }
        QJsonObject row = shareJson(group.sums, u"lab_name"_s);
        row.insert(u"remaining"_s,
                   Money::toJson(std::max(Money::Sum(), owed.value({group.labId, group.currency}))));
        row.insert(u"lab_id"_s, group.labId);
        row.insert(u"currency"_s, group.currency);
        row.insert(u"patients"_s, patients);
        list.append(row);
    }
    return list;
}

int countOf(const Database &db, const QString &sql, const Range &range)
{
    return db.scalar(sql, {range.clinicId, range.from, range.to}).toInt();
}

void addCounts(const Database &db, const Range &range, QJsonObject &reply)
{
    const QString made = u"date(p.created_at, 'localtime') BETWEEN ? AND ?"_s;
    const int newPatients = countOf(db,
                                    u"SELECT COUNT(*) FROM patients p WHERE p.clinic_id = ? "
                                    "AND p.deleted_at IS NULL AND "_s
                                        + made,
                                    range);
    const int seen = db.scalar(u"SELECT COUNT(*) FROM patients p WHERE p.clinic_id = ? "
                               "AND p.deleted_at IS NULL AND ("_s
                                   + made
                                   + u" OR EXISTS (SELECT 1 FROM treatments t WHERE "
                                     "t.patient_id = p.id AND t.date BETWEEN ? AND ?) "
                                     "OR EXISTS (SELECT 1 FROM appointments a WHERE "
                                     "a.patient_id = p.id AND a.status <> 'cancelled' "
                                     "AND a.date BETWEEN ? AND ?))"_s,
                               {range.clinicId,
                                range.from,
                                range.to,
                                range.from,
                                range.to,
                                range.from,
                                range.to})
                         .toInt();
    const int treatments = countOf(db,
                                   u"SELECT COUNT(*) FROM treatments t JOIN patients p ON "
                                   "p.id = t.patient_id WHERE p.clinic_id = ? AND "
                                   "p.deleted_at IS NULL AND t.date BETWEEN ? AND ?"_s,
                                   range);
    const int bookings = countOf(db,
                                 u"SELECT COUNT(*) FROM appointments a WHERE a.clinic_id = ? "
                                 "AND a.status <> 'cancelled' AND a.date BETWEEN ? AND ?"_s,
                                 range);
    reply.insert(u"patients"_s, QJsonObject{{u"total"_s, seen}, {u"new"_s, newPatients}});
    reply.insert(u"treatments"_s, QJsonObject{{u"total"_s, treatments}});
    reply.insert(u"appointments"_s, QJsonObject{{u"total"_s, bookings}});
}

ApiReply analytics(Services &s, RequestContext &c)
{
    const Range range = readRange(s.db, c);
    // Summed wide: the figures hold even where stored records add up past 64 bits.
    QHash<QString, Money::Sum> income, expenses, labCosts, debts;
    QJsonObject reply{
        {u"from"_s, range.from},
        {u"to"_s, range.to},
        {u"currencies"_s, QJsonArray::fromStringList(range.currencies)},
        {u"income_items"_s, incomeItems(s.db, range, income)},
        {u"expense_items"_s, expenseItems(s.db, range, expenses)},
        {u"lab_groups"_s, labGroups(s.db, range, labCosts)},
        {u"debt_items"_s, debtItems(s.db, range, debts)},
    };
    QHash<QString, Money::Sum> net;
    for (const QString &code : range.currencies)
        net.insert(code, income.value(code) - expenses.value(code) - labCosts.value(code));
    reply.insert(u"income"_s, Money::perCurrency(range.currencies, income));
    reply.insert(u"expenses"_s, Money::perCurrency(range.currencies, expenses));
    reply.insert(u"lab_costs"_s, Money::perCurrency(range.currencies, labCosts));
    reply.insert(u"debts"_s, Money::perCurrency(range.currencies, debts));
    reply.insert(u"net_profit"_s, Money::perCurrency(range.currencies, net));
    addCounts(s.db, range, reply);
    return ApiReply::ok(reply);
}

} // namespace

void addAnalyticsRoutes(ApiRouter &router, Services &s)
{
    router.add(Method::Get, u"/analytics"_s, Access::Clinic, withServices(s, analytics));
}
