// Lab bills of a patient, the clinic's labs and the settlements paid to them. A bill names its
// lab by text; the clinic's lab of that name (trimmed, ignoring case) is used, or made. What a
// lab has been paid in a currency is spread over its bills in that currency, oldest first.
#include "api_groups.h"
#include "api_router.h"
#include "database.h"
#include "input_check.h"
#include "ledger.h"
#include "money.h"
#include "records.h"
#include "server_config.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;
using MessageLanguage::Message;
using MessageLanguage::text;

namespace {

// One lab bill as read from a request body, after its checks have passed.
struct BillInput
{
    QString labName;
    qint64 amount = 0;
    QString currency;
    QString date;
};

// `billId`: the bill being changed, whose old amount leaves the clinic's total; 0 for a new one.
BillInput readBill(const Database &db, qint64 clinicId, const QJsonObject &body, qint64 billId)
{
    InputCheck in(body);
    BillInput input;
    // A raw lab name; Ledger::labFor later turns it into a lab id.
    input.labName = in.requiredText(u"lab_name"_s, 120);
    // Becomes 0 when Money::field gives no amount, which skips the total check below.
    input.amount = Money::field(in, body, u"amount"_s, Money::Sign::Positive).value_or(0);
    input.currency = Money::currencyField(in,
                                          body,
                                          u"currency"_s,
                                          Money::clinicCurrencies(db, clinicId));
    input.date = in.requiredDate(u"date"_s);
    // The sum is checked only when both the amount and the currency were read; billId leaves the
    // bill's own stored amount out of the sum.
    if (input.amount > 0 && !input.currency.isEmpty())
        Money::checkTotal(in,
                          u"amount"_s,
                          input.currency,
                          Money::sumOf(db,
                                       u"amount"_s,
                                       u"lab_bills"_s,
                                       u"clinic_id = ? AND currency = ? AND id <> ?"_s,
                                       {clinicId, input.currency, billId}),
                          input.amount);
    // Throws before the caller opens a transaction or writes anything.
    in.finish();
    return input;
}

void requireBill(const Database &db, qint64 clinicId, qint64 billId)
{
    // Scoped to the clinic, so another clinic's bill answers 404.
    if (!db.scalar(u"SELECT 1 FROM lab_bills WHERE id = ? AND clinic_id = ?"_s, {billId, clinicId})
             .isValid())
        throw ApiError::notFound();
}

ApiReply listBills(Services &s, RequestContext &c)
{
    Scope::requirePatient(s.db, c.clinic(), c.id());
    return ApiReply::ok(Ledger::labBillsOfPatient(s.db, c.clinic(), c.id()));
}

ApiReply createBill(Services &s, RequestContext &c)
{
    Scope::requirePatient(s.db, c.clinic(), c.id());
    const BillInput input = readBill(s.db, c.clinic(), c.body, 0);
    const QString now = Records::nowUtc();
    Transaction transaction(s.db);
    // Looking up or making the lab inside the same transaction as the insert means a new lab and
    // its first bill are committed together.
    const qint64 labId = Ledger::labFor(s.db, c.clinic(), input.labName);
    const qint64 id = s.db.insert(
        u"INSERT INTO lab_bills (clinic_id, patient_id, lab_id, amount, currency, date, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {c.clinic(), c.id(), labId, input.amount, input.currency, input.date, now, now});
    transaction.commit();
    return ApiReply::created(Ledger::labBill(s.db, c.clinic(), id));
}

ApiReply updateBill(Services &s, RequestContext &c)
{
    requireBill(s.db, c.clinic(), c.id());
    const BillInput input = readBill(s.db, c.clinic(), c.body, c.id());
    Transaction transaction(s.db);
    // A changed name can move the bill to another lab, which may be made here.
    const qint64 labId = Ledger::labFor(s.db, c.clinic(), input.labName);
    s.db.exec(u"UPDATE lab_bills SET lab_id = ?, amount = ?, currency = ?, date = ?, "
              "updated_at = ? WHERE id = ?"_s,
              {labId, input.amount, input.currency, input.date, Records::nowUtc(), c.id()});
    transaction.commit();
    return ApiReply::ok(Ledger::labBill(s.db, c.clinic(), c.id()));
}

ApiReply deleteBill(Services &s, RequestContext &c)
{
    // The lookup is scoped to the clinic, so only the caller's own bills can be deleted.
    requireBill(s.db, c.clinic(), c.id());
    // Settlements stay with the lab: what was paid on this bill goes to its next bills.
    s.db.exec(u"DELETE FROM lab_bills WHERE id = ?"_s, {c.id()});
    return ApiReply::message(text(Message::LabBillDeleted));
}

ApiReply listLabs(Services &s, RequestContext &c)
{
    // name_key orders the labs and id breaks ties between equal keys, so the order is stable.
    QSqlQuery q = s.db.exec(u"SELECT id, name FROM labs WHERE clinic_id = ? ORDER BY name_key, id"_s,
                            {c.clinic()});
    QJsonArray labs;
    while (q.next())
        labs.append(
            QJsonObject{{u"id"_s, q.value(0).toLongLong()}, {u"name"_s, q.value(1).toString()}});
    return ApiReply::ok(labs);
}

ApiReply settleLab(Services &s, RequestContext &c)
{
    // The name doubles as the existence and clinic check and is used in the error message below.
    const QVariant labName = s.db.scalar(u"SELECT name FROM labs WHERE id = ? AND clinic_id = ?"_s,
                                         {c.id(), c.clinic()});
    if (!labName.isValid())
        throw ApiError::notFound();
    InputCheck in(c.body);
    const auto amount = Money::field(in, c.body, u"amount"_s, Money::Sign::Positive);
    const QString currency = Money::currencyField(in,
                                                  c.body,
                                                  u"currency"_s,
                                                  Money::clinicCurrencies(s.db, c.clinic()));
    const QString date = in.optionalDate(u"date"_s).value_or(Records::today());
    // Field errors throw here, before the transaction opens.
    in.finish();

    Transaction transaction(s.db);
    // What the lab is owed in this currency is read inside the transaction that then records the
    // payment.
    const Money::Sum owed = Ledger::owedToLab(s.db, c.id(), currency);
    // A settlement can clear exactly what is owed but never more.
    if (Money::Sum(*amount) > owed)
        in.fail(u"amount"_s,
                text(Message::SettlementAboveOwed,
                     {Money::text(std::max(owed, Money::Sum())), currency, labName.toString()}));
    // Throws before the insert when the amount is above what is owed.
    in.finish();
    const qint64 id = s.db.insert(
        u"INSERT INTO lab_payments (clinic_id, lab_id, amount, currency, date, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?)"_s,
        {c.clinic(), c.id(), *amount, currency, date, Records::nowUtc()});
    transaction.commit();
    return ApiReply::created(QJsonObject{
        {u"id"_s, id},
        {u"lab_id"_s, c.id()},
        {u"amount"_s, Money::toJson(*amount)},
        {u"currency"_s, currency},
        {u"date"_s, date},
        {u"remaining"_s, Money::toJson(owed - Money::Sum(*amount))},
    });
}

} // namespace

// In the lab-bill routes {id} is a patient or a bill id, and in /labs/{id}/payments it is a lab
// id; every handler reads it through c.id().
void addLabRoutes(ApiRouter &router, Services &s)
{
    const auto bind = [&s](GroupHandler handler) { return withServices(s, handler); };
    router.add(Method::Get, u"/patients/{id}/lab-bills"_s, Access::Clinic, bind(listBills));
    router.add(Method::Post, u"/patients/{id}/lab-bills"_s, Access::Clinic, bind(createBill));
    router.add(Method::Put, u"/lab-bills/{id}"_s, Access::Clinic, bind(updateBill));
    router.add(Method::Delete, u"/lab-bills/{id}"_s, Access::Clinic, bind(deleteBill));
    router.add(Method::Get, u"/labs"_s, Access::Clinic, bind(listLabs));
    router.add(Method::Post, u"/labs/{id}/payments"_s, Access::Clinic, bind(settleLab));
}
