// The clinic's expenses: rent, materials, salaries and the like.
#include "api_groups.h"
#include "api_router.h"
#include "database.h"
#include "input_check.h"
#include "money.h"
#include "records.h"
#include "server_config.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;
using MessageLanguage::Message;
using MessageLanguage::text;

namespace {

// Every field is checked before anything is written: a name of up to 120 characters, an optional
// type of up to 60, a positive amount, a currency among the clinic's currencies, and a date.
ApiReply addExpense(Services &s, RequestContext &c)
{
    InputCheck in(c.body);
    const QString name = in.requiredText(u"name"_s, 120);
    const auto type = in.optionalText(u"type"_s, 60);
    const auto amount = Money::field(in, c.body, u"amount"_s, Money::Sign::Positive);
    const QString currency = Money::currencyField(in,
                                                  c.body,
                                                  u"currency"_s,
                                                  Money::clinicCurrencies(s.db, c.clinic()));
    const QString date = in.requiredDate(u"date"_s);
    // The total check runs only when both the amount and the currency parsed. It sums the clinic's
    // existing expenses in that currency and passes the new amount to Money::checkTotal, so a
    // failed amount or currency skips the sum instead of running it on an empty currency.
    if (amount && !currency.isEmpty())
        Money::checkTotal(in,
                          u"amount"_s,
                          currency,
                          Money::sumOf(s.db,
                                       u"amount"_s,
                                       u"expenses"_s,
                                       u"clinic_id = ? AND currency = ?"_s,
                                       {c.clinic(), currency}),
                          *amount);
    in.finish();

    Transaction transaction(s.db);
    // A missing type is stored as a typed SQL NULL string, not as empty text, and the reply
    // mirrors this with JSON null.
    const qint64 id = s.db.insert(
        u"INSERT INTO expenses (clinic_id, name, type, amount, currency, date, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
        {c.clinic(),
         name,
         type ? QVariant(*type) : QVariant(QMetaType(QMetaType::QString)),
         *amount,
         currency,
         date,
         Records::nowUtc()});
    transaction.commit();
    // The reply is built from the checked inputs rather than read back from the row, with the
    // amount formatted by Money::toJson.
    return ApiReply::created(QJsonObject{
        {u"id"_s, id},
        {u"name"_s, name},
        {u"type"_s, type ? QJsonValue(*type) : QJsonValue(QJsonValue::Null)},
        {u"amount"_s, Money::toJson(*amount)},
        {u"currency"_s, currency},
        {u"date"_s, date},
    });
}

ApiReply deleteExpense(Services &s, RequestContext &c)
{
    // The lookup is limited to the caller's clinic, so another clinic's expense answers not found,
    // just like a missing id. The delete after it then needs only the id.
    if (!s.db.scalar(u"SELECT 1 FROM expenses WHERE id = ? AND clinic_id = ?"_s,
                     {c.id(), c.clinic()})
             .isValid())
        throw ApiError::notFound();
    s.db.exec(u"DELETE FROM expenses WHERE id = ?"_s, {c.id()});
    return ApiReply::message(text(Message::ExpenseDeleted));
}

} // namespace

void addExpenseRoutes(ApiRouter &router, Services &s)
{
    // bind attaches the shared services to each handler, and both routes require Access::Clinic.
    const auto bind = [&s](GroupHandler handler) { return withServices(s, handler); };
    router.add(Method::Post, u"/expenses"_s, Access::Clinic, bind(addExpense));
    router.add(Method::Delete, u"/expenses/{id}"_s, Access::Clinic, bind(deleteExpense));
}
