// The demo practice's money: invoices in both currencies (paid, part paid, unpaid) with
// payments over the last three months, lab bills at three labs with part settlements, the
// clinic's expenses, and the demo home feed.
#include "demo_seeder.h"

#include "database.h"
#include "home_feed.h"
#include "ledger.h"
#include "money.h"
#include "records.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace DemoSeeder {

namespace {

// The number of raw stored units in one whole dollar or pound. Every amount below is a count of
// these units.
constexpr qint64 unit = Money::unitsPerWhole;
constexpr int historyDays = 85; // about three months back from today

// Dates are stored as yyyy-MM-dd text on every row this file writes.
QString day(const QDate &date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

// The state every helper shares: the database, the clinic the rows belong to, and one generator
// whose draws, taken in a fixed order, repeat for a given seed. It also holds today, read once so
// that all rows agree on it.
struct Demo
{
    const Database &db;
    qint64 clinicId;
    QRandomGenerator random;
    QDate today = QDate::currentDate();

    // A day from 0 to `most` days before today, both ends included.
    QDate daysBack(int most) { return today.addDays(-random.bounded(0, most + 1)); }
    // A day from `from` to today inclusive; `from` must not lie after today. pay() feeds each
    // result back in, so a later part of a payment is never dated before an earlier one.
    QDate between(const QDate &from)
    {
        return from.addDays(random.bounded(0, from.daysTo(today) + 1));
    }

    // Picks an invoice total. For dollars it is one of ten whole amounts, and a quarter of the
    // time half a dollar more, so 275 can become 275.50. For pounds it is one of five amounts.
    qint64 invoiceTotal(bool usd)
    {
        static const qint64 dollars[] = {50, 80, 120, 150, 200, 275, 350, 450, 600, 900};
        static const qint64 pounds[] = {150000, 250000, 400000, 750000, 1200000};
        if (usd) {
            const qint64 whole = dollars[random.bounded(10)] * unit;
            return random.bounded(4) == 0 ? whole + unit / 2 : whole; // now and then .50
        }
        return pounds[random.bounded(5)] * unit;
    }

    // Payments are made in whole dollars, or in thousands of pounds.
    static qint64 step(const QString &currency) { return currency == u"USD" ? unit : 1000 * unit; }

    // Splits `amount` into up to `parts` payment rows. For example, 451 dollars in 3 parts: 451/3
    // rounds down to 150, which leaves 301; 301/2 rounds down to 150, which leaves 151; the last
    // part takes all 151.
    void pay(qint64 invoiceId, const QString &currency, const QDate &made, qint64 amount, int parts)
    {
        qint64 left = amount;
        QDate date = made;
        for (int part = parts; part > 0 && left > 0; --part) {
            // Round shares for every part but the last, which takes the rest exactly.
            const qint64 share = part == 1 ? left : left / part / step(currency) * step(currency);
            // A part whose rounded share comes to zero writes nothing and leaves its amount to the
            // parts after it.
            if (share <= 0)
                continue;
            // The first part of a payment made in several parts carries a fixed note. Every other
            // part stores a null string.
            db.insert(
                u"INSERT INTO payments (invoice_id, amount, currency, date, notes, created_at) "
                "VALUES (?, ?, ?, ?, ?, ?)"_s,
                {invoiceId,
                 share,
                 currency,
                 day(date = between(date)),
                 part == parts && parts > 1 ? QVariant(u"دفعة أولى"_s)
                                            : QVariant(QMetaType(QMetaType::QString)),
                 Records::nowUtc()});
            left -= share;
        }
    }

    // Writes one invoice dated within the history window, then pays it according to a draw from 0
    // to 19.
    void invoice(qint64 patientId, bool usd)
    {
        const QString currency = usd ? u"USD"_s : u"SYP"_s;
        const qint64 total = invoiceTotal(usd);
        const QDate made = daysBack(historyDays);
        const qint64 id = db.insert(
            u"INSERT INTO invoices (clinic_id, patient_id, total_amount, currency, notes, date, "
            "created_at, updated_at) VALUES (?, ?, ?, ?, NULL, ?, ?, ?)"_s,
            {clinicId, patientId, total, currency, day(made), Records::nowUtc(), Records::nowUtc()});
        // A draw below 8 (40%) pays the invoice in full in one to three parts. A draw of 8 to 14
        // (35%) pays 30% to 70%, rounded down to the step, in one or two parts; for example,
        // 750000 pounds with a draw of 3 pays 225000. A draw of 15 to 19 leaves the invoice
        // unpaid.
        const int state = random.bounded(20);
        if (state < 8) // paid in full
            pay(id, currency, made, total, random.bounded(1, 4));
        else if (state < 15) // part paid
            pay(id,
                currency,
                made,
                total * random.bounded(3, 8) / 10 / step(currency) * step(currency),
                random.bounded(1, 3));
    }

    // A lab bill for a patient. In dollars it is one of five whole amounts, a third of the time
    // with 5000 raw units added; in pounds it is 90000 or 150000. Half of the bills fall in the
    // last 25 days, the rest anywhere in the history window.
    void labBill(qint64 patientId, qint64 labId, bool usd)
    {
        static const qint64 dollars[] = {40, 60, 85, 120, 180};
        const qint64 amount = usd ? dollars[random.bounded(5)] * unit
                                        + (random.bounded(3) == 0 ? 5000 : 0)
                                  : (random.bounded(2) ? 90000 : 150000) * unit;
        db.insert(u"INSERT INTO lab_bills (clinic_id, patient_id, lab_id, amount, currency, date, "
                  "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                  {clinicId,
                   patientId,
                   labId,
                   amount,
                   usd ? u"USD"_s : u"SYP"_s,
                   day(daysBack(random.bounded(2) ? 25 : historyDays)),
                   Records::nowUtc(),
                   Records::nowUtc()});
    }

    // Pays each lab part of what it is owed in each currency, in one or two settlements.
    void settleLabs(const QList<qint64> &labs)
    {
        for (const qint64 labId : labs) {
            for (const QString &currency : {u"USD"_s, u"SYP"_s}) {
                // The demo's bills are small: their sum is well inside 64 bits.
                const auto owed = qint64(Ledger::owedToLab(db, labId, currency).units());
                // Settles 40% to 80% of what Ledger::owedToLab reports, rounded down to the step.
                // For example, 300 dollars owed with a draw of 6 settles 180.
                const qint64 settled = owed * random.bounded(4, 9) / 10 / step(currency)
                                       * step(currency);
                // A lab that is owed nothing in a currency, or less than one step after the cut,
                // gets no payment row.
                if (settled <= 0)
                    continue;
                const int parts = random.bounded(1, 3);
                // The last part takes what the rounded shares leave. For example, 171 dollars in 2
                // parts is paid as 85 and then 86.
                const qint64 share = settled / parts / step(currency) * step(currency);
                for (int part = 0; part < parts; ++part) {
                    // Settlement dates are drawn on their own within the last 60 days and are not
                    // tied to the dates of the bills.
                    db.insert(u"INSERT INTO lab_payments (clinic_id, lab_id, amount, currency, "
                              "date, created_at) VALUES (?, ?, ?, ?, ?, ?)"_s,
                              {clinicId,
                               labId,
                               part + 1 == parts ? settled - share * part : share,
                               currency,
                               day(daysBack(60)),
                               Records::nowUtc()});
                }
            }
        }
    }

    void expense(const QString &name,
                 const QVariant &type,
                 qint64 amount,
                 const QString &currency,
                 const QDate &date)
    {
        // The fixed monthly days can fall later than today in the current month. For example,
        // electricity on the 10th when today is the 4th is skipped.
        if (date > today)
            return;
        db.insert(u"INSERT INTO expenses (clinic_id, name, type, amount, currency, date, "
                  "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                  {clinicId, name, type, amount, currency, day(date), Records::nowUtc()});
    }

    // Rent, salary and electricity fall on the 1st, 2nd and 10th of the current month and of the
    // two months before it. Four one-off expenses follow on random days, and the last one has a
    // null type.
    void expenses()
    {
        const QDate month(today.year(), today.month(), 1);
        for (int back = 0; back < 3; ++back) {
            const QDate first = month.addMonths(-back);
            expense(u"إيجار العيادة"_s, u"rent"_s, 300 * unit, u"USD"_s, first);
            expense(u"راتب المساعدة"_s, u"salary"_s, 1500000 * unit, u"SYP"_s, first.addDays(1));
            expense(u"فاتورة الكهرباء"_s, u"bills"_s, 175000 * unit, u"SYP"_s, first.addDays(9));
        }
        expense(u"مواد حشو ضوئي"_s, u"materials"_s, 852500, u"USD"_s, daysBack(20));
        expense(u"قفازات وكمامات"_s, u"materials"_s, 42 * unit, u"USD"_s, daysBack(40));
        expense(u"شحن طبعات إلى المخبر"_s, u"lab"_s, 20000 * unit, u"SYP"_s, daysBack(25));
        expense(u"صيانة الكرسي"_s,
                QVariant(QMetaType(QMetaType::QString)),
                65 * unit,
                u"USD"_s,
                daysBack(70));
    }
};

} // namespace

// XOR with a fixed constant gives the money its own random sequence, different from the one
// seedDemo draws from the same seed, but still fixed by it.
void seedMoney(const Database &db, qint64 clinicId, quint32 seed)
{
    Demo demo{db, clinicId, QRandomGenerator(seed ^ 0x6d6f6e65u)};
    QList<qint64> patients;
    // Patients are read in id order, so a given seed assigns the same draws to the same patients.
    QSqlQuery rows = db.exec(u"SELECT id FROM patients WHERE clinic_id = ? ORDER BY id"_s,
                             {clinicId});
    while (rows.next())
        patients.append(rows.value(0).toLongLong());

    // The three labs that every lab bill and settlement is drawn from, each found for this clinic
    // by name.
    const QList<qint64> labs = {Ledger::labFor(db, clinicId, u"مخبر الأرز"_s),
                                Ledger::labFor(db, clinicId, u"Golden Lab"_s),
                                Ledger::labFor(db, clinicId, u"مخبر النخبة"_s)};
    // Every fifth patient, at index 4, 9 and so on, gets nothing. The others get one or two
    // invoices, 60% of them in dollars. Even-indexed patients also get one lab bill at a random
    // lab, 70% of them in dollars.
    for (int i = 0; i < patients.size(); ++i) {
        if (i % 5 == 4)
            continue; // some patients owe nothing and were never billed
        const int invoices = demo.random.bounded(1, 3);
        for (int n = 0; n < invoices; ++n)
            demo.invoice(patients.at(i), demo.random.bounded(10) < 6);
        if (i % 2 == 0)
            demo.labBill(patients.at(i),
                         labs.at(demo.random.bounded(3)),
                         demo.random.bounded(10) < 7);
    }
    // Settlements come after every bill is written, so the owed amounts include all of the bills.
    demo.settleLabs(labs);
    demo.expenses();
}

// Copies every file in the :/demo/feed resource folder into `folder`, making the folder if needed.
// It throws std::runtime_error when the folder cannot be made, when the resource holds no file, or
// when a copy fails.
void writeDemoFeed(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the feed folder");
    const QStringList files = QDir(u":/demo/feed"_s).entryList(QDir::Files, QDir::Name);
    if (files.isEmpty())
        throw std::runtime_error("the demo feed is missing from the program");
    for (const QString &name : files) {
        const QString target = QDir(folder).filePath(name);
        // QFile::copy does not overwrite an existing file, so the old copy is removed first. If
        // the removal fails, the copy fails too and the function throws.
        QFile::remove(target);
        if (!QFile::copy(u":/demo/feed/"_s + name, target))
            throw std::runtime_error("cannot write the demo feed into " + folder.toStdString());
        // Sets owner read and write, and read for group and others, whatever permissions the copy
        // came with.
        QFile::setPermissions(target,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                  | QFile::ReadOther);
    }
}

} // namespace DemoSeeder
