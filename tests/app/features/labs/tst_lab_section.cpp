// The lab bills tab against the loopback server: the three loads in order, the groups, and
// adding, editing and deleting bills.

#include "dashboard_harness.h"

#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/recycled_list.h"
#include "features/labs/lab_section.h"

#include "menu_checks.h"

#include <QAbstractButton>
#include <QAction>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Builds one bill as the lab-bills route sends it; the date may be empty.
QJsonObject billJson(
    qint64 id, const QString &lab, double amount, const QString &currency, const QString &date)
{
    return QJsonObject{{u"id"_s, id},
                       {u"lab_name"_s, lab},
                       {u"amount"_s, amount},
                       {u"currency"_s, currency},
                       {u"date"_s, date}};
}

QJsonArray demoBills()
{
    // Four bills: two in USD (bill 2 without a date), one in EUR and one in SYP, so the currency
    // groups can be checked.
    return {billJson(1, u"Orion"_s, 120, u"USD"_s, u"2026-11-03"_s),
            billJson(2, u"Sham"_s, 45.5, u"USD"_s, u""_s),
            billJson(3, u"Euro Lab"_s, 9, u"EUR"_s, u"2026-10-01"_s),
            billJson(4, u"Sham"_s, 250000, u"SYP"_s, u"2026-12-01"_s)};
}

// Scripts patient 9's three GET routes before the tab opens, so its first load finds every reply
// in place; tests re-script routes afterwards as needed.
struct Fixture
{
    DashboardHarness h;
    LabSection *section = nullptr;

    Fixture()
    {
        h.server.on("GET", u"/patients/9/lab-bills"_s, ScriptedReply::json(200, demoBills()));
        h.server.on("GET", u"/patients/9/invoices"_s, ScriptedReply::json(200, QJsonArray{}));
        h.server.on("GET",
                    u"/labs"_s,
                    ScriptedReply::json(200,
                                        QJsonArray{QJsonObject{{u"name"_s, u"Golden Lab"_s}},
                                                   QJsonObject{{u"name"_s, u"Orion"_s}}}));
    }

    // Hosts a LabSection for patient 9 in the harness window and reports whether its load
    // finished.
    bool open()
    {
        section = h.open<LabSection>(
            1100, [](QWidget *w) { return new LabSection(9, w); }, 1800);
        return waitForLoad(section);
    }

    // The cards on show in a currency, in list order (the window holds every row).
    QList<qint64> ids(const QString &currency) const
    {
        QList<qint64> found;
        for (QWidget *row : section->findChild<RecycledList *>()->rowWidgets()) {
            if (row->objectName() == u"labBillCard" && row->property("currency") == currency)
                found.append(row->property("billId").toLongLong());
        }
        return found;
    }

    // Returns the card for a bill id, or nullptr when no shown card carries it.
    QWidget *card(qint64 id) const
    {
        for (QWidget *row : section->findChild<RecycledList *>()->rowWidgets()) {
            if (row->objectName() == u"labBillCard" && row->property("billId").toLongLong() == id)
                return row;
        }
        return nullptr;
    }

    // Waits for the topmost modal dialog in the harness window.
    ModalDialog *dialog() const { return waitForTopmostDialog(h.window.get()); }

    // The JSON body last sent with this method to this path.
    QJsonObject bodyOf(const QByteArray &method, const QString &path) const
    {
        return h.lastBody(method, path);
    }
};

} // namespace

class TestLabSection final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsInOrderAndGroups();
    void failedReloadKeepsTheBills();
    void addBillWithSuggestions();
    void editAndDelete();
    void olderLoadFinishingLastIsDropped();
    void idleBillDialogClosesOnEsc();
    void cardMenuOpensAtItsButton_data();
    void cardMenuOpensAtItsButton();
};

void TestLabSection::loadsInOrderAndGroups()
{
    Fixture f;
    QVERIFY(f.open());
    // The recorded paths show the loads run one after another: bills, then invoices, then lab
    // names.
    QStringList paths;
    for (const RecordedRequest &request : f.h.server.requests())
        paths.append(request.path);
    QCOMPARE(paths,
             (QStringList{u"/patients/9/lab-bills"_s, u"/patients/9/invoices"_s, u"/labs"_s}));
    // Cards are grouped by currency, keeping list order: USD holds bills 1 and 2, SYP holds bill
    // 4.
    QCOMPARE(f.ids(u"USD"_s), (QList<qint64>{1, 2}));
    QCOMPARE(f.ids(u"SYP"_s), QList<qint64>{4});
    QVERIFY(f.ids(u"EUR"_s).isEmpty()); // not the clinic's
    // 45.5 is shown with two decimals followed by the English currency label.
    QCOMPARE(f.card(2)->findChild<QWidget *>(u"labBillAmount"_s)->property("figure").toString(),
             u"45.50 "_s + currencyLabel(S(false), u"USD"));
    // The names come from the /labs reply, in its order.
    QCOMPARE(f.section->knownNames(), (QStringList{u"Golden Lab"_s, u"Orion"_s}));
}

void TestLabSection::failedReloadKeepsTheBills()
{
    Fixture f;
    QVERIFY(f.open());
    // Only the bills route fails on the reload; the earlier bills stay, the content stays on show
    // instead of the error state, and the server's message becomes the flash.
    f.h.server.on("GET",
                  u"/patients/9/lab-bills"_s,
                  ScriptedReply::json(500, QJsonObject{{u"message"_s, u"labs down"_s}}));
    // Bumping the harness's refresh counter makes the tab reload.
    f.h.refresh.bump();
    QVERIFY(waitForLoad(f.section));
    QCOMPARE(f.section->bills().size(), 4);
    QCOMPARE(f.section->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Content);
    QVERIFY(AppFlash::current(f.h.window.get()));
    QCOMPARE(AppFlash::current(f.h.window.get())->message(), u"labs down"_s);
}

void TestLabSection::addBillWithSuggestions()
{
    Fixture f;
    // Scripted before opening so the save gets id 8 back.
    f.h.server.on("POST",
                  u"/patients/9/lab-bills"_s,
                  ScriptedReply::json(201, QJsonObject{{u"id"_s, 8}}));
    QVERIFY(f.open());
    // From now on the reloads keep the names the tab holds, so a name it adds stays to be seen.
    f.h.server.on("GET", u"/labs"_s, ScriptedReply::json(500, QJsonObject()));
    f.section->findChild<PageToolbar *>()->addButton()->click();
    ModalDialog *dialog = f.dialog();
    QVERIFY(dialog);
    auto *name = dialog->findChild<AppField *>(u"labNameField"_s);
    auto *cost = dialog->findChild<AppField *>(u"labCostField"_s);
    // A new bill's date starts at today, in ISO form.
    QCOMPARE(dialog->findChild<AppField *>(u"labDateField"_s)->text(),
             QDate::currentDate().toString(Qt::ISODate));

    // Saving the empty form marks both fields: the name as required and the cost as an invalid
    // amount.
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    QCOMPARE(name->errorText(), S(false)(u"required"));
    QCOMPARE(cost->errorText(), S(false)(u"invalidAmount"));

    name->lineEdit()->setFocus();
    QTest::keyClicks(name->lineEdit(), u"gol"_s);
    // Counts only suggestion rows visible in the dialog, so hidden rows that are still children
    // are ignored.
    const auto offered = [dialog] {
        QList<QPushButton *> rows;
        for (QPushButton *row : dialog->findChildren<QPushButton *>(u"labSuggestion"_s)) {
            if (row->isVisibleTo(dialog))
                rows.append(row);
        }
        return rows;
    };
    // Of the known names only "Golden Lab" contains "gol"; QTRY waits while the list updates.
    QTRY_COMPARE(offered().size(), 1);
    offered().first()->click();
    QCOMPARE(name->text(), u"Golden Lab"_s);
    // Typed in other case with a trailing space, so the body shows trimming; the comma cost shows
    // the amount is checked again on each save.
    name->setText(u"golden lab "_s);
    cost->setText(u"12,5"_s);
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    QCOMPARE(cost->errorText(), S(false)(u"invalidAmount"));
    cost->setText(u"12.5"_s);
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    // The body holds the trimmed name as typed, the cost as a number, USD though no currency was
    // chosen, and today's date.
    QCOMPARE(f.bodyOf("POST", u"/patients/9/lab-bills"_s),
             (QJsonObject{{u"lab_name"_s, u"golden lab"_s},
                          {u"amount"_s, 12.5},
                          {u"currency"_s, u"USD"_s},
                          {u"date"_s, QDate::currentDate().toString(Qt::ISODate)}}));
    // Reloaded, by the dialog's success and by the data-change signal.
    QTRY_VERIFY(f.h.countRequests("GET", u"/labs"_s) >= 2);
    // Known already, ignoring case: not added a second time.
    QCOMPARE(f.section->knownNames(), (QStringList{u"Golden Lab"_s, u"Orion"_s}));
}

void TestLabSection::editAndDelete()
{
    Fixture f;
    f.h.server.on("PUT", u"/lab-bills/2"_s, ScriptedReply::json(200, QJsonObject{}));
    f.h.server.on("DELETE", u"/lab-bills/1"_s, ScriptedReply::json(200, QJsonObject{}));
    QVERIFY(f.open());
    // A bill without a date opens at today's.
    f.card(2)->findChild<QAction *>(u"editLabBillAction"_s)->trigger();
    ModalDialog *dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<AppField *>(u"labNameField"_s)->text(), u"Sham"_s);
    // The cost is shown with two decimals, as on the card.
    QCOMPARE(dialog->findChild<AppField *>(u"labCostField"_s)->text(), u"45.50"_s);
    QCOMPARE(dialog->findChild<AppField *>(u"labDateField"_s)->text(),
             QDate::currentDate().toString(Qt::ISODate));
    // Saved unchanged, the PUT still carries the amount 45.5.
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    QCOMPARE(f.bodyOf("PUT", u"/lab-bills/2"_s).value(u"amount"_s).toDouble(), 45.5);
    QTRY_VERIFY(f.h.countRequests("GET", u"/patients/9/lab-bills"_s) >= 2);
    // Waits for the reload to settle, so card 1 is looked up among the rows it shows.
    QTRY_VERIFY(!f.section->isLoading() && f.card(1));

    f.card(1)->findChild<QAction *>(u"deleteLabBillAction"_s)->trigger();
    dialog = f.dialog();
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape); // a "no"
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    // Declined, so nothing was sent.
    QCOMPARE(f.h.countRequests("DELETE", u"/lab-bills/1"_s), 0);

    f.card(1)->findChild<QAction *>(u"deleteLabBillAction"_s)->trigger();
    dialog = f.dialog();
    QVERIFY(dialog);
    // The confirm button is found by its translated "delete" text.
    QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
    QAbstractButton *confirm = nullptr;
    for (QAbstractButton *button : buttons) {
        if (button->text() == S(false)(u"delete"))
            confirm = button;
    }
    QVERIFY(confirm);
    confirm->click();
    // Taken right after the click, so a later rise can only come from a reload that followed the
    // delete.
    const qsizetype before = f.h.countRequests("GET", u"/patients/9/lab-bills"_s);
    QTRY_COMPARE(f.h.countRequests("DELETE", u"/lab-bills/1"_s), 1);
    QTRY_VERIFY(f.h.countRequests("GET", u"/patients/9/lab-bills"_s) > before); // reloaded
}

void TestLabSection::olderLoadFinishingLastIsDropped()
{
    Fixture f;
    QVERIFY(f.open());
    QVERIFY(f.card(1));
    // The list as it looks once bill 1 is gone: three bills.
    QJsonArray afterDeletion = demoBills();
    afterDeletion.removeFirst();
    // The first reload is slow and still lists bill 1; the one after it, started later, comes
    // back first without it. The names tell when the slow one has run to its end.
    f.h.server.once("GET",
                    u"/patients/9/lab-bills"_s,
                    ScriptedReply::json(200, demoBills()).after(std::chrono::milliseconds(400)));
    f.h.server.once("GET", u"/patients/9/lab-bills"_s, ScriptedReply::json(200, afterDeletion));
    f.h.server.once("GET",
                    u"/labs"_s,
                    ScriptedReply::json(200, QJsonArray{QJsonObject{{u"name"_s, u"Orion"_s}}}));
    f.h.server.once("GET",
                    u"/labs"_s,
                    ScriptedReply::json(200, QJsonArray{QJsonObject{{u"name"_s, u"Late Lab"_s}}}));
    // Waiting for the first reload's request to reach the server fixes the order, so the slow
    // reply goes to that reload and the quick one to the next.
    const qsizetype before = f.h.server.requestCount();
    f.h.refresh.bump();
    QVERIFY(f.h.server.waitForRequests(before + 1));
    // Made between the two bumps, so it counts only finishes after the second reload starts.
    QSignalSpy loaded(f.section, &LabSection::loadFinished);
    f.h.refresh.bump();
    // The first finish comes from the newer reload, which has no bill 1.
    QVERIFY(loaded.wait(5000));
    QVERIFY(!f.card(1));
    // "Late Lab" is the second names reply queued; once it shows, the slow chain is done, yet bill
    // 1 is still absent, three bills remain and no second finish was signalled.
    QTRY_COMPARE(f.section->knownNames(), (QStringList{u"Late Lab"_s}));
    QVERIFY(!f.card(1));
    QCOMPARE(f.section->bills().size(), 3);
    QCOMPARE(loaded.size(), 1);
}

void TestLabSection::idleBillDialogClosesOnEsc()
{
    Fixture f;
    QVERIFY(f.open());
    f.section->findChild<PageToolbar *>()->addButton()->click();
    // escapeFault gives an empty text when the check passes and a message otherwise; the English
    // addLabBill text is passed to it.
    const QString fault = escapeFault(f.dialog(), S(false)(u"addLabBill"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
}

void TestLabSection::cardMenuOpensAtItsButton_data()
{
    // One row per interface language, each with an arabic column.
    MenuChecks::addLanguageRows();
}

void TestLabSection::cardMenuOpensAtItsButton()
{
    QFETCH(bool, arabic);
    Fixture f;
    // Set before opening so the tab is built in the chosen language.
    f.h.session.arabic = arabic;
    QVERIFY(f.open());
    auto *more = f.card(1)->findChild<QToolButton *>(u"labBillMenuButton"_s);
    // The menu must open at the button's End edge; this is checked once per language row.
    const QString fault = MenuChecks::faultAfterClick(more, MenuEdge::End);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_MAIN(TestLabSection)
#include "tst_lab_section.moc"
