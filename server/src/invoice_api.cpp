// Invoices of a patient and the payments taken on them. The server alone works out what is
// paid and what remains; each write reads the balance it checks and changes it in one
// transaction, so two payments arriving together can never take an invoice above its total.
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

// Scopes the lookup to the clinic, so another clinic's invoice answers 404 just as a missing one
// does.
void requireInvoice(const Database &db, qint64 clinicId, qint64 invoiceId)
{
    if (!db.scalar(u"SELECT 1 FROM invoices WHERE id = ? AND clinic_id = ?"_s, {invoiceId, clinicId})
             .isValid())
        throw ApiError::notFound();
}

// Fails the total when the clinic's invoices in `currency`, `invoiceId`'s own (0: none) left
// out, would add up past what the figures hold.
void checkInvoiceTotal(const Database &db,
                       InputCheck &in,
                       qint64 clinicId,
                       qint64 invoiceId,
                       const QString &currency,
                       const std::optional<qint64> &total)
{
    if (!total || currency.isEmpty())
        return;
    // Money::sumOf adds up the clinic's other invoices in this currency, and Money::checkTotal
    // judges the new total against that sum.
    Money::checkTotal(in,
                      u"total_amount"_s,
                      currency,
                      Money::sumOf(db,
                                   u"total_amount"_s,
                                   u"invoices"_s,
                                   u"clinic_id = ? AND currency = ? AND id <> ?"_s,
                                   {clinicId, currency, invoiceId}),
                      *total);
}

QVariant optionalNotes(InputCheck &in)
{
    const auto notes = in.optionalText(u"notes"_s, 2000);
    // Missing, blank or rejected notes give a QString-typed variant with no text instead of the
    // notes text.
    return notes ? QVariant(*notes) : QVariant(QMetaType(QMetaType::QString));
}

ApiReply listInvoices(Services &s, RequestContext &c)
{
    // Checks that the patient belongs to the caller's clinic before the ledger is read.
    Scope::requirePatient(s.db, c.clinic(), c.id());
    return ApiReply::ok(Ledger::invoicesOfPatient(s.db, c.id()));
}

ApiReply createInvoice(Services &s, RequestContext &c)
{
    Scope::requirePatient(s.db, c.clinic(), c.id());
    InputCheck in(c.body);
    const auto total = Money::field(in, c.body, u"total_amount"_s, Money::Sign::NotNegative);
    const QString currency = Money::currencyField(in,
                                                  c.body,
                                                  u"currency"_s,
                                                  Money::clinicCurrencies(s.db, c.clinic()));
    const QVariant notes = optionalNotes(in);
    // Runs before finish so that a total error is reported together with every other field error;
    // 0 leaves no invoice out of the sum.
    checkInvoiceTotal(s.db, in, c.clinic(), 0, currency, total);
    // Throws with every field error before any write, so a bad request changes nothing.
    in.finish();

    const QString now = Records::nowUtc();
    Transaction transaction(s.db);
    // The date is set to today on the server and is not read from the body.
    const qint64 id = s.db.insert(
        u"INSERT INTO invoices (clinic_id, patient_id, total_amount, currency, notes, date, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {c.clinic(), c.id(), *total, currency, notes, Records::today(), now, now});
    transaction.commit();
    return ApiReply::created(Ledger::invoice(s.db, id));
}

ApiReply updateInvoice(Services &s, RequestContext &c)
{
    // The 404 comes before the body is read.
    requireInvoice(s.db, c.clinic(), c.id());
    InputCheck in(c.body);
    const auto total = Money::field(in, c.body, u"total_amount"_s, Money::Sign::NotNegative);
    const QString currency = Money::currencyField(in,
                                                  c.body,
                                                  u"currency"_s,
                                                  Money::clinicCurrencies(s.db, c.clinic()));
    // The invoice's own current total is left out of the sum, so resending an unchanged total
    // cannot count it twice.
    checkInvoiceTotal(s.db, in, c.clinic(), c.id(), currency, total);
    in.finish();

    Transaction transaction(s.db);
    // The paid amount and the stored currency are read inside the transaction that then writes, so
    // they are the values the checks below apply to.
    const qint64 paid = Ledger::paidOn(s.db, c.id());
    const QString current = s.db.scalar(u"SELECT currency FROM invoices WHERE id = ?"_s, {c.id()})
                                .toString();
    // A total can drop to the amount already paid but not below it.
    if (*total < paid)
        in.fail(u"total_amount"_s, text(Message::InvoiceBelowPaid, {Money::text(paid), current}));
    // The currency can change only while nothing has been paid; both failures can be reported
    // together.
    if (currency != current && paid > 0)
        in.fail(u"currency"_s, text(Message::InvoiceCurrencyLocked));
    // This second finish throws before the update when either rule above failed.
    in.finish();
    s.db.exec(u"UPDATE invoices SET total_amount = ?, currency = ?, updated_at = ? WHERE id = ?"_s,
              {*total, currency, Records::nowUtc(), c.id()});
    transaction.commit();
    return ApiReply::ok(Ledger::invoice(s.db, c.id()));
}

ApiReply addPayment(Services &s, RequestContext &c)
{
    requireInvoice(s.db, c.clinic(), c.id());
    InputCheck in(c.body);
    const auto amount = Money::field(in, c.body, u"amount"_s, Money::Sign::Positive);
    const QString currency = Money::currencyField(in,
                                                  c.body,
                                                  u"currency"_s,
                                                  Money::clinicCurrencies(s.db, c.clinic()));
    // A missing or blank date means today; a badly formed one has already failed the check.
    const QString date = in.optionalDate(u"date"_s).value_or(Records::today());
    const QVariant notes = optionalNotes(in);
    in.finish();

    Transaction transaction(s.db);
    // requireInvoice has already shown that the row exists, which is why next() is called without
    // a test.
    QSqlQuery row = s.db.exec(u"SELECT total_amount, currency FROM invoices WHERE id = ?"_s,
                              {c.id()});
    row.next();
    const QString invoiceCurrency = row.value(1).toString();
    // What is still owed comes from the stored total and the payments already made, both read
    // inside this transaction.
    const qint64 owed = Ledger::remaining(row.value(0).toLongLong(), Ledger::paidOn(s.db, c.id()));
    // A currency mismatch is reported on its own; the amount is compared only when the currencies
    // agree.
    if (currency != invoiceCurrency)
        in.fail(u"currency"_s, text(Message::PayInInvoiceCurrency, {invoiceCurrency}));
    else if (*amount > owed)
        in.fail(u"amount"_s, text(Message::PaymentAboveOwed, {Money::text(owed), invoiceCurrency}));
    in.finish();
    // The payment stores the invoice's currency, since any other currency failed above.
    s.db.insert(u"INSERT INTO payments (invoice_id, amount, currency, date, notes, created_at) "
                "VALUES (?, ?, ?, ?, ?, ?)"_s,
                {c.id(), *amount, currency, date, notes, Records::nowUtc()});
    transaction.commit();
    return ApiReply::created(Ledger::invoice(s.db, c.id()));
}

} // namespace

void addInvoiceRoutes(ApiRouter &router, Services &s)
{
    // Wraps each handler so that it is called with the shared services.
    const auto bind = [&s](GroupHandler handler) { return withServices(s, handler); };
    // In the /patients routes {id} is the patient id; in the /invoices routes it is the invoice
    // id, which every handler reads through c.id().
    router.add(Method::Get, u"/patients/{id}/invoices"_s, Access::Clinic, bind(listInvoices));
    router.add(Method::Post, u"/patients/{id}/invoices"_s, Access::Clinic, bind(createInvoice));
    router.add(Method::Put, u"/invoices/{id}"_s, Access::Clinic, bind(updateInvoice));
    router.add(Method::Post, u"/invoices/{id}/payments"_s, Access::Clinic, bind(addPayment));
}
