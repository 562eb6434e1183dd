// The practice's own screens against the real local practice server with the demo practice, as a
// user drives them: the clinic accounts with a lab settlement and an expense, and the appointments
// calendar. What a screen shows is compared with what the server holds, and what it writes is read
// back from the server.
#include "e2e_practice.h"
#include "page_probes.h"

#include "core/widgets/page_toolbar.h"
#include "core/widgets/recycled_list.h"
#include "features/accounts/accounts_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// A label's text without the direction marks that keep numbers in their order.
QString plain(QString text)
{
    // Every left-to-right and right-to-left mark and isolate control is removed, so a tile's
    // figure compares equal to QString::number of the server's value.
    for (const char16_t mark : {u'\u200e', u'\u200f', u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

// Dates go out in query strings and come back from the server as yyyy-MM-dd, so this string
// compares directly with what the server returns.
QString day(QDate date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

QDate firstOfMonth()
{
    const QDate today = QDate::currentDate();
    // Keeps today's year and month with day 1, the start of this month's range for the lab groups
    // and the bookings.
    return {today.year(), today.month(), 1};
}

// Scrolls the accounts page, as a user would, until the heading of a section stands at the top
// of its list (the rows below the window are made only as they come into view).
bool scrollToSection(QWidget *page, const QString &section)
{
    // The page must be an AccountsScreen holding an accountsBody list. It must also have data that
    // finished loading within 10 seconds; otherwise the section counts as not found.
    auto *screen = qobject_cast<AccountsScreen *>(page);
    auto *list = page->findChild<RecycledList *>(u"accountsBody"_s);
    if (!screen || !list
        || !QTest::qWaitFor([screen] { return screen->data() && !screen->isLoading(); }, 10000))
        return false;
    // Each row is scrolled to in turn because rowWidget gives a widget only for rows currently
    // built; the row whose widget carries the section's object name is the heading.
    for (int row = 0; row < list->count(); ++row) {
        list->scrollToRow(row);
        const QWidget *shown = list->rowWidget(row);
        if (shown && shown->objectName() == section) {
            // Setting the scroll bar to the row's top puts the heading at the top of the viewport,
            // not wherever scrollToRow left it.
            list->verticalScrollBar()->setValue(list->rowTop(row));
            return true;
        }
    }
    return false;
}

} // namespace

// QtTest runs these slots in declaration order; each test signs in with its own E2eProgram against
// the instance from E2ePractice::shared().
class TestE2ePractice final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Turns off Qt's general UI effects for the whole run, so no animation stands between a
        // click and the widget it should bring up.
        QApplication::setEffectEnabled(Qt::UI_General, false);
        // A server that did not come up fails here, with its startup log as the failure message.
        QVERIFY2(E2ePractice::shared().isRunning(), qPrintable(E2ePractice::shared().startupLog()));
    }

    void accountsSettleALabAndAddAnExpense_data();
    void accountsSettleALabAndAddAnExpense();
    void appointmentsNameTheirPatients_data();
    void appointmentsNameTheirPatients();
    void appointmentFormBooksWhatWasChosen();
    void analyticsShowsTheServersFigures();
    void homeShowsTheServersFiguresAndFeed();
};

void TestE2ePractice::accountsSettleALabAndAddAnExpense_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("lab");
    QTest::addColumn<QString>("owed");    // the group's status before the settlement
    QTest::addColumn<QString>("settled"); // and after it
    QTest::addColumn<QString>("expense"); // the expense's row, as its accessible name
    QTest::addColumn<QString>("typed");   // its amount as typed, 72.5
    // The owed status follows from the two bills posted below: 194 + 145 = 339 remaining. Only
    // today's 145 counts as this month's lab cost.
    QTest::newRow("en") << u"en"_s << u"Ivory Lab"_s << u"Remaining 339 USD · Lab cost 145 USD"_s
                        << u"This account is fully settled"_s << u"Autoclave repair, 72.50 USD"_s
                        << u"72.5"_s;
    // The Arabic row types the amount in Arabic-Indic digits with the Arabic decimal separator,
    // yet the server must still store 72.5.
    QTest::newRow("ar") << u"ar"_s << u"مخبر العاج"_s
                        << u"المتبقي 339 دولار · كلفة المخبر 145 دولار"_s
                        << u"الحساب مسدد بالكامل"_s << u"إصلاح المعقم, 72.50 دولار"_s << u"٧٢٫٥"_s;
}

void TestE2ePractice::accountsSettleALabAndAddAnExpense()
{
    QFETCH(QString, locale);
    QFETCH(QString, lab);
    QFETCH(QString, owed);
    QFETCH(QString, settled);
    QFETCH(QString, expense);
    QFETCH(QString, typed);
    E2ePractice &practice = E2ePractice::shared();

    // A lab owed for a bill of an earlier month and one of this month.
    const qint64 patient = practice.get(u"/patients"_s)[0][u"id"_s].toInteger();
    // Both bills go to the first patient the server lists, under that patient's lab-bills path.
    const QString bills = u"/patients/%1/lab-bills"_s.arg(patient);
    const QDate today = QDate::currentDate();
    // 40 days back always falls before the 1st of the current month, since no month has more than
    // 31 days.
    for (const auto &[amount, date] : {std::pair{194, today.addDays(-40)}, {145, today}})
        practice.send("POST",
                      bills,
                      {{u"lab_name"_s, lab},
                       {u"amount"_s, amount},
                       {u"currency"_s, u"USD"_s},
                       {u"date"_s, day(date)}});
    QCOMPARE(practice.lastStatus(), 201);

    E2eProgram program(practice, locale);
    QVERIFY(program.signedIn());
    QWidget *page = program.open(u"/accounts"_s, u"AccountsScreen"_s);
    QVERIFY(page);
    QVERIFY(scrollToSection(page, u"labSection"_s));
    // The header's accessible name is the lab, a comma, then its status, so it names both which
    // group it is and what it owes.
    QWidget *header = waitForAccessibleName(page, u"labGroupHeader"_s, lab + u", "_s + owed);
    QVERIFY(header);

    // Every lab group the server counts for this month, in its order.
    const QJsonArray groups = practice
                                  .get(
                                      u"/analytics?from=%1&to=%2"_s.arg(day(firstOfMonth()),
                                                                        day(today)))[u"lab_groups"_s]
                                  .toArray();
    // The server's lab groups from the 1st of this month to today give the order the screen must
    // show.
    QStringList serverLabs;
    for (const QJsonValue &group : groups)
        serverLabs.append(group[u"lab_name"_s].toString());
    QStringList shownLabs;
    // Each header name is cut at its first ", ", so "Ivory Lab, Remaining …" leaves "Ivory Lab".
    for (const QString &name : accessibleNames(page, u"labGroupHeader"_s))
        shownLabs.append(name.section(u", "_s, 0, 0));
    QCOMPARE(shownLabs, serverLabs);

    // Settling what the group proposes pays it.
    QWidget *group = header->parentWidget();
    // The settle button belongs to the group rather than the header, so the walk climbs ancestors
    // until one is named labGroup; it ends at null if none is.
    while (group && group->objectName() != u"labGroup")
        group = group->parentWidget();
    QVERIFY(group);
    auto *settle = group->findChild<QAbstractButton *>(u"settleButton"_s);
    QVERIFY(settle && settle->isEnabled());
    clickShown(settle);
    // A QPointer reads as null once the dialog is deleted, so a dialog that closes itself leaves
    // no dangling pointer.
    QPointer<ModalDialog> dialog = waitForModal(program.app(), u"settleLabDialog"_s);
    QVERIFY(dialog);
    // The amount field is pre-filled with the whole remaining 339, the two bills together.
    QCOMPARE(dialog->findChild<QWidget *>(u"settleAmountField"_s)->findChild<QLineEdit *>()->text(),
             u"339"_s);
    clickShown(dialog->findChild<QAbstractButton *>(u"dialogSave"_s));
    // After saving, the header must change to the settled status.
    QVERIFY(waitForAccessibleName(page, u"labGroupHeader"_s, lab + u", "_s + settled));
    double left = 0;
    // Sums what remains on each of this patient's bills from this lab; 0 means the one settlement
    // paid both bills.
    for (const QJsonValue &bill : practice.get(bills).toArray()) {
        if (bill[u"lab_name"_s] == lab)
            left += bill[u"remaining"_s].toDouble();
    }
    QCOMPARE(left, 0.0);

    // An expense typed in the dialog is stored as typed and listed after the reload.
    QVERIFY(scrollToSection(page, u"expensesSection"_s));
    clickShown(page->findChild<QAbstractButton *>(u"addExpenseButton"_s));
    dialog = waitForModal(program.app(), u"addExpenseDialog"_s);
    QVERIFY(dialog);
    const QString name = expense.section(u", "_s, 0, 0);
    // Two spaces are typed before the name, while the lookup below matches the name without them,
    // so the stored name must be the trimmed one.
    QVERIFY(typeInto(dialog, u"expenseNameField"_s, u"  "_s + name));
    QVERIFY(typeInto(dialog, u"expenseAmountField"_s, typed));
    QVERIFY(typeInto(dialog, u"expenseTypeField"_s, u"maintenance"_s));
    clickShown(dialog->findChild<QAbstractButton *>(u"dialogSave"_s));
    // The listed row shows the amount with two decimals: 72.5 as typed appears as 72.50.
    QVERIFY(waitForAccessibleName(page, u"accountsLine"_s, expense));
    QJsonObject stored;
    // Today is both ends of the range, so only today's expense items are searched; the item with
    // the typed name is kept.
    for (const QJsonValue &item :
         practice.get(u"/analytics?from=%1&to=%1"_s.arg(day(today)))[u"expense_items"_s].toArray()) {
        if (item[u"name"_s] == name)
            stored = item.toObject();
    }
    QCOMPARE(stored[u"amount"_s], QJsonValue(72.5));
    QCOMPARE(stored[u"type"_s], QJsonValue(u"maintenance"_s));
    QCOMPARE(stored[u"currency"_s], QJsonValue(u"USD"_s));
    QCOMPARE(stored[u"date"_s], QJsonValue(day(today)));
}

void TestE2ePractice::appointmentsNameTheirPatients_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("month"); // the range drop-down's entry
    // Picking the Month entry widens the calendar to the whole current month, the range the server
    // is asked for below.
    QTest::newRow("en") << u"en"_s << u"Month"_s;
    QTest::newRow("ar") << u"ar"_s << u"شهر"_s;
}

void TestE2ePractice::appointmentsNameTheirPatients()
{
    QFETCH(QString, locale);
    QFETCH(QString, month);
    E2ePractice &practice = E2ePractice::shared();
    E2eProgram program(practice, locale);
    QVERIFY(program.signedIn());
    QWidget *page = program.open(u"/appointments"_s, u"AppointmentsScreen"_s);
    QVERIFY(page);
    // The entry is picked by its shown text, which is why each row gives the word in its own
    // locale.
    QVERIFY(pickFromDropdown(page->findChild<PageFilterDropdown *>(u"rangeDropdown"_s), month));

    // This month's bookings as the server keeps them: each named by its patient's own record.
    const QDate first = firstOfMonth();
    // The month runs from its 1st to the day before next month's 1st; a 30-day month, for example,
    // gives the 1st through the 30th, in ascending order.
    const QJsonArray bookings = practice
                                    .get(u"/appointments?from=%1&to=%2&order=asc"_s
                                             .arg(day(first), day(first.addMonths(1).addDays(-1))))
                                    .toArray();
    // The demo practice must have bookings this month for the cards to be compared with anything.
    QVERIFY(!bookings.isEmpty());
    QStringList expected;
    for (const QJsonValue &booking : bookings) {
        // Each booking's patient is fetched by id, so the expected name comes from the patient
        // record itself.
        const QJsonValue patient = practice.get(
            u"/patients/%1"_s.arg(booking[u"patient_id"_s].toInteger()));
        const QJsonValue type = booking[u"treatment_type"_s];
        // A booking whose treatment type is not an object gives an empty type name; otherwise the
        // Arabic or English name is taken to match the locale.
        const QString typeName = type.isObject()
                                     ? type[locale == u"ar" ? u"name_ar"_s : u"name_en"_s].toString()
                                     : QString();
        expected.append(patient[u"name"_s].toString() + u", "_s + booking[u"time"_s].toString()
                        + u" — "_s + typeName);
    }
    // The list makes cards only for the rows in view: each card shown is one of the bookings,
    // as many times as it is booked.
    QStringList shown;
    // Retries for up to 15 seconds until at least one card shows, leaving the last read names in
    // shown.
    QTRY_VERIFY_WITH_TIMEOUT(!(shown = accessibleNames(page, u"appointmentCard"_s)).isEmpty(),
                             15000);
    // removeOne takes out one matching entry per card, so a card shown more often than its booking
    // occurs fails, with the card's name as the message.
    for (const QString &card : shown)
        QVERIFY2(expected.removeOne(card), qPrintable(card));
}

void TestE2ePractice::appointmentFormBooksWhatWasChosen()
{
    E2ePractice &practice = E2ePractice::shared();
    // The patient is made on the server first; its id is what finds the booking the form creates.
    const qint64 patient = practice
                               .send("POST",
                                     u"/patients"_s,
                                     {{u"name"_s, u"Zaid Qassem"_s},
                                      {u"age"_s, 52},
                                      {u"gender"_s, u"male"_s}})[u"id"_s]
                               .toInteger();
    QVERIFY(patient > 0);
    // The first treatment type in the lookup is the one chosen on the form.
    const QJsonValue type = practice.get(u"/lookups/treatment-types"_s)[0];
    const QString tomorrow = day(QDate::currentDate().addDays(1));

    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    // Date and time reach the form through the route's query, so only the patient, the type and
    // the notes are entered by hand.
    QWidget *form = program.open(u"/appointments/new?date=%1&time=10:20"_s.arg(tomorrow),
                                 u"AppointmentFormScreen"_s);
    QVERIFY(form);
    // The patient and the type are chosen by typing their first letters into their boxes.
    const auto choose = [form](const QString &field, const QString &text) {
        QWidget *box = form->findChild<QWidget *>(field)->findChild<QComboBox *>();
        box->setFocus();
        QTest::keyClicks(box, text);
        return qobject_cast<QComboBox *>(box)->currentText();
    };
    // Retried for up to 15 seconds because the patient list may still be loading when the form
    // appears.
    QTRY_COMPARE_WITH_TIMEOUT(choose(u"patientField"_s, u"Zaid Q"_s), u"Zaid Qassem"_s, 15000);
    // The type is chosen by typing its whole English name, and the box must end up showing that
    // same name.
    QCOMPARE(choose(u"typeField"_s, type[u"name_en"_s].toString()), type[u"name_en"_s].toString());
    QVERIFY(typeInto(form, u"notesField"_s, u"Bring the X-ray"_s));
    clickShown(form->findChild<QWidget *>(u"saveButton"_s));
    // Saving must take the program back to the appointments screen.
    QVERIFY(program.shown(u"AppointmentsScreen"_s));

    QJsonObject booked;
    // Tomorrow's bookings are searched for the new patient's id; the last match is kept.
    for (const QJsonValue &booking :
         practice.get(u"/appointments?from=%1&to=%1&order=asc"_s.arg(tomorrow)).toArray()) {
        if (booking[u"patient_id"_s].toInteger() == patient)
            booked = booking.toObject();
    }
    QCOMPARE(booked[u"date"_s], QJsonValue(tomorrow));
    QCOMPARE(booked[u"time"_s], QJsonValue(u"10:20"_s));
    QCOMPARE(booked[u"notes"_s], QJsonValue(u"Bring the X-ray"_s));
    // The stored type must be the lookup entry's id.
    QCOMPARE(booked[u"treatment_type_id"_s], type[u"id"_s]);
    QCOMPARE(booked[u"status"_s], QJsonValue(u"scheduled"_s));
}

void TestE2ePractice::analyticsShowsTheServersFigures()
{
    E2ePractice &practice = E2ePractice::shared();
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    QWidget *page = program.open(u"/analytics"_s, u"AnalyticsScreen"_s);
    QVERIFY(page);
    // The range the chips show ("From 2026-11-16"), asked of the server.
    const auto chipDay = [page](const QString &chip) {
        return accessibleNames(page, chip).value(0).section(u' ', -1);
    };
    // Waits until the to-chip holds a valid date, meaning the screen has settled its range.
    QTRY_VERIFY_WITH_TIMEOUT(QDate::fromString(chipDay(u"toChip"_s), u"yyyy-MM-dd"_s).isValid(),
                             15000);
    const QString from = chipDay(u"fromChip"_s);
    const QString to = chipDay(u"toChip"_s);
    // The server is asked for exactly the range the chips show, so both sides cover the same days.
    const QJsonValue figures = practice.get(u"/analytics?from=%1&to=%2"_s.arg(from, to));
    const QJsonArray currencies = practice.get(u"/clinics"_s)[0][u"currencies"_s].toArray();

    // Per currency of the clinic, in its order, the five figures in theirs.
    QList<double> expected;
    for (const QJsonValue &currency : currencies) {
        for (const QString &figure :
             {u"income"_s, u"expenses"_s, u"lab_costs"_s, u"debts"_s, u"net_profit"_s})
            expected.append(figures[figure][currency.toString()].toDouble());
    }
    // "Income: 3872.5 USD"
    const auto shown = [page] {
        QList<double> values;
        for (const QString &name : accessibleNames(page, u"analyticsMetric"_s))
            values.append(name.section(u": "_s, 1).section(u' ', 0, 0).toDouble());
        return values;
    };
    // Retried for up to 15 seconds while the metrics load after the range.
    QTRY_COMPARE_WITH_TIMEOUT(shown(), expected, 15000);
    // A positive USD income keeps the comparison from passing with every figure at zero.
    QVERIFY(figures[u"income"_s][u"USD"_s].toDouble() > 0);
    // Reads the first dashboardTileCard inside the named tile and returns the text after ": ", the
    // count as shown.
    const auto tile = [page](const QString &name) {
        return accessibleNames(page->findChild<QWidget *>(name), u"dashboardTileCard"_s)
            .value(0)
            .section(u": "_s, 1);
    };
    QCOMPARE(tile(u"treatmentsTile"_s),
             QString::number(figures[u"treatments"_s][u"total"_s].toInteger()));
    QCOMPARE(tile(u"patientsTile"_s),
             QString::number(figures[u"patients"_s][u"total"_s].toInteger()));
}

void TestE2ePractice::homeShowsTheServersFiguresAndFeed()
{
    E2ePractice &practice = E2ePractice::shared();
    E2eProgram program(practice, u"en"_s);
    QVERIFY(program.signedIn());
    // Signing in lands on the home screen with no further navigation.
    QWidget *home = program.shown(u"HomeScreen"_s);
    QVERIFY(home);
    // Both replies are fetched without a range, as the figures the home tiles must match.
    const QJsonValue figures = practice.get(u"/analytics"_s);
    const QJsonValue feed = practice.get(u"/home"_s);
    QVERIFY(figures.isObject());
    QVERIFY(feed.isObject());

    // Each tile's figure, by the group and member of the reply it shows.
    const auto tileValue = [home](const QString &tile) {
        // Reads the tileValue label of the first visible matching tile, without direction marks; a
        // missing tile or label gives an empty string, which fails the comparison.
        const QList<QWidget *> tiles = visibleNamed(home, u"statTile_"_s + tile);
        auto *label = tiles.isEmpty() ? nullptr
                                      : tiles.first()->findChild<QLabel *>(u"tileValue"_s);
        return label ? plain(label->text()) : QString();
    };
    // Each entry is a tile suffix, a reply group and a member: newPatients reads patients.new, the
    // others their group's total.
    const QList<std::array<QString, 3>> tiles{
        {u"patients"_s, u"patients"_s, u"total"_s},
        {u"treatments"_s, u"treatments"_s, u"total"_s},
        {u"appointments"_s, u"appointments"_s, u"total"_s},
        {u"newPatients"_s, u"patients"_s, u"new"_s},
    };
    for (const auto &[tile, group, member] : tiles) {
        const QJsonValue value = figures[group][member];
        // The member must be a JSON number; the failure message names the group and member.
        QVERIFY2(value.isDouble(), qPrintable(group + u'.' + member));
        QTRY_COMPARE_WITH_TIMEOUT(tileValue(tile), QString::number(value.toInteger()), 15000);
    }
    // At least one patient, so the tiles are not compared only against zeros.
    QVERIFY(figures[u"patients"_s][u"total"_s].toInteger() > 0);

    // The feed's news in its order, and the first ad.
    QVERIFY(feed[u"news_enabled"_s].toBool());
    QStringList news;
    for (const QJsonValue &item : feed[u"news"_s].toArray())
        news.append(item[u"title"_s].toString());
    QVERIFY(!news.isEmpty());
    // The news cards' names must equal the feed's titles in the same order, retried for up to 15
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(accessibleNames(home, u"newsCard"_s), news, 15000);
    // Ads are checked only when the feed enables them and has one; the carousel must then expose
    // just the first ad's title.
    if (feed[u"ads_enabled"_s].toBool() && !feed[u"ads"_s].toArray().isEmpty()) {
        QCOMPARE(accessibleNames(home, u"adBannerCarousel"_s),
                 QStringList{feed[u"ads"_s][0][u"title"_s].toString()});
    }
}

// QTEST_MAIN builds a QApplication, which the widget tests need.
QTEST_MAIN(TestE2ePractice)
#include "tst_e2e_practice.moc"
