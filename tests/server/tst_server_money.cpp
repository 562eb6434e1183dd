// The money side of the server over HTTP, as the client drives it: invoices and payments, lab
// bills, labs and settlements, expenses, analytics and the home feed. Reply shapes, refusals
// (401, 403, 404, 422 with nothing written), exact sums, and payments arriving together.
#include "reply_checks.h"
#include "server_fixture.h"

#include "home_feed.h"
#include "money.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Builds the feed that m_fixture serves. It has two ads: ad 7 is complete, and ad 9 has no image
// or link. It also has one news item and one rate, and news is switched off while ads are left
// unset. homeFeedAndItsPictures checks each of these choices: the empty strings for ad 9, the
// false news switch and the ads switch taken from the settings.
QJsonObject testFeed()
{
    // Ad 7 is the id that replyShapes clicks in its "48 ad click" row. Its image name "tiny.png"
    // is served under /feed/.
    const QJsonObject ad{{u"id"_s, 7},
                         {u"image"_s, u"tiny.png"_s},
                         {u"company_name"_s, u"Supplies"_s},
                         {u"title"_s, u"Offer"_s},
                         {u"link_url"_s, u"https://supplies.example"_s}};
    const QJsonObject news{{u"image"_s, u"tiny.png"_s},
                           {u"title"_s, u"Congress"_s},
                           {u"excerpt"_s, u"Soon"_s},
                           {u"source"_s, u"Desk"_s},
                           {u"body"_s, u"Long text"_s}};
    const QJsonObject rate{{u"name_ar"_s, u"دولار"_s},
                           {u"code"_s, u"USD"_s},
                           {u"buy"_s, 14750.5},
                           {u"sell"_s, 14900},
                           {u"change"_s, -2.5}};
    // No "ads_enabled" key appears here, so the reply's ads switch has to come from the settings
    // rather than from this feed.
    return {{u"news_enabled"_s, false},
            {u"ads"_s, QJsonArray{ad, QJsonObject{{u"id"_s, 9}, {u"title"_s, u"No picture"_s}}}},
            {u"news"_s, QJsonArray{news}},
            {u"rates"_s, QJsonObject{{u"currencies"_s, QJsonArray{rate}}}}};
}

// A server on a thread of its own with its own database connection, as a pooled worker runs.
class ServerOnThread final
{
public:
    // The server is built and started on m_thread, not on the caller's thread. The
    // BlockingQueuedConnection call waits until the lambda has run. That is why m_port is already
    // set when the constructor returns, and why the lambda can hold config by reference.
    explicit ServerOnThread(const ServerConfig &config)
    {
        // The queued call runs on the thread that m_context lives on, so m_context must be moved
        // before the call. Without the move, the server would be created on the calling thread.
        m_context.moveToThread(&m_thread);
        m_thread.start();
        // The thread is already started at this point. A blocking queued call to a thread with no
        // running event loop would wait forever.
        QMetaObject::invokeMethod(
            &m_context,
            [this, &config] {
                m_server = std::make_unique<PracticeServer>(config);
                m_port = m_server->start();
            },
            Qt::BlockingQueuedConnection);
    }
    // The server is destroyed on the thread that created it, and only then is the thread stopped.
    // Quitting first would leave the blocking reset with no event loop to run it.
    ~ServerOnThread()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Copying or moving is disabled because the lambdas capture this, and m_context is tied to
    // m_thread.
    Q_DISABLE_COPY_MOVE(ServerOnThread)

    quint16 port() const { return m_port; }

private:
    // Worker thread whose event loop runs the server from construction to reset.
    QThread m_thread;
    // Plain QObject used only as the target of invokeMethod, so that calls run on m_thread.
    QObject m_context;
    // Created and reset only inside calls that run on m_thread. It is empty after the destructor's
    // first step.
    std::unique_ptr<PracticeServer> m_server;
    // Zero until the server's start() answers on the worker thread.
    quint16 m_port = 0;
};

// Today's date as yyyy-MM-dd. It is sent in request bodies and substituted for {today} by fill().
QString today()
{
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

} // namespace

// Every test function except three shares m_fixture and registers its own account. That keeps
// clinics apart, but the database keeps growing across tests. The three exceptions build their own
// fixture or server.
class TestServerMoney final : public QObject
{
    Q_OBJECT

private:
    // One patient with an invoice of 100 USD paid 40, a lab bill of 30 USD at "Golden Lab" and
    // an expense, all dated today.
    struct Ids
    {
        // Zero stands for "not created". addMoney() aborts the run before returning any zero
        // invoice, bill, lab or expense id.
        qint64 patient = 0;
        qint64 invoice = 0;
        qint64 bill = 0;
        // Taken from the lab bill reply's lab_id, because the lab is created by naming it in the
        // bill.
        qint64 lab = 0;
        qint64 expense = 0;
    };

    Ids addMoney(ServerFixture &fixture, HttpSession &http);
    static QString fill(QString text, const Ids &ids);
    // March 2025 and its edges, with sums computed by hand in analyticsFigures(); `alia` is the
    // patient of the Golden Lab bill inside the range.
    void addAnalyticsRecords(HttpSession &http, qint64 *alia);
    // Posts a record that must be taken (201) and answers its id.
    static qint64 created(HttpSession &http, const QString &path, const QJsonObject &body);
    // Counts and sums of every money table, to see that a refused request wrote nothing.
    QString ledgerState();

    // Built with empty settings and testFeed() as the feed. Ad click counts and ledger rows left
    // by earlier tests stay in this database.
    ServerFixture m_fixture{{}, testFeed()};

private Q_SLOTS:
    // Each *_data function supplies the rows for the slot of the same name. QTest runs that slot
    // once per row.
    void replyShapes_data();
    void replyShapes();
    void tokenRequired_data();
    void tokenRequired();
    void clinicOfAnotherUser_data();
    void clinicOfAnotherUser();
    void recordOfAnotherClinic_data();
    void recordOfAnotherClinic();
    void rejectedInput_data();
    void rejectedInput();
    void amountsAreExact_data();
    void amountsAreExact();
    void invoiceBalancesAndUnpaidSummary();
    void labsByNameAndSettlementsOldestFirst();
    void labGroupsOweTheLabsWholeBalance();
    void analyticsFigures();
    void analyticsDefaultsToThisMonth();
    void concurrentPaymentsNeverExceedTheTotal();
    void totalsBeyondWhatFiguresHoldAreRefused_data();
    void totalsBeyondWhatFiguresHoldAreRefused();
    void figuresOfStoredRecordsPastSixtyFourBitsStayExact();
    void homeFeedAndItsPictures();
    void withoutFeedTheSwitchesComeFromTheSettings();
    void unusableFeedFiles_data();
    void unusableFeedFiles();
};

// Creates records in this order: patient, a 100 USD invoice, a 40 USD payment (leaving 60 due), a
// 30 USD Golden Lab bill and a 300 USD rent expense, all dated today. Ids are read from each
// reply's data.id. The payment's reply is not checked, and only its effect is relied on later.
TestServerMoney::Ids TestServerMoney::addMoney(ServerFixture &fixture, HttpSession &http)
{
    Ids ids;
    ids.patient = fixture.addPatient(http, {{u"name"_s, u"Rana Saleh"_s}});
    const HttpResult invoice = http.post(u"/patients/%1/invoices"_s.arg(ids.patient),
                                         {{u"total_amount"_s, 100}, {u"currency"_s, u"USD"_s}});
    // A refused request has no data.id, so this reads as 0. The check further down treats 0 as
    // failure.
    ids.invoice = invoice.at(u"data.id"_s).toInteger();
    http.post(u"/invoices/%1/payments"_s.arg(ids.invoice),
              {{u"amount"_s, 40}, {u"date"_s, today()}, {u"currency"_s, u"USD"_s}});
    const HttpResult bill = http.post(u"/patients/%1/lab-bills"_s.arg(ids.patient),
                                      {{u"lab_name"_s, u"Golden Lab"_s},
                                       {u"amount"_s, 30},
                                       {u"currency"_s, u"USD"_s},
                                       {u"date"_s, today()}});
    ids.bill = bill.at(u"data.id"_s).toInteger();
    // Later rows address the lab by this id, for example /labs/{lab}/payments.
    ids.lab = bill.at(u"data.lab_id"_s).toInteger();
    ids.expense = http.post(u"/expenses"_s,
                            {{u"name"_s, u"Rent"_s},
                             {u"type"_s, u"rent"_s},
                             {u"amount"_s, 300},
                             {u"currency"_s, u"USD"_s},
                             {u"date"_s, today()}})
                      .at(u"data.id"_s)
                      .toInteger();
    // Aborts the whole run instead of letting later rows send requests to id 0 and fail in
    // misleading ways. The patient id is not part of this check.
    if (!ids.invoice || !ids.bill || !ids.lab || !ids.expense)
        qFatal("adding the money records failed");
    return ids;
}

// Replaces each placeholder everywhere it occurs. For example, "/invoices/{invoice}/payments" with
// invoice 12 becomes "/invoices/12/payments". Any other brace text, such as {amount}, is left for
// the caller. The text is taken by value, so the caller's string is not changed.
QString TestServerMoney::fill(QString text, const Ids &ids)
{
    text.replace(u"{patient}"_s, QString::number(ids.patient));
    text.replace(u"{invoice}"_s, QString::number(ids.invoice));
    text.replace(u"{bill}"_s, QString::number(ids.bill));
    text.replace(u"{lab}"_s, QString::number(ids.lab));
    text.replace(u"{expense}"_s, QString::number(ids.expense));
    text.replace(u"{today}"_s, today());
    return text;
}

// Takes a snapshot of the whole database, not just one clinic. For invoices and lab_bills it
// records count/sum/currency-and-date list, and for the other four tables only the row count. A
// database holding just one addMoney() set would read "1/1000000/USD<today> 1/300000/USD<today> 1
// 0 1 1". The sums are in stored units.
QString TestServerMoney::ledgerState()
{
    QStringList parts;
    // The invoice and lab bill tables name their money column differently. The arg() picks
    // total_amount or amount to match each table.
    for (const QString &table : {u"invoices"_s, u"lab_bills"_s})
        parts.append(
            m_fixture.db()
                .scalar(u"SELECT COUNT(*) || '/' || COALESCE(SUM(%1), 0) || '/' || "
                        "COALESCE(group_concat(currency || date), '') FROM %2"_s
                            .arg(table == u"invoices" ? u"total_amount"_s : u"amount"_s, table))
                .toString());
    // For these tables only the row count is compared. A refused request that changed an existing
    // payment, expense or lab in place would not show up here.
    for (const QString &table : {u"payments"_s, u"lab_payments"_s, u"expenses"_s, u"labs"_s})
        parts.append(m_fixture.db().scalar(u"SELECT COUNT(*) FROM %1"_s.arg(table)).toString());
    return parts.join(u' ');
}

// Each row gives a method, a path with placeholders, an optional JSON body, the expected status,
// and space-separated "path:type" checks. "string|null" allows either type. "undefined" requires
// the member to be absent.
void TestServerMoney::replyShapes_data()
{
    addReplyShapeColumns();

    // Member list of an invoice. Rows reuse it under different prefixes: data. for a single
    // invoice, data[0]. for the first entry of a list.
    const QString invoice = u"id:int total_amount:number currency:string paid_amount:number "
                            "remaining_amount:number is_debt:bool notes:string|null "
                            "payments:array"_s;
    const QString payment = u"id:int amount:number date:string notes:string|null"_s;
    const QString bill = u"id:int lab_id:int lab_name:string amount:number currency:string "
                         "date:string patient_name:string paid:number remaining:number"_s;
    const QString money = u"income.USD:number income.SYP:number expenses.USD:number "
                          "lab_costs.USD:number debts.USD:number net_profit.USD:number"_s;
    const QString counts = u"data.patients.total:int data.patients.new:int "
                           "data.treatments.total:int data.appointments.total:int"_s;
    // These entries only exist when the range contains records. The wide 2020–2099 range covers
    // addMoney()'s records dated today.
    const QString lists
        = u"data.income_items[0].patient_name:string data.income_items[0].date:string "
          "data.income_items[0].notes:string|null data.income_items[0].amount:number "
          "data.income_items[0].currency:string data.expense_items[0].id:int "
          "data.expense_items[0].name:string data.expense_items[0].type:string|null "
          "data.expense_items[0].date:string data.expense_items[0].amount:number "
          "data.expense_items[0].currency:string data.lab_groups[0].lab_id:int "
          "data.lab_groups[0].lab_name:string data.lab_groups[0].currency:string "
          "data.lab_groups[0].remaining:number data.lab_groups[0].paid:number "
          "data.lab_groups[0].total:number data.lab_groups[0].patients[0].patient_name:string "
          "data.lab_groups[0].patients[0].remaining:number "
          "data.lab_groups[0].patients[0].paid:number "
          "data.lab_groups[0].patients[0].total:number "
          "data.debt_items[0].patient_name:string data.debt_items[0].remaining_amount:number "
          "data.debt_items[0].currency:string data.debt_items[0].date:string"_s;
    // The lab name has stray spaces and lower case. It should still match the lab "Golden Lab"
    // created by addMoney(), as labsByNameAndSettlementsOldestFirst shows.
    const QString billBody
        = uR"({"lab_name":" golden lab ","amount":45.5,"currency":"USD","date":"2025-05-02"})"_s;

    QTest::newRow("21 unpaid summary")
        << "GET"_ba << u"/patients/{patient}/unpaid-summary"_s << QString() << 200
        << u"data.has_unpaid:bool data.totals:array data.totals[0].currency:string "
           "data.totals[0].remaining:number"_s;
    QTest::newRow("34 invoices") << "GET"_ba << u"/patients/{patient}/invoices"_s << QString()
                                 << 200
                                 << u"data:array "_s + prefixedMembers(u"data[0]."_s, invoice)
                                        + u' '
                                        + prefixedMembers(u"data[0].payments[0]."_s, payment);
    QTest::newRow("35 add invoice") << "POST"_ba << u"/patients/{patient}/invoices"_s
                                    << uR"({"total_amount":250.5,"currency":"SYP"})"_s << 201
                                    << prefixedMembers(u"data."_s, invoice);
    QTest::newRow("36 change invoice")
        << "PUT"_ba << u"/invoices/{invoice}"_s << uR"({"total_amount":120,"currency":"USD"})"_s
        << 200 << prefixedMembers(u"data."_s, invoice);
    // 10.25 fits into the 60 that is still due. The reply is the whole invoice: payments[0] is
    // addMoney()'s 40 and payments[1] is this new payment.
    QTest::newRow("37 payment") << "POST"_ba << u"/invoices/{invoice}/payments"_s
                                << uR"({"amount":10.25,"date":"{today}","currency":"USD"})"_s << 201
                                << prefixedMembers(u"data."_s, invoice) + u' '
                                       + prefixedMembers(u"data.payments[1]."_s, payment);
    QTest::newRow("38 lab bills") << "GET"_ba << u"/patients/{patient}/lab-bills"_s << QString()
                                  << 200 << u"data:array "_s + prefixedMembers(u"data[0]."_s, bill);
    QTest::newRow("39 add lab bill") << "POST"_ba << u"/patients/{patient}/lab-bills"_s << billBody
                                     << 201 << prefixedMembers(u"data."_s, bill);
    QTest::newRow("40 change lab bill") << "PUT"_ba << u"/lab-bills/{bill}"_s << billBody << 200
                                        << prefixedMembers(u"data."_s, bill);
    QTest::newRow("41 delete lab bill")
        << "DELETE"_ba << u"/lab-bills/{bill}"_s << QString() << 200 << u"data:object"_s;
    QTest::newRow("42 labs") << "GET"_ba << u"/labs"_s << QString() << 200
                             << u"data:array data[0].id:int data[0].name:string"_s;
    // 12.5 is less than the 30 the lab is owed, so the settlement is taken and data.remaining is
    // 17.5.
    QTest::newRow("43 settle lab")
        << "POST"_ba << u"/labs/{lab}/payments"_s
        << uR"({"amount":12.5,"currency":"USD","date":"{today}"})"_s << 201
        << u"data.id:int data.amount:number data.remaining:number"_s;
    // With no range the lists are not checked, only the counts and the per-currency totals.
    QTest::newRow("44 analytics, home") << "GET"_ba << u"/analytics"_s << QString() << 200
                                        << counts + u' ' + prefixedMembers(u"data."_s, money);
    QTest::newRow("44 analytics, range")
        << "GET"_ba << u"/analytics?from=2020-01-01&to=2099-12-31"_s << QString() << 200
        << counts + u' ' + prefixedMembers(u"data."_s, money) + u' ' + lists;
    // With currency=USD the totals omit SYP entirely, so the SYP member must be undefined rather
    // than zero.
    QTest::newRow("44 analytics, one currency")
        << "GET"_ba << u"/analytics?from=2020-01-01&to=2099-12-31&currency=USD"_s << QString()
        << 200 << u"data.income.USD:number data.income.SYP:undefined "_s + lists;
    // A null type is accepted, and the reply returns it as null, not as an empty string.
    QTest::newRow("45 add expense")
        << "POST"_ba << u"/expenses"_s
        << uR"({"name":"Gloves","type":null,"amount":12.75,"currency":"SYP","date":"2025-05-02"})"_s
        << 201
        << u"data.id:int data.name:string data.type:null data.amount:number "
           "data.currency:string data.date:string"_s;
    QTest::newRow("46 delete expense")
        << "DELETE"_ba << u"/expenses/{expense}"_s << QString() << 200 << u"data:object"_s;
    // Member names follow testFeed(): the feed's "image" comes back as image_url.
    QTest::newRow("47 home")
        << "GET"_ba << u"/home"_s << QString() << 200
        << u"data.ads_enabled:bool data.news_enabled:bool data.rates_enabled:bool "
           "data.ads[0].id:int data.ads[0].image_url:string data.ads[0].company_name:string "
           "data.ads[0].title:string data.ads[0].link_url:string data.news[0].image_url:string "
           "data.news[0].title:string data.news[0].excerpt:string data.news[0].source:string "
           "data.news[0].body:string data.rates.currencies[0].name_ar:string "
           "data.rates.currencies[0].code:string data.rates.currencies[0].buy:number "
           "data.rates.currencies[0].sell:number data.rates.currencies[0].change:number"_s;
    // Ad 7 exists in testFeed(). An id missing from the feed gets 404, as homeFeedAndItsPictures
    // shows.
    QTest::newRow("48 ad click") << "POST"_ba << u"/ads/7/click"_s << QString() << 200
                                 << u"data:object"_s;
}

// Each row registers a new account and adds a fresh addMoney() set. It then fills the placeholders
// in both path and body and sends the request. replyMismatch() returns an empty string when the
// status and every member check match, and otherwise a description that is printed on failure.
void TestServerMoney::replyShapes()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, members);

    ServerFixture::Account account = m_fixture.registerAccount();
    const Ids ids = addMoney(m_fixture, *account.http);
    const HttpResult result = account.http->send(method, fill(path, ids), jsonBody(fill(body, ids)));
    const QString wrong = replyMismatch(result, status, members);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestServerMoney::tokenRequired_data()
{
    // Every money route, each tried without a token.
    addRouteRows({
        {"GET", u"/patients/{patient}/invoices"_s},
        {"POST", u"/patients/{patient}/invoices"_s},
        {"PUT", u"/invoices/{invoice}"_s},
        {"POST", u"/invoices/{invoice}/payments"_s},
        {"GET", u"/patients/{patient}/lab-bills"_s},
        {"POST", u"/patients/{patient}/lab-bills"_s},
        {"PUT", u"/lab-bills/{bill}"_s},
        {"DELETE", u"/lab-bills/{bill}"_s},
        {"GET", u"/labs"_s},
        {"POST", u"/labs/{lab}/payments"_s},
        {"GET", u"/analytics"_s},
        {"POST", u"/expenses"_s},
        {"DELETE", u"/expenses/{expense}"_s},
        {"GET", u"/home"_s},
        {"POST", u"/ads/7/click"_s},
    });
}

// The anonymous session still names the account's clinic, so the token is the only thing missing.
// The request must get 401 and must leave ledgerState() exactly as it was.
void TestServerMoney::tokenRequired()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    ServerFixture::Account account = m_fixture.registerAccount();
    const Ids ids = addMoney(m_fixture, *account.http);
    const QString state = ledgerState();

    auto anonymous = m_fixture.session();
    anonymous->clinicId = account.clinicId;
    const HttpResult result = anonymous->send(method, fill(path, ids));
    QCOMPARE(result.status, 401);
    QCOMPARE(ledgerState(), state);
}

// A sample of routes, both reads and writes, checked against a clinic the caller does not belong
// to.
void TestServerMoney::clinicOfAnotherUser_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("analytics") << "GET"_ba << u"/analytics"_s;
    QTest::newRow("labs") << "GET"_ba << u"/labs"_s;
    QTest::newRow("expense") << "POST"_ba << u"/expenses"_s;
    QTest::newRow("payment") << "POST"_ba << u"/invoices/{invoice}/payments"_s;
}

// The owner keeps their own token but names the other account's clinic. The same body is sent to
// every route and has no date. A payment row therefore still expects 403, so the clinic check has
// to come before input validation.
void TestServerMoney::clinicOfAnotherUser()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    ServerFixture::Account owner = m_fixture.registerAccount();
    ServerFixture::Account other = m_fixture.registerAccount();
    const Ids ids = addMoney(m_fixture, *owner.http);
    // Only the clinic header changes. The token and session stay the owner's.
    owner.http->clinicHeader = QByteArray::number(other.clinicId);
    const QJsonObject body{{u"amount"_s, 1}, {u"currency"_s, u"USD"_s}, {u"name"_s, u"X"_s}};
    QCOMPARE(owner.http->send(method, fill(path, ids), body).status, 403);
}

// Every row addresses the owner's records, filled in from the owner's ids, while the request is
// sent by the other account.
void TestServerMoney::recordOfAnotherClinic_data()
{
    addRequestColumns();
    const QString bill = uR"({"lab_name":"Mine","amount":5,"currency":"USD","date":"{today}"})"_s;
    QTest::newRow("read invoices") << "GET"_ba << u"/patients/{patient}/invoices"_s << QString();
    QTest::newRow("add invoice") << "POST"_ba << u"/patients/{patient}/invoices"_s
                                 << uR"({"total_amount":5,"currency":"USD"})"_s;
    QTest::newRow("change invoice")
        << "PUT"_ba << u"/invoices/{invoice}"_s << uR"({"total_amount":500,"currency":"USD"})"_s;
    QTest::newRow("pay invoice") << "POST"_ba << u"/invoices/{invoice}/payments"_s
                                 << uR"({"amount":5,"date":"{today}","currency":"USD"})"_s;
    QTest::newRow("read lab bills") << "GET"_ba << u"/patients/{patient}/lab-bills"_s << QString();
    QTest::newRow("add lab bill") << "POST"_ba << u"/patients/{patient}/lab-bills"_s << bill;
    QTest::newRow("change lab bill") << "PUT"_ba << u"/lab-bills/{bill}"_s << bill;
    QTest::newRow("delete lab bill") << "DELETE"_ba << u"/lab-bills/{bill}"_s << QString();
    QTest::newRow("settle lab") << "POST"_ba << u"/labs/{lab}/payments"_s
                                << uR"({"amount":5,"currency":"USD","date":"{today}"})"_s;
    QTest::newRow("delete expense") << "DELETE"_ba << u"/expenses/{expense}"_s << QString();
    QTest::newRow("unpaid summary")
        << "GET"_ba << u"/patients/{patient}/unpaid-summary"_s << QString();
}

// A record from another clinic must look missing (404) rather than forbidden, and nothing may be
// written. The other clinic has its own addMoney() set, so an empty table cannot make the test
// pass by accident.
void TestServerMoney::recordOfAnotherClinic()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    ServerFixture::Account owner = m_fixture.registerAccount();
    ServerFixture::Account other = m_fixture.registerAccount();
    const Ids ids = addMoney(m_fixture, *owner.http);
    addMoney(m_fixture, *other.http); // the other clinic has records of its own
    const QString state = ledgerState();

    const HttpResult result = other.http->send(method, fill(path, ids), jsonBody(fill(body, ids)));
    QVERIFY2(result.status == 404, result.body.constData());
    QCOMPARE(ledgerState(), state);
    // The other clinic must see only its own Golden Lab. This catches the "add lab bill" and
    // "change lab bill" rows creating a lab "Mine", and catches the owner's lab leaking into the
    // other clinic's list.
    QCOMPARE(other.http->get(u"/labs"_s).data().toArray().size(), 1);
}

// Each row names the field that the 422 refusal must report. Numbers near a limit sit exactly one
// ten-thousandth past it, measured against addMoney()'s records.
void TestServerMoney::rejectedInput_data()
{
    addRefusalColumns();

    // Collapses each row's five values into one call.
    const auto row = [](const char *name,
                        const QByteArray &method,
                        const QString &path,
                        const QString &body,
                        const QString &field) {
        QTest::newRow(name) << method << path << body << field;
    };
    const QString invoices = u"/patients/{patient}/invoices"_s;
    const QString payments = u"/invoices/{invoice}/payments"_s;
    const QString bills = u"/patients/{patient}/lab-bills"_s;
    const QString settle = u"/labs/{lab}/payments"_s;

    row("invoice total as text",
        "POST",
        invoices,
        uR"({"total_amount":"12.5","currency":"USD"})"_s,
        u"total_amount"_s);
    row("invoice total negative",
        "POST",
        invoices,
        uR"({"total_amount":-1,"currency":"USD"})"_s,
        u"total_amount"_s);
    row("invoice total missing", "POST", invoices, uR"({"currency":"USD"})"_s, u"total_amount"_s);
    row("invoice total, five decimals",
        "POST",
        invoices,
        uR"({"total_amount":10.00001,"currency":"USD"})"_s,
        u"total_amount"_s);
    // 1e13 is ten times 1000000000000, the largest amount amountsAreExact accepts.
    row("invoice total too large",
        "POST",
        invoices,
        uR"({"total_amount":1e13,"currency":"USD"})"_s,
        u"total_amount"_s);
    // EUR is refused for the currency while USD and SYP are taken elsewhere in this file, so the
    // clinic's currencies are checked.
    row("invoice in a currency not the clinic's",
        "POST",
        invoices,
        uR"({"total_amount":5,"currency":"EUR"})"_s,
        u"currency"_s);
    row("invoice currency in other letters",
        "POST",
        invoices,
        uR"({"total_amount":5,"currency":"usd"})"_s,
        u"currency"_s);
    row("invoice without currency", "POST", invoices, uR"({"total_amount":5})"_s, u"currency"_s);
    // 39.9999 is one ten-thousandth below the 40 already paid on this invoice.
    row("total below what is paid",
        "PUT",
        u"/invoices/{invoice}"_s,
        uR"({"total_amount":39.9999,"currency":"USD"})"_s,
        u"total_amount"_s);
    // This invoice has a payment in USD, so its currency can no longer change.
    // invoiceBalancesAndUnpaidSummary shows that an unpaid invoice can.
    row("currency of a paid invoice",
        "PUT",
        u"/invoices/{invoice}"_s,
        uR"({"total_amount":100,"currency":"SYP"})"_s,
        u"currency"_s);
    row("payment of 0",
        "POST",
        payments,
        uR"({"amount":0,"date":"{today}","currency":"USD"})"_s,
        u"amount"_s);
    row("payment negative",
        "POST",
        payments,
        uR"({"amount":-5,"date":"{today}","currency":"USD"})"_s,
        u"amount"_s);
    // 100 total less 40 paid leaves 60, so 60.0001 is one ten-thousandth too much.
    row("payment above what remains",
        "POST",
        payments,
        uR"({"amount":60.0001,"date":"{today}","currency":"USD"})"_s,
        u"amount"_s);
    row("payment in another currency",
        "POST",
        payments,
        uR"({"amount":5,"date":"{today}","currency":"SYP"})"_s,
        u"currency"_s);
    row("payment not a number",
        "POST",
        payments,
        uR"({"amount":true,"date":"{today}","currency":"USD"})"_s,
        u"amount"_s);
    row("payment date",
        "POST",
        payments,
        uR"({"amount":5,"date":"16/12/2026","currency":"USD"})"_s,
        u"date"_s);
    // A lab name that is only spaces counts as missing after trimming.
    row("lab bill without lab",
        "POST",
        bills,
        uR"({"lab_name":"  ","amount":5,"currency":"USD","date":"{today}"})"_s,
        u"lab_name"_s);
    row("lab bill of 0",
        "POST",
        bills,
        uR"({"lab_name":"A","amount":0,"currency":"USD","date":"{today}"})"_s,
        u"amount"_s);
    row("lab bill currency",
        "POST",
        bills,
        uR"({"lab_name":"A","amount":5,"currency":"EUR","date":"{today}"})"_s,
        u"currency"_s);
    // The format is right but the day does not exist: February has no 30th.
    row("lab bill date",
        "POST",
        bills,
        uR"({"lab_name":"A","amount":5,"currency":"USD","date":"2025-02-30"})"_s,
        u"date"_s);
    row("lab bill changed to negative",
        "PUT",
        u"/lab-bills/{bill}"_s,
        uR"({"lab_name":"A","amount":-3,"currency":"USD","date":"{today}"})"_s,
        u"amount"_s);
    // The lab is owed only addMoney()'s 30 USD bill.
    row("settlement above what is owed",
        "POST",
        settle,
        uR"({"amount":30.0001,"currency":"USD","date":"{today}"})"_s,
        u"amount"_s);
    // The lab's only bill is in USD, so in SYP it is owed nothing, and any SYP amount is too much.
    row("settlement where nothing is owed",
        "POST",
        settle,
        uR"({"amount":1,"currency":"SYP","date":"{today}"})"_s,
        u"amount"_s);
    row("settlement currency",
        "POST",
        settle,
        uR"({"amount":1,"currency":"EUR","date":"{today}"})"_s,
        u"currency"_s);
    row("expense without name",
        "POST",
        u"/expenses"_s,
        uR"({"amount":5,"currency":"USD","date":"{today}"})"_s,
        u"name"_s);
    // Five decimals is one more than the ten-thousandth that amounts can hold.
    row("expense of 0.00001",
        "POST",
        u"/expenses"_s,
        uR"({"name":"A","amount":0.00001,"currency":"USD","date":"{today}"})"_s,
        u"amount"_s);
    row("expense without date",
        "POST",
        u"/expenses"_s,
        uR"({"name":"A","amount":5,"currency":"USD"})"_s,
        u"date"_s);
    // The month and day are not zero-padded, so the yyyy-MM-dd form is required.
    row("analytics, malformed start",
        "GET",
        u"/analytics?from=2025-3-1&to=2025-03-31"_s,
        QString(),
        u"from"_s);
    row("analytics, end before start",
        "GET",
        u"/analytics?from=2025-04-01&to=2025-03-31"_s,
        QString(),
        u"to"_s);
    row("analytics, currency not the clinic's",
        "GET",
        u"/analytics?currency=EUR"_s,
        QString(),
        u"currency"_s);
}

// Sends each row's request with a fresh account and addMoney() set. refusalMismatch() checks the
// reply against the expected field and returns an empty string when it matches. ledgerState() must
// not change.
void TestServerMoney::rejectedInput()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, field);
    ServerFixture::Account account = m_fixture.registerAccount();
    const Ids ids = addMoney(m_fixture, *account.http);
    const QString state = ledgerState();

    const QJsonObject json = jsonBody(fill(body, ids));
    // A non-empty body has to parse into a non-empty object. Otherwise a typo in a row would send
    // an empty body, and its refusal would be wrongly credited to the server.
    QVERIFY(body.isEmpty() || !json.isEmpty());
    const HttpResult result = account.http->send(method, fill(path, ids), json);
    const QString wrong = refusalMismatch(result, field);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(ledgerState(), state);
}

// units is the amount times 10000, where one unit is a ten-thousandth. For example, "2.5e3" is
// 2500, which is 25000000 units. -1 means Money::parse must refuse the value.
void TestServerMoney::amountsAreExact_data()
{
    QTest::addColumn<QString>("json"); // the number as sent
    QTest::addColumn<qint64>("units"); // -1: refused
    QTest::newRow("whole") << u"150"_s << qint64(1500000);
    QTest::newRow("one decimal") << u"0.1"_s << qint64(1000);
    QTest::newRow("four decimals") << u"1.0001"_s << qint64(10001);
    // Twelve digits before the point plus four after it, all of which must survive exactly.
    QTest::newRow("large with four decimals") << u"123456789.1234"_s << qint64(1234567891234);
    QTest::newRow("exponent form") << u"2.5e3"_s << qint64(25000000);
    QTest::newRow("zero, also negative") << u"-0"_s << qint64(0);
    QTest::newRow("largest") << u"1000000000000"_s << qint64(10000000000000000);
    QTest::newRow("five decimals") << u"80.50005"_s << qint64(-1);
    // The double result of 0.1 + 0.2 has far more than four decimals, so it is refused rather than
    // rounded.
    QTest::newRow("a double sum") << u"0.30000000000000004"_s << qint64(-1);
    QTest::newRow("above the largest") << u"1000000000000.0001"_s << qint64(-1);
}

// Parses the text as JSON so that Money::parse sees the same double a request would carry. Every
// accepted value must also come back from Money::toJson() equal to the value sent. For example,
// 1500000 units must give 150.
void TestServerMoney::amountsAreExact()
{
    QFETCH(QString, json);
    QFETCH(qint64, units);
    // fromJson needs an array or object at the top level, so the bare number is wrapped in
    // brackets and taken back out.
    const QJsonValue value = QJsonDocument::fromJson("[" + json.toLatin1() + "]").array().at(0);
    QVERIFY(value.isDouble());
    const Money::Parsed parsed = Money::parse(value, u"amount"_s, Money::Sign::NotNegative);
    QCOMPARE(parsed.units.value_or(-1), units);
    if (units >= 0)
        QCOMPARE(Money::toJson(units), value);
}

// Covers invoice balances for one patient. For USD, 150.5 less 50.25 leaves 100.25, still a debt.
// For SYP, 250000 less 100000 leaves 150000. The 20 USD invoice paid in full is no longer a debt.
// The summary must group what remains by currency, with SYP before USD.
void TestServerMoney::invoiceBalancesAndUnpaidSummary()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const qint64 patient = m_fixture.addPatient(http);
    const qint64 neighbour = m_fixture.addPatient(http);
    const auto invoice = [&http](qint64 who, double total, const QString &currency) {
        return http
            .post(u"/patients/%1/invoices"_s.arg(who),
                  {{u"total_amount"_s, total}, {u"currency"_s, currency}})
            .at(u"data.id"_s)
            .toInteger();
    };
    const auto pay = [&http](qint64 id, double amount, const QString &currency) {
        return http.post(u"/invoices/%1/payments"_s.arg(id),
                         {{u"amount"_s, amount}, {u"date"_s, today()}, {u"currency"_s, currency}});
    };
    const qint64 usd = invoice(patient, 150.5, u"USD"_s);
    const qint64 syp = invoice(patient, 250000, u"SYP"_s);
    const qint64 settled = invoice(patient, 20, u"USD"_s);
    // A second patient's unpaid 999 USD must not appear in the first patient's summary.
    invoice(neighbour, 999, u"USD"_s);

    HttpResult result = pay(usd, 50.25, u"USD"_s);
    QCOMPARE(result.status, 201);
    QCOMPARE(result.at(u"data.paid_amount"_s), QJsonValue(50.25));
    QCOMPARE(result.at(u"data.remaining_amount"_s), QJsonValue(100.25));
    QCOMPARE(result.at(u"data.is_debt"_s), QJsonValue(true));
    QCOMPARE(pay(settled, 20, u"USD"_s).at(u"data.is_debt"_s), QJsonValue(false));
    QCOMPARE(pay(syp, 100000, u"SYP"_s).status, 201);

    const HttpResult summary = http.get(u"/patients/%1/unpaid-summary"_s.arg(patient));
    QCOMPARE(summary.at(u"data.has_unpaid"_s), QJsonValue(true));
    QCOMPARE(summary.at(u"data.totals"_s).toArray(),
             (QJsonArray{QJsonObject{{u"currency"_s, u"SYP"_s}, {u"remaining"_s, 150000}},
                         QJsonObject{{u"currency"_s, u"USD"_s}, {u"remaining"_s, 100.25}}}));

    // A total lowered to exactly what is paid settles the invoice; the whole rest settles too.
    result = http.put(u"/invoices/%1"_s.arg(syp),
                      {{u"total_amount"_s, 100000}, {u"currency"_s, u"SYP"_s}});
    // The SYP invoice is lowered to exactly the 100000 already paid. Its remaining balance becomes
    // 0, and 0 is still accepted as a total.
    QCOMPARE(result.at(u"data.remaining_amount"_s), QJsonValue(0));
    QCOMPARE(result.at(u"data.is_debt"_s), QJsonValue(false));
    QCOMPARE(pay(usd, 100.25, u"USD"_s).at(u"data.remaining_amount"_s), QJsonValue(0));
    QCOMPARE(http.get(u"/patients/%1/unpaid-summary"_s.arg(patient)).data(),
             QJsonValue(QJsonObject{{u"has_unpaid"_s, false}, {u"totals"_s, QJsonArray()}}));

    // An invoice without payments may change its currency; the list is newest first.
    const qint64 fresh = invoice(patient, 10, u"USD"_s);
    QCOMPARE(http.put(u"/invoices/%1"_s.arg(fresh),
                      {{u"total_amount"_s, 0}, {u"currency"_s, u"SYP"_s}})
                 .at(u"data.currency"_s),
             QJsonValue(u"SYP"_s));
    // The patient now has four invoices: usd, syp, settled and fresh. Newest first puts fresh at
    // the front and usd, the oldest, at the end. usd carries the 50.25 and 100.25 payments.
    const QJsonArray list = http.get(u"/patients/%1/invoices"_s.arg(patient)).data().toArray();
    QCOMPARE(list.size(), 4);
    QCOMPARE(list.first()[u"id"_s].toInteger(), fresh);
    QCOMPARE(list.last()[u"payments"_s].toArray().size(), 2);
}

// Bills name their lab. "  golden LAB " must land on the lab first named "Golden Lab" and keep
// that spelling, while the Arabic name makes a second lab. Settlements then pay the oldest bill
// first.
void TestServerMoney::labsByNameAndSettlementsOldestFirst()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const qint64 patient = m_fixture.addPatient(http);
    const auto bill = [&](const QString &lab, double amount, const QString &date) {
        return http.post(u"/patients/%1/lab-bills"_s.arg(patient),
                         {{u"lab_name"_s, lab},
                          {u"amount"_s, amount},
                          {u"currency"_s, u"USD"_s},
                          {u"date"_s, date}});
    };
    const HttpResult newer = bill(u"Golden Lab"_s, 50, u"2025-03-10"_s);
    const HttpResult older = bill(u"  golden LAB "_s, 30, u"2025-03-01"_s);
    bill(u"مخبر الأرز"_s, 5, u"2025-03-05"_s);
    const qint64 lab = newer.at(u"data.lab_id"_s).toInteger();
    QCOMPARE(older.at(u"data.lab_id"_s).toInteger(), lab);
    QCOMPARE(older.at(u"data.lab_name"_s), QJsonValue(u"Golden Lab"_s));
    QStringList labs;
    for (const QJsonValue &row : http.get(u"/labs"_s).data().toArray())
        labs.append(row[u"name"_s].toString());
    QCOMPARE(labs, (QStringList{u"Golden Lab"_s, u"مخبر الأرز"_s}));

    const auto settle = [&http, lab](double amount) {
        return http.post(u"/labs/%1/payments"_s.arg(lab),
                         {{u"amount"_s, amount}, {u"currency"_s, u"USD"_s}, {u"date"_s, today()}});
    };
    // The lab is owed 50 + 30 = 80, so a settlement of 40 leaves 40.
    QCOMPARE(settle(40).at(u"data.remaining"_s), QJsonValue(40));
    const auto paidOf = [&http, patient] {
        QStringList parts;
        for (const QJsonValue &row :
             http.get(u"/patients/%1/lab-bills"_s.arg(patient)).data().toArray())
            parts.append(u"%1:%2/%3"_s.arg(row[u"date"_s].toString())
                             .arg(row[u"paid"_s].toDouble())
                             .arg(row[u"remaining"_s].toDouble()));
        return parts;
    };
    // The 40 went first to the March 1 bill (30, now fully paid) and then 10 to the March 10 bill.
    // The other lab's 5 is untouched. The rows come newest first.
    QCOMPARE(paidOf(),
             (QStringList{u"2025-03-10:10/40"_s, u"2025-03-05:0/5"_s, u"2025-03-01:30/0"_s}));
    // 40.0001 is one ten-thousandth more than the 40 still owed.
    QCOMPARE(settle(40.0001).status, 422);
    QCOMPARE(settle(40).status, 201);
    // Nothing is owed after the second 40, so even a single unit is refused.
    QCOMPARE(settle(0.0001).status, 422);

    // A deleted bill leaves the settlements with the lab, ahead of its next bill.
    QCOMPARE(http.del(u"/lab-bills/%1"_s.arg(older.at(u"data.id"_s).toInteger())).status, 200);
    // The 80 settled stays with the lab and now covers the 50 bill fully, leaving 30 in hand.
    QCOMPARE(paidOf(), (QStringList{u"2025-03-10:50/0"_s, u"2025-03-05:0/5"_s}));
    // The 30 in hand goes to the new 45 bill, leaving 15.
    QCOMPARE(bill(u"Golden Lab"_s, 45, u"2025-04-01"_s).at(u"data.remaining"_s), QJsonValue(15));
}

// A lab's group in the analytics reply counts only the range's bills in total and paid. Its
// remaining, however, is everything the lab is owed in that currency. Ivory has USD bills of 194
// (January), 100 and 45 (March), plus 500 SYP. Cedar has 60 USD (February).
void TestServerMoney::labGroupsOweTheLabsWholeBalance()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const qint64 patient = m_fixture.addPatient(http, {{u"name"_s, u"Hala"_s}});
    for (const auto &[lab, amount, currency, date] :
         {std::tuple{u"Ivory"_s, 194.0, u"USD"_s, u"2025-01-15"_s},
          std::tuple{u"Ivory"_s, 100.0, u"USD"_s, u"2025-03-10"_s},
          std::tuple{u"Ivory"_s, 45.0, u"USD"_s, u"2025-03-20"_s},
          std::tuple{u"Ivory"_s, 500.0, u"SYP"_s, u"2025-01-20"_s},
          std::tuple{u"Cedar"_s, 60.0, u"USD"_s, u"2025-02-01"_s}})
        created(http,
                u"/patients/%1/lab-bills"_s.arg(patient),
                {{u"lab_name"_s, lab},
                 {u"amount"_s, amount},
                 {u"currency"_s, currency},
                 {u"date"_s, date}});
    const auto march = [&http] {
        return http.get(u"/analytics?from=2025-03-01&to=2025-03-31&currency=USD"_s);
    };
    // Returns an empty object when the lab has no group. The comparisons that follow then fail
    // instead of reading from a missing row.
    const auto group = [](const HttpResult &figures, const QString &lab) {
        for (const QJsonValue &row : figures.at(u"data.lab_groups"_s).toArray()) {
            if (row[u"lab_name"_s] == lab)
                return row.toObject();
        }
        return QJsonObject();
    };

    // March's group holds March's bills, and what remains is all the lab is owed in USD; a lab
    // owed from earlier bills has its group too, with nothing billed in the range.
    HttpResult figures = march();
    // March's USD lab costs are 100 + 45. Remaining is 194 + 100 + 45 = 339, which includes
    // January's bill.
    QCOMPARE(figures.at(u"data.lab_costs"_s).toObject(), (QJsonObject{{u"USD"_s, 145}}));
    QJsonObject ivory = group(figures, u"Ivory"_s);
    QCOMPARE(ivory[u"total"_s], QJsonValue(145));
    QCOMPARE(ivory[u"paid"_s], QJsonValue(0));
    QCOMPARE(ivory[u"remaining"_s], QJsonValue(339));
    QCOMPARE(ivory[u"patients"_s].toArray().size(), 1);
    const QJsonObject cedar = group(figures, u"Cedar"_s);
    QCOMPARE(cedar[u"remaining"_s], QJsonValue(60));
    // Cedar's only bill is from February, so its March group shows what it is owed with nothing
    // billed.
    QCOMPARE(cedar[u"total"_s], QJsonValue(0));
    QCOMPARE(cedar[u"patients"_s].toArray(), QJsonArray());

    // Settling what the group shows leaves it paid; the other currency's balance stays.
    QCOMPARE(http.post(u"/labs/%1/payments"_s.arg(ivory[u"lab_id"_s].toInteger()),
                       {{u"amount"_s, ivory[u"remaining"_s]},
                        {u"currency"_s, u"USD"_s},
                        {u"date"_s, u"2025-03-31"_s}})
                 .status,
             201);
    figures = march();
    ivory = group(figures, u"Ivory"_s);
    QCOMPARE(ivory[u"remaining"_s], QJsonValue(0));
    QCOMPARE(ivory[u"paid"_s], QJsonValue(145));
    QCOMPARE(ivory[u"patients"_s][0][u"remaining"_s], QJsonValue(0));
    // January with no currency filter: Ivory's USD group is present because its 194 bill falls in
    // the range, even though nothing remains. Sorting makes the check independent of the reply's
    // order.
    const HttpResult winter = http.get(u"/analytics?from=2025-01-01&to=2025-01-31"_s);
    QStringList owed;
    for (const QJsonValue &row : winter.at(u"data.lab_groups"_s).toArray())
        owed.append(u"%1 %2 %3"_s.arg(row[u"lab_name"_s].toString(),
                                      row[u"currency"_s].toString(),
                                      row[u"remaining"_s].toVariant().toString()));
    owed.sort();
    QCOMPARE(owed, (QStringList{u"Cedar USD 60"_s, u"Ivory SYP 500"_s, u"Ivory USD 0"_s}));
}

// Any status other than 201 aborts the whole run and prints the path and the server's body. This
// way a refused setup record cannot skew the hand-computed figures.
qint64 TestServerMoney::created(HttpSession &http, const QString &path, const QJsonObject &body)
{
    const HttpResult result = http.post(path, body);
    if (result.status != 201)
        qFatal("%s was refused: %s", qPrintable(path), result.body.constData());
    return result.at(u"data.id"_s).toInteger();
}

// Writes the March 2025 records through the API. Dates the API takes no field for (patient
// created_at, invoice date, appointment status) are then set directly in SQL. Patients: Alia in
// March, Badr and Carla in January, Dina on April 1. Badr's treatments fall on March 31 and April
// 1. Carla's appointment is cancelled.
void TestServerMoney::addAnalyticsRecords(HttpSession &http, qint64 *alia)
{
    Database &db = m_fixture.db();
    QList<qint64> people;
    for (const auto &[name, createdAt] : {std::pair{u"Alia"_s, u"2025-03-05T10:00:00Z"_s},
                                          std::pair{u"Badr"_s, u"2025-01-10T10:00:00Z"_s},
                                          std::pair{u"Carla"_s, u"2025-01-10T10:00:00Z"_s},
                                          std::pair{u"Dina"_s, u"2025-04-01T10:00:00Z"_s}}) {
        people.append(m_fixture.addPatient(http, {{u"name"_s, name}}));
        // The creation time is overwritten after the POST, which is what decides whether a patient
        // counts as new in a range.
        db.exec(u"UPDATE patients SET created_at = ? WHERE id = ?"_s, {createdAt, people.last()});
    }
    const qint64 a = people.at(0), b = people.at(1), c = people.at(2);
    m_fixture.addTreatment(http, b, {{u"date"_s, u"2025-03-31"_s}});
    m_fixture.addTreatment(http, b, {{u"date"_s, u"2025-04-01"_s}});
    m_fixture.addAppointment(http, a, {{u"date"_s, u"2025-03-01"_s}});
    const qint64 cancelled = m_fixture.addAppointment(http, c, {{u"date"_s, u"2025-03-12"_s}});
    db.exec(u"UPDATE appointments SET status = 'cancelled' WHERE id = ?"_s, {cancelled});

    const auto invoice =
        [&](qint64 who, double total, const QString &currency, const QString &made) {
            const qint64 id = created(http,
                                      u"/patients/%1/invoices"_s.arg(who),
                                      {{u"total_amount"_s, total}, {u"currency"_s, currency}});
            // Invoice dates are set here because the invoice POST carries none. This date, not the
            // payment dates, decides whether the invoice counts as a debt in the range.
            db.exec(u"UPDATE invoices SET date = ? WHERE id = ?"_s, {made, id});
            return id;
        };
    const auto pay = [&](qint64 id, double amount, const QString &currency, const QString &date) {
        created(http,
                u"/invoices/%1/payments"_s.arg(id),
                {{u"amount"_s, amount}, {u"date"_s, date}, {u"currency"_s, currency}});
    };
    // March 1 invoice of 10 USD. It is paid 1.10 and 2.20 within March, and 5 on April 1, just
    // outside the range.
    const qint64 first = invoice(a, 10, u"USD"_s, u"2025-03-01"_s);
    pay(first, 1.10, u"USD"_s, u"2025-03-01"_s);
    pay(first, 2.20, u"USD"_s, u"2025-03-31"_s);
    pay(first, 5, u"USD"_s, u"2025-04-01"_s);
    // The SYP invoice is dated February 28, outside March, but its 1000 payment on March 15 counts
    // as March income.
    pay(invoice(b, 5000, u"SYP"_s, u"2025-02-28"_s), 1000, u"SYP"_s, u"2025-03-15"_s);

    for (const auto &[name, amount, currency, date] :
         {std::tuple{u"Gloves"_s, 0.7, u"USD"_s, u"2025-03-31"_s},
          std::tuple{u"Rent"_s, 9.0, u"USD"_s, u"2025-04-01"_s},
          std::tuple{u"Power"_s, 200.0, u"SYP"_s, u"2025-03-01"_s}})
        created(http,
                u"/expenses"_s,
                {{u"name"_s, name},
                 {u"amount"_s, amount},
                 {u"currency"_s, currency},
                 {u"date"_s, date}});
    for (const auto &[who, lab, amount, currency, date] :
         {std::tuple{a, u"Golden Lab"_s, 0.5, u"USD"_s, u"2025-03-10"_s},
          std::tuple{b, u"Golden Lab"_s, 1.0, u"USD"_s, u"2025-02-20"_s},
          std::tuple{b, u"Cedar"_s, 300.0, u"SYP"_s, u"2025-03-20"_s}})
        created(http,
                u"/patients/%1/lab-bills"_s.arg(who),
                {{u"lab_name"_s, lab},
                 {u"amount"_s, amount},
                 {u"currency"_s, currency},
                 {u"date"_s, date}});
    // Relies on the labs list putting Cedar first and Golden Lab second.
    const qint64 golden = http.get(u"/labs"_s).at(u"data[1].id"_s).toInteger();
    // This settlement is dated before March. It first pays Golden Lab's February bill of 1, and
    // the remaining 0.2 goes to Alia's March bill of 0.5.
    created(http,
            u"/labs/%1/payments"_s.arg(golden),
            {{u"amount"_s, 1.2}, {u"currency"_s, u"USD"_s}, {u"date"_s, u"2025-02-25"_s}});
    *alia = a;
}

// Checks March 2025 against addAnalyticsRecords(). Income: USD 3.3, SYP 1000. Expenses: 0.7 and
// 200. Lab costs: 0.5 and 300. Net profit: USD 3.3 − 0.7 − 0.5 = 2.1, SYP 1000 − 200 − 300 = 500.
// The debt is 10 − 1.1 − 2.2 − 5 = 1.7, since April's payment also reduces it.
void TestServerMoney::analyticsFigures()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    qint64 a = 0;
    addAnalyticsRecords(http, &a);

    const HttpResult result = http.get(u"/analytics?from=2025-03-01&to=2025-03-31"_s);
    QCOMPARE(result.status, 200);
    // 1.10 + 2.20 is 3.3 exactly (in doubles it would be 3.3000000000000003), and
    // 3.3 - 0.7 - 0.5 is 2.1 (in doubles 2.0999999999999996).
    QVERIFY2(result.body.contains(R"("income":{"SYP":1000,"USD":3.3})"), result.body.constData());
    QVERIFY(result.body.contains(R"("net_profit":{"SYP":500,"USD":2.1})"));
    const QJsonObject data = result.data().toObject();
    QCOMPARE(data[u"expenses"_s].toObject(), (QJsonObject{{u"SYP"_s, 200}, {u"USD"_s, 0.7}}));
    QCOMPARE(data[u"lab_costs"_s].toObject(), (QJsonObject{{u"SYP"_s, 300}, {u"USD"_s, 0.5}}));
    // The SYP invoice is dated February 28, so it adds no March debt, and its currency shows 0.
    QCOMPARE(data[u"debts"_s].toObject(), (QJsonObject{{u"SYP"_s, 0}, {u"USD"_s, 1.7}}));
    QCOMPARE(result.at(u"data.patients"_s).toObject(),
             (QJsonObject{{u"total"_s, 2}, {u"new"_s, 1}}));
    QCOMPARE(result.at(u"data.treatments.total"_s), QJsonValue(1));
    QCOMPARE(result.at(u"data.appointments.total"_s), QJsonValue(1));

    const auto column = [&data](const QString &list, const QString &key) {
        QStringList values;
        for (const QJsonValue &row : data[list].toArray())
            values.append(row[key].toVariant().toString());
        return values.join(u' ');
    };
    // Income items come newest first: March 31 (2.2), March 15 (1000), March 1 (1.1).
    QCOMPARE(column(u"income_items"_s, u"amount"_s), u"2.2 1000 1.1"_s);
    QCOMPARE(column(u"income_items"_s, u"patient_name"_s), u"Alia Badr Alia"_s);
    // Rent is dated April 1, so only Gloves (March 31) and Power (March 1) remain, newest first.
    QCOMPARE(column(u"expense_items"_s, u"name"_s), u"Gloves Power"_s);
    QCOMPARE(column(u"debt_items"_s, u"remaining_amount"_s), u"1.7"_s);
    QCOMPARE(column(u"debt_items"_s, u"date"_s), u"2025-03-01"_s);
    QCOMPARE(column(u"lab_groups"_s, u"lab_name"_s), u"Cedar Golden Lab"_s);
    // Golden Lab's 1.2 paid the February bill (1) first, then 0.2 of March's 0.5.
    const QJsonObject goldenGroup = data[u"lab_groups"_s].toArray().at(1).toObject();
    QCOMPARE(goldenGroup[u"total"_s], QJsonValue(0.5));
    QCOMPARE(goldenGroup[u"paid"_s], QJsonValue(0.2));
    QCOMPARE(goldenGroup[u"remaining"_s], QJsonValue(0.3));
    QCOMPARE(goldenGroup[u"patients"_s].toArray(),
             (QJsonArray{QJsonObject{{u"patient_name"_s, u"Alia"_s},
                                     {u"patient_id"_s, a},
                                     {u"total"_s, 0.5},
                                     {u"paid"_s, 0.2},
                                     {u"remaining"_s, 0.3}}}));

    // One currency narrows every figure and list.
    const HttpResult usd = http.get(u"/analytics?from=2025-03-01&to=2025-03-31&currency=USD"_s);
    // With currency=USD, SYP disappears from the totals, the Cedar group and the Power expense
    // drop out, and income keeps Alia's two payments.
    QCOMPARE(usd.at(u"data.income"_s).toObject(), (QJsonObject{{u"USD"_s, 3.3}}));
    QCOMPARE(usd.at(u"data.income_items"_s).toArray().size(), 2);
    QCOMPARE(usd.at(u"data.lab_groups"_s).toArray().size(), 1);
    QCOMPARE(usd.at(u"data.expense_items"_s).toArray().size(), 1);

    // The range's edges: a day on either side of them counts nothing of the above.
    const HttpResult after = http.get(u"/analytics?from=2025-04-01&to=2025-04-01"_s);
    QCOMPARE(after.at(u"data.income"_s).toObject(), (QJsonObject{{u"SYP"_s, 0}, {u"USD"_s, 5}}));
    QCOMPARE(after.at(u"data.expenses.USD"_s), QJsonValue(9));
    QCOMPARE(after.at(u"data.patients.new"_s), QJsonValue(1));
}

// With no range given, the reply covers the current calendar month. For example, 2025-02-01 plus
// one month minus one day is 2025-02-28. addMoney()'s 40 USD payment and its new patient both fall
// today, so they fall in the range.
void TestServerMoney::analyticsDefaultsToThisMonth()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    addMoney(m_fixture, *account.http);
    const QDate now = QDate::currentDate();
    const QDate first(now.year(), now.month(), 1);
    const HttpResult result = account.http->get(u"/analytics"_s);
    QCOMPARE(result.at(u"data.from"_s).toString(), first.toString(u"yyyy-MM-dd"_s));
    QCOMPARE(result.at(u"data.to"_s).toString(),
             first.addMonths(1).addDays(-1).toString(u"yyyy-MM-dd"_s));
    QCOMPARE(result.at(u"data.income.USD"_s), QJsonValue(40));
    QCOMPARE(result.at(u"data.patients.new"_s), QJsonValue(1));
}

// Twenty-four payments of 9 each go to a 100 USD invoice, alternating between a server on this
// thread and one on its own thread, both using one database file. 11 × 9 = 99 fits, but a twelfth
// payment would make 108. Exactly 11 must be taken and 13 refused with 422.
void TestServerMoney::concurrentPaymentsNeverExceedTheTotal()
{
    // Two servers on one database file, each on a thread of its own with its own connection, as
    // workers would be: payments reach both at once.
    QTemporaryDir data;
    ServerConfig config;
    config.databasePath = data.filePath(u"shared.sqlite"_s);
    config.dataDir = data.path();
    config.passwordIterations = 1000;
    // This server runs on the test's own thread. Its requests are only handled while the QTRY
    // macro below spins the event loop.
    PracticeServer near(config);
    const quint16 nearPort = near.start();
    ServerOnThread far(config);
    const quint16 farPort = far.port();
    QVERIFY(nearPort != 0 && farPort != 0);

    HttpSession http(QUrl(u"http://127.0.0.1:%1/api"_s.arg(nearPort)));
    http.token = http.post(u"/auth/register"_s,
                           {{u"name"_s, u"Dr. Race"_s},
                            {u"phone"_s, u"+963944777001"_s},
                            {u"email"_s, u"race@example.test"_s},
                            {u"gender"_s, u"male"_s},
                            {u"password"_s, u"secret-pass"_s},
                            {u"password_confirmation"_s, u"secret-pass"_s},
                            {u"clinic_name"_s, u"Race"_s}})
                     .at(u"data.token"_s)
                     .toString();
    const qint64 patient
        = http.post(u"/patients"_s, {{u"name"_s, u"P"_s}}).at(u"data.id"_s).toInteger();
    const qint64 invoice = http.post(u"/patients/%1/invoices"_s.arg(patient),
                                     {{u"total_amount"_s, 100}, {u"currency"_s, u"USD"_s}})
                               .at(u"data.id"_s)
                               .toInteger();
    QVERIFY(invoice > 0);

    // Twenty-four payments of 9 sent at once, half to each server: eleven fit into 100.
    QNetworkAccessManager network;
    const QByteArray body = QJsonDocument(QJsonObject{{u"amount"_s, 9},
                                                      {u"date"_s, today()},
                                                      {u"currency"_s, u"USD"_s}})
                                .toJson(QJsonDocument::Compact);
    QList<QNetworkReply *> replies;
    // Odd i goes to farPort and even i to nearPort, so each server receives 12 requests. All are
    // posted before any reply is awaited.
    for (int i = 0; i < 24; ++i) {
        QNetworkRequest request(
            QUrl(u"http://127.0.0.1:%1/api/invoices/%2/payments"_s.arg(i % 2 ? farPort : nearPort)
                     .arg(invoice)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
        request.setRawHeader("Authorization", "Bearer " + http.token.toLatin1());
        replies.append(network.post(request, body));
    }
    // Waits up to 30 seconds, processing events meanwhile, which lets the near server and the
    // network replies make progress.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(replies.cbegin(),
                                         replies.cend(),
                                         [](const QNetworkReply *reply) {
                                             return reply->isFinished();
                                         }),
                             30000);
    int accepted = 0;
    int refused = 0;
    for (QNetworkReply *reply : replies) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        accepted += status == 201;
        refused += status == 422;
        // The replies belong to the caller, so each is deleted once its status has been read.
        delete reply;
    }
    QCOMPARE(accepted, 11);
    QCOMPARE(refused, 13);
    const HttpResult after = http.get(u"/patients/%1/invoices"_s.arg(patient));
    // The sum paid must land exactly on 11 × 9, and exactly 11 payment rows must exist. Neither a
    // lost nor an extra payment is allowed.
    QCOMPARE(after.at(u"data[0].paid_amount"_s), QJsonValue(99));
    QCOMPARE(after.at(u"data[0].payments"_s).toArray().size(), 11);
}

// Each row names the table the filler row goes into and the column its sum uses. {amount} in the
// body is replaced with each amount sent.
void TestServerMoney::totalsBeyondWhatFiguresHoldAreRefused_data()
{
    // The clinic already holds, in one row, all but the largest amount of what a total may reach.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body"); // {amount} stands for the amount sent
    QTest::addColumn<QString>("field");
    QTest::newRow("expense") << u"expenses"_s << "POST"_ba << u"/expenses"_s
                             << uR"({"name":"Rent","amount":{amount},"currency":"USD","date":"{today}"})"_s
                             << u"amount"_s;
    QTest::newRow("invoice") << u"invoices"_s << "POST"_ba << u"/patients/{patient}/invoices"_s
                             << uR"({"total_amount":{amount},"currency":"USD"})"_s
                             << u"total_amount"_s;
    QTest::newRow("invoice changed")
        << u"invoices"_s << "PUT"_ba << u"/invoices/{invoice}"_s
        << uR"({"total_amount":{amount},"currency":"USD"})"_s << u"total_amount"_s;
    QTest::newRow("lab bill")
        << u"lab_bills"_s << "POST"_ba << u"/patients/{patient}/lab-bills"_s
        << uR"({"lab_name":"Golden Lab","amount":{amount},"currency":"USD","date":"{today}"})"_s
        << u"amount"_s;
}

// Uses a fresh fixture, so the filler row and the count check below see only this clinic's
// records. The filler brings the clinic's USD sum for the table to exactly one largest amount
// below Money::maxTotal. Sending 1000000000000 then reaches the bound exactly.
void TestServerMoney::totalsBeyondWhatFiguresHoldAreRefused()
{
    QFETCH(QString, table);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, field);
    ServerFixture fixture;
    ServerFixture::Account account = fixture.registerAccount();
    HttpSession &http = *account.http;
    const Ids ids = addMoney(fixture, http);
    // The row that fills the total: the records addMoney() made count too, so it is sized from
    // what they already add up to; the changed invoice's own total leaves the sum.
    const qint64 largest = Money::maxWhole * Money::unitsPerWhole;
    const QString column = table == u"invoices" ? u"total_amount"_s : u"amount"_s;
    // A PUT replaces the invoice's own total, so that row is left out of the sum already present.
    const QString mine = method == "PUT" ? u" AND id <> %1"_s.arg(ids.invoice) : QString();
    const qint64 present = fixture.db()
                               .scalar(u"SELECT COALESCE(SUM(%1), 0) FROM %2 WHERE clinic_id = ? "
                                       "AND currency = 'USD'%3"_s.arg(column, table, mine),
                                       {account.clinicId})
                               .toLongLong();
    // For example, with maxTotal M and addMoney()'s 300 USD expense (3000000 units) present, the
    // filler for expenses is M − 1e16 − 3000000.
    const qint64 filler = Money::maxTotal - largest - present;
    // The filler is written straight into the table with SQL rather than through the API.
    if (table == u"expenses")
        fixture.db().exec(u"INSERT INTO expenses (clinic_id, name, amount, currency, date, "
                          "created_at) VALUES (?, 'Fill', ?, 'USD', ?, ?)"_s,
                          {account.clinicId, filler, today(), today()});
    else if (table == u"invoices")
        fixture.db().exec(u"INSERT INTO invoices (clinic_id, patient_id, total_amount, currency, "
                          "date, created_at, updated_at) VALUES (?, ?, ?, 'USD', ?, ?, ?)"_s,
                          {account.clinicId, ids.patient, filler, today(), today(), today()});
    else
        fixture.db()
            .exec(u"INSERT INTO lab_bills (clinic_id, patient_id, lab_id, amount, "
                  "currency, date, created_at, updated_at) "
                  "VALUES (?, ?, ?, ?, 'USD', ?, ?, ?)"_s,
                  {account.clinicId, ids.patient, ids.lab, filler, today(), today(), today()});

    const auto send = [&](const QString &amount) {
        QString text = fill(body, ids);
        text.replace(u"{amount}"_s, amount);
        return http.send(method, fill(path, ids), jsonBody(text));
    };
    const auto rows = [&] {
        return fixture.db().scalar(
            u"SELECT COUNT(*) || '/' || SUM(%1) FROM %2"_s.arg(column, table));
    };
    // Exactly up to the bound is taken; a ten-thousandth more is refused, with nothing written.
    const HttpResult full = send(u"1000000000000"_s);
    QCOMPARE(full.status, method == "PUT" ? 200 : 201);
    const QVariant before = rows();
    // One ten-thousandth past the bound. The PUT sends the whole total again, so its extra unit
    // sits on top of 1000000000000.
    const HttpResult over = send(method == "PUT" ? u"1000000000000.0001"_s : u"0.0001"_s);
    const QString wrong = refusalMismatch(over, field);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The refused request must add no row and change no sum.
    QCOMPARE(rows(), before);
}

// Checks sums that overflow 64 bits. 923 × 1e16 units is 9.23e18, which is above 2^63 − 1 (about
// 9.223e18). Expenses, lab costs, debts, net profit, the lab group total and the unpaid summary
// must still report 923 × 1000000000000.
void TestServerMoney::figuresOfStoredRecordsPastSixtyFourBitsStayExact()
{
    // 923 records of the largest amount in each table, as a database written before the totals
    // were bounded may hold: together beyond 2^63 units.
    ServerFixture fixture;
    ServerFixture::Account account = fixture.registerAccount();
    HttpSession &http = *account.http;
    const Ids ids = addMoney(fixture, http);
    // A recursive count from 1 to 923. Selecting from it inserts one row per number.
    const QString rows = u"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 923) SELECT i FROM n)"_s;
    const qint64 largest = Money::maxWhole * Money::unitsPerWhole;
    fixture.db().exec(u"INSERT INTO expenses (clinic_id, name, amount, currency, date, created_at) "
                      "SELECT ?, 'Big', ?, 'SYP', ?, ? FROM "_s
                          + rows,
                      {account.clinicId, largest, today(), today()});
    fixture.db().exec(u"INSERT INTO lab_bills (clinic_id, patient_id, lab_id, amount, currency, "
                      "date, created_at, updated_at) SELECT ?, ?, ?, ?, 'SYP', ?, ?, ? FROM "_s
                          + rows,
                      {account.clinicId, ids.patient, ids.lab, largest, today(), today(), today()});
    fixture.db().exec(u"INSERT INTO invoices (clinic_id, patient_id, total_amount, currency, date, "
                      "created_at, updated_at) SELECT ?, ?, ?, 'SYP', ?, ?, ? FROM "_s
                          + rows,
                      {account.clinicId, ids.patient, largest, today(), today(), today()});

    // 9.23e14 is far below 2^53, so a double holds it without rounding.
    const double sum = 923.0 * Money::maxWhole; // exact as a double
    const HttpResult figures = http.get(u"/analytics?from=%1&to=%1&currency=SYP"_s.arg(today()));
    QCOMPARE(figures.status, 200);
    QCOMPARE(figures.at(u"data.expenses.SYP"_s).toDouble(), sum);
    QCOMPARE(figures.at(u"data.lab_costs.SYP"_s).toDouble(), sum);
    QCOMPARE(figures.at(u"data.debts.SYP"_s).toDouble(), sum);
    // There is no SYP income, so net profit is minus the expenses and minus the lab costs, each
    // equal to sum.
    QCOMPARE(figures.at(u"data.net_profit.SYP"_s).toDouble(), -2 * sum);
    QCOMPARE(figures.at(u"data.lab_groups[0].total"_s).toDouble(), sum);
    const HttpResult unpaid = http.get(u"/patients/%1/unpaid-summary"_s.arg(ids.patient));
    QCOMPARE(unpaid.at(u"data.totals[0].currency"_s).toString(), u"SYP"_s);
    QCOMPARE(unpaid.at(u"data.totals[0].remaining"_s).toDouble(), sum);

    // A settlement of one largest amount is taken, and it reduces what the lab is owed by exactly
    // maxWhole.
    const HttpResult settled = http.post(u"/labs/%1/payments"_s.arg(ids.lab),
                                         {{u"amount"_s, 1e12}, {u"currency"_s, u"SYP"_s}});
    QCOMPARE(settled.status, 201);
    QCOMPARE(settled.at(u"data.remaining"_s).toDouble(), sum - Money::maxWhole);
}

// Serves the feed from testFeed() through /home. Image names become /feed/ URLs, and a missing
// image or link becomes an empty string. Picture bytes are fetched back and compared. Ad clicks
// are counted only for ads in the feed.
void TestServerMoney::homeFeedAndItsPictures()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const HttpResult home = http.get(u"/home"_s);
    QCOMPARE(home.at(u"data.news_enabled"_s), QJsonValue(false)); // the feed's own switch
    QCOMPARE(home.at(u"data.ads_enabled"_s), QJsonValue(true));   // from the public settings
    QCOMPARE(home.at(u"data.ads[0].image_url"_s), QJsonValue(u"/feed/tiny.png"_s));
    QCOMPARE(home.at(u"data.ads[1].image_url"_s), QJsonValue(u""_s));
    QCOMPARE(home.at(u"data.ads[1].link_url"_s), QJsonValue(u""_s));
    QCOMPARE(home.at(u"data.rates.currencies[0].buy"_s), QJsonValue(14750.5));

    const HttpResult picture = http.fetch(home.at(u"data.news[0].image_url"_s).toString());
    QCOMPARE(picture.status, 200);
    QCOMPARE(picture.contentType, "image/png"_ba);
    QCOMPARE(picture.body, ServerFixture::tinyPng());
    // The feed file itself, an encoded "../" path and the bare folder must all be refused with
    // 404, even though they sit in or name that folder.
    for (const QString &path : {u"/feed/feed.json"_s, u"/feed/..%2Ffeed%2Ftiny.png"_s, u"/feed/"_s})
        QCOMPARE(http.fetch(path).status, 404);

    QCOMPARE(http.post(u"/ads/9/click"_s).status, 200);
    // m_fixture is shared, so this count of 2 holds only while no other test clicks ad 9.
    QCOMPARE(http.post(u"/ads/9/click"_s).at(u"data.clicks"_s), QJsonValue(2));
    // Ad 8 is not in the feed. It gets 404 and no click row is written.
    QCOMPARE(http.post(u"/ads/8/click"_s).status, 404);
    QCOMPARE(m_fixture.db().scalar(u"SELECT COUNT(*) FROM ad_clicks WHERE ad_id = 8"_s).toInt(), 0);
}

// A fixture built with settings only and no feed. The ads switch follows the settings' false, and
// the ads and rates lists come back as empty arrays.
void TestServerMoney::withoutFeedTheSwitchesComeFromTheSettings()
{
    ServerFixture plain(QJsonObject{{u"ads_enabled"_s, false}});
    ServerFixture::Account account = plain.registerAccount();
    const HttpResult home = account.http->get(u"/home"_s);
    QCOMPARE(home.at(u"data.ads_enabled"_s), QJsonValue(false));
    QCOMPARE(home.at(u"data.rates_enabled"_s), QJsonValue(true));
    QCOMPARE(home.at(u"data.ads"_s), QJsonValue(QJsonArray()));
    QCOMPARE(home.at(u"data.rates.currencies"_s), QJsonValue(QJsonArray()));
    // With no feed there are no ads, so any id is 404.
    QCOMPARE(account.http->post(u"/ads/1/click"_s).status, 404);
}

// Each feed must make HomeFeed::load throw. reason is text that must appear in the exception's
// message.
void TestServerMoney::unusableFeedFiles_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not JSON") << "{\"ads\": ["_ba << u"not a JSON object"_s;
    QTest::newRow("ad without id") << R"({"ads":[{"title":"x"}]})"_ba << u"id"_s;
    QTest::newRow("two ads, one id") << R"({"ads":[{"id":1},{"id":1}]})"_ba << u"id"_s;
    QTest::newRow("picture outside the folder")
        << R"({"news":[{"image":"../secret.png"}]})"_ba << u"plain file name"_s;
    QTest::newRow("picture missing")
        << R"({"ads":[{"id":1,"image":"gone.png"}]})"_ba << u"no picture"_s;
    // feed.json is itself in the image folder, so this picture exists but is not an image.
    QTest::newRow("picture not an image")
        << R"({"ads":[{"id":1,"image":"feed.json"}]})"_ba << u"no picture"_s;
    QTest::newRow("rate as text") << R"({"rates":{"currencies":[{"code":"USD","buy":"14750"}]}})"_ba
                                  << u"buy must be a number"_s;
    QTest::newRow("switch as text") << R"({"ads_enabled":"1"})"_ba << u"true or false"_s;
}

// Writes the bad feed as feed.json inside the image folder of a temporary data directory, then
// loads it. Loading must throw std::runtime_error with the expected reason. If it returns
// normally, the row fails.
void TestServerMoney::unusableFeedFiles()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, reason);
    QTemporaryDir data;
    // The picture rows resolve image names against this folder, and that is why "feed.json" can be
    // named as a picture.
    const QDir folder(HomeFeed::imageFolder(data.path()));
    QVERIFY(folder.mkpath(u"."_s));
    QFile file(folder.filePath(u"feed.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(feed);
    file.close();
    try {
        HomeFeed::load(file.fileName(), data.path());
        QFAIL("the feed was taken");
    } catch (const std::runtime_error &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
    }
}

// Runs the test object with a non-GUI application, whose event loop the HTTP sessions and QTRY
// macros depend on.
QTEST_GUILESS_MAIN(TestServerMoney)
#include "tst_server_money.moc"
