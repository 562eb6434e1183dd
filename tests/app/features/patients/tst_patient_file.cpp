/*
 * Tests the patient file screen opened through the pages harness with GET /patients/5 scripted. It
 * checks the header and tab labels, that a tab page and its requests appear only once its tab is
 * shown, and the error panel on a failed first load and its retry. It contrasts the silent reload
 * from a refresh bump or a return from editing, which keeps the pages, their filters and the
 * record on show, with an explicit reload, which shows the spinner and rebuilds just the current
 * tab. It also covers tab moves from the keyboard, patient deletion through the menu and its
 * dialog, and where the menus open in both layout directions.
 */
#include "patient_pages_harness.h"

#include "core/widgets/load_status.h"
#include "core/widgets/state_blocks.h"
#include "features/patients/patient_appointments_tab.h"

#include "menu_checks.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

// The name is a parameter so a reload can be told apart by the title it leaves.
QJsonObject record(const QString &name = u"Rana Haddad"_s)
{
    return {{u"id"_s, 5},
            {u"name"_s, name},
            {u"age"_s, 34},
            {u"gender"_s, u"female"_s},
            {u"treatments"_s, QJsonArray{}},
            {u"appointments"_s,
             QJsonArray{appointmentJson(9, u"2026-03-04"_s, u"10:30"_s, 7),
                        appointmentJson(10, u"2026-03-02"_s, u"09:00"_s, 8)}}};
}

// The screen's own load status, found by object name.
LoadStatus::Shown shown(PatientFileScreen *file)
{
    return file->findChild<LoadStatus *>(u"patientFileStatus"_s)->shown();
}

QString title(PatientFileScreen *file)
{
    return file->findChild<QLabel *>(u"patientFileTitle"_s)->text();
}

// The spy exists only from this call on, so call it right after starting the load and before
// returning to the event loop.
bool waitForLoad(PatientFileScreen *file)
{
    QSignalSpy loaded(file, &PatientFileScreen::loadFinished);
    return loaded.wait(5000);
}

} // namespace

class TestPatientFile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadShowsHeaderAndTabs();
    void tabsAreBuiltWhenOpened_data();
    void tabsAreBuiltWhenOpened();
    void firstFailureShowsPanelThenRetry();
    void silentReloadKeepsTabPages();
    void tabReloadBuildsPagesAfreshOnTheSameTab();
    void editReturnsToTheFileSilently();
    void tabsAreReachedFromTheKeyboard();
    void deletion_data();
    void deletion();
    void menusOpenAtTheirButtons_data();
    void menusOpenAtTheirButtons();
};

void TestPatientFile::loadShowsHeaderAndTabs()
{
    PatientPagesHarness h;
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record()));
    PatientFileScreen *file = h.openFile(5);
    QVERIFY(file);
    QCOMPARE(h.server.lastRequest().path, u"/patients/5"_s);
    QCOMPARE(title(file), u"Rana Haddad"_s);
    QCOMPARE(shown(file), LoadStatus::Shown::Content);
    QStringList labels;
    // Tab buttons are found by object name, in the order the labels are expected.
    for (const char *name :
         {"tab_treatments", "tab_appointments", "tab_billing", "tab_lab", "tab_medical"})
        labels.append(file->findChild<QAbstractButton *>(QString::fromLatin1(name))->text());
    QCOMPARE(labels,
             QStringList(
                 {u"Treatments"_s, u"Appointments"_s, u"Billing"_s, u"Lab"_s, u"Medical history"_s}));
    // The file opens on the treatments tab.
    QCOMPARE(file->currentTab(), int(PatientFileScreen::Treatments));
    file->setCurrentTab(PatientFileScreen::Appointments);
    auto *tab = qobject_cast<PatientAppointmentsTab *>(
        file->tabPage(PatientFileScreen::Appointments));
    QVERIFY(tab);
    // One card for each of the record's two appointments.
    QCOMPARE(tab->findChildren<QWidget *>(u"appointmentCard"_s).size(), 2);
}

void TestPatientFile::tabsAreBuiltWhenOpened_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("request");
    // An empty request means no path is awaited for that tab.
    QTest::newRow("appointments") << int(PatientFileScreen::Appointments)
                                  << u"PatientAppointmentsTab"_s << QString();
    QTest::newRow("billing") << int(PatientFileScreen::Billing) << u"InvoiceSection"_s
                             << u"/patients/5/invoices"_s;
    QTest::newRow("lab") << int(PatientFileScreen::Lab) << u"LabSection"_s
                         << u"/patients/5/lab-bills"_s;
    QTest::newRow("medical") << int(PatientFileScreen::Medical) << u"MedicalTab"_s
                             << u"/patients/5/medical-record"_s;
}

void TestPatientFile::tabsAreBuiltWhenOpened()
{
    QFETCH(int, tab);
    QFETCH(QString, className);
    QFETCH(QString, request);
    PatientPagesHarness h;
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record()));
    // Class names of the pages built so far; an unbuilt tab gives a null page.
    const auto pagesOf = [](PatientFileScreen *file) {
        QStringList built;
        for (int index = 0; index < PatientFileScreen::TabCount; ++index) {
            if (QWidget *page = file->tabPage(index))
                built.append(QString::fromLatin1(page->metaObject()->className()));
        }
        return built;
    };
    const auto paths = [&h] {
        QStringList sent;
        for (const RecordedRequest &r : h.server.requests())
            sent.append(r.path);
        return sent;
    };
    PatientFileScreen *file = h.openFile(5);
    // Gives any stray request time to arrive before checking that only the record was asked for.
    QTest::qWait(50);
    // Only the tab on show is built, and the others ask the server for nothing.
    QCOMPARE(pagesOf(file), QStringList({u"TreatmentsTab"_s}));
    QCOMPARE(paths(), QStringList({u"/patients/5"_s}));

    file->setCurrentTab(tab);
    QCOMPARE(pagesOf(file), QStringList({u"TreatmentsTab"_s, className}));
    QCOMPARE(file->tabPage(tab)->isVisible(), true);
    if (!request.isEmpty())
        QTRY_VERIFY(paths().contains(request));

    // A reload the tab asks for builds again only the tab on show.
    file->reload();
    QVERIFY(waitForLoad(file));
    // The treatments page is dropped and only the current tab is built again.
    QCOMPARE(pagesOf(file), QStringList({className}));
    QCOMPARE(file->currentTab(), tab);
}

void TestPatientFile::firstFailureShowsPanelThenRetry()
{
    PatientPagesHarness h;
    h.server.on("GET",
                u"/patients/5"_s,
                ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Server error"_s}}));
    PatientFileScreen *file = h.openFile(5);
    // open() returns after the failed load, so the error panel is already on show with the
    // server's message and no flash.
    QCOMPARE(shown(file), LoadStatus::Shown::Error);
    QCOMPARE(file->findChild<ErrorState *>()->message(), u"Server error"_s);
    QCOMPARE(h.flashMessage(), QString());
    // No tab page is built while the file is in error.
    QVERIFY(!file->tabPage(0));

    // Scripted again before the retry so it gets the record.
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record()));
    file->findChild<ErrorState *>()->retryButton()->click();
    QVERIFY(waitForLoad(file));
    QCOMPARE(shown(file), LoadStatus::Shown::Content);
    QCOMPARE(title(file), u"Rana Haddad"_s);
}

void TestPatientFile::silentReloadKeepsTabPages()
{
    PatientPagesHarness h;
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record()));
    PatientFileScreen *file = h.openFile(5);
    file->setCurrentTab(PatientFileScreen::Appointments);
    QPointer tab = qobject_cast<PatientAppointmentsTab *>(
        file->tabPage(PatientFileScreen::Appointments));
    PatientAppointmentFilters descending;
    descending.order = u"desc"_s;
    tab->setFilters(descending);

    // A new name is scripted so the title shows when the new record has arrived.
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record(u"Rana H."_s)));
    h.refresh.bump();
    // A silent reload neither sets the loading state nor replaces the content until the reply.
    QVERIFY(!file->isLoading());
    QCOMPARE(shown(file), LoadStatus::Shown::Content);
    QVERIFY(waitForLoad(file));
    QCOMPARE(title(file), u"Rana H."_s);
    // The same page object remains, with the filters set on it.
    QCOMPARE(file->tabPage(PatientFileScreen::Appointments), tab.data());
    QCOMPARE(tab->filters(), descending);
    QCOMPARE(file->currentTab(), int(PatientFileScreen::Appointments));

    // A failing reload keeps the record on show and says why.
    h.server.on("GET",
                u"/patients/5"_s,
                ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Server error"_s}}));
    h.refresh.bump();
    QVERIFY(waitForLoad(file));
    QCOMPARE(shown(file), LoadStatus::Shown::Content);
    QCOMPARE(title(file), u"Rana H."_s);
    // The failure shows as a flash instead of the error panel.
    QCOMPARE(h.flashMessage(), u"Server error"_s);
}

void TestPatientFile::tabReloadBuildsPagesAfreshOnTheSameTab()
{
    PatientPagesHarness h;
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record()));
    PatientFileScreen *file = h.openFile(5);
    file->setCurrentTab(PatientFileScreen::Appointments);
    QPointer<QWidget> before = file->tabPage(PatientFileScreen::Appointments);
    PatientAppointmentFilters descending;
    descending.order = u"desc"_s;
    qobject_cast<PatientAppointmentsTab *>(before.data())->setFilters(descending);

    file->reload();
    // An explicit reload does show the loading state and the spinner.
    QVERIFY(file->isLoading());
    QCOMPARE(shown(file), LoadStatus::Shown::Spinner);
    QVERIFY(waitForLoad(file));
    // Polled, since the old page need not be gone yet when loadFinished fires.
    QTRY_VERIFY(before.isNull());
    auto *after = qobject_cast<PatientAppointmentsTab *>(
        file->tabPage(PatientFileScreen::Appointments));
    QVERIFY(after);
    // The rebuilt page starts with default filters, so the earlier descending order is lost.
    QCOMPARE(after->filters(), PatientAppointmentFilters());
    QCOMPARE(file->currentTab(), int(PatientFileScreen::Appointments));
}

void TestPatientFile::editReturnsToTheFileSilently()
{
    PatientPagesHarness h;
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record()));
    PatientFileScreen *file = h.openFile(5);
    file->setCurrentTab(PatientFileScreen::Appointments);
    QPointer<QWidget> page = file->tabPage(PatientFileScreen::Appointments);
    file->findChild<QAbstractButton *>(u"editPatientButton"_s)->click();
    QTRY_COMPARE(h.router->location(), u"/patients/5/edit"_s);

    // A new name is scripted so the silent reload after leaving the edit form can be seen in the
    // title.
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record(u"Rana H."_s)));
    QSignalSpy loaded(file, &PatientFileScreen::loadFinished);
    h.router->pop();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(title(file), u"Rana H."_s);
    QCOMPARE(file->tabPage(PatientFileScreen::Appointments), page.data());
}

void TestPatientFile::tabsAreReachedFromTheKeyboard()
{
    PatientPagesHarness h;
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record()));
    PatientFileScreen *file = h.openFile(5);
    auto *first = file->findChild<QAbstractButton *>(u"tab_treatments"_s);
    first->setFocus();
    // Right from the first tab moves to the next one, and focus moves with it, so Left is sent to
    // the focused widget.
    QTest::keyClick(first, Qt::Key_Right);
    QCOMPARE(file->currentTab(), int(PatientFileScreen::Appointments));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(file->currentTab(), int(PatientFileScreen::Treatments));
}

void TestPatientFile::deletion_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("location");
    // Status is not used when the dialog is cancelled.
    QTest::newRow("cancelled: nothing is sent") << false << 0 << u"/patients/5"_s;
    QTest::newRow("deleted: the file is left") << true << 200 << u"/patients"_s;
    QTest::newRow("refused: the file stays") << true << 500 << u"/patients/5"_s;
}

void TestPatientFile::deletion()
{
    QFETCH(bool, confirm);
    QFETCH(int, status);
    QFETCH(QString, location);
    PatientPagesHarness h;
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record()));
    // Scripted so a request for the patient's unpaid summary gets an answer of none unpaid.
    h.server.on("GET",
                u"/patients/5/unpaid-summary"_s,
                ScriptedReply::json(200, QJsonObject{{u"has_unpaid"_s, false}}));
    h.server.on("DELETE",
                u"/patients/5"_s,
                ScriptedReply::json(status, QJsonObject{{u"message"_s, u"Cannot delete"_s}}));
    PatientFileScreen *file = h.openFile(5);

    auto *more = file->findChild<QToolButton *>(u"patientFileMenuButton"_s);
    more->click();
    auto *menu = more->findChild<QMenu *>(u"patientFileMenu"_s);
    QVERIFY(menu);
    // The file's menu holds exactly one action.
    QCOMPARE(menu->actions().size(), 1);
    menu->findChild<QAction *>(u"deletePatientAction"_s)->trigger();
    QPointer<ModalDialog> dialog = waitForModal(h.window.get(), u"deletePatientDialog"_s);
    QVERIFY(dialog);
    dialog
        ->findChild<QAbstractButton *>(confirm ? u"deletePatientConfirm"_s
                                               : u"deletePatientCancel"_s)
        ->click();
    if (confirm)
        QVERIFY(h.server.waitForRequests(h.server.requestCount() + 1));
    QTRY_COMPARE(h.router->location(), location);
    // Gives a late DELETE time to arrive before checking that none was sent on cancel.
    QTest::qWait(100);
    const bool deleteSent = std::any_of(h.server.requests().begin(),
                                        h.server.requests().end(),
                                        [](const RecordedRequest &r) {
                                            return r.method == "DELETE";
                                        });
    QCOMPARE(deleteSent, confirm);
    QVERIFY(!ModalDialog::topmost(h.window.get()));
    // A refused delete keeps the file and flashes the server's message.
    if (status == 500)
        QCOMPARE(h.flashMessage(), u"Cannot delete"_s);
}

void TestPatientFile::menusOpenAtTheirButtons_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<QString>("button");
    // Each menu is checked in both languages, so in both layout directions.
    for (const bool arabic : {false, true}) {
        const char *language = arabic ? "Arabic" : "English";
        QTest::addRow("%s: the file's menu", language) << arabic << u"patientFileMenuButton"_s;
        QTest::addRow("%s: an appointment's menu", language)
            << arabic << u"appointmentMenuButton"_s;
    }
}

void TestPatientFile::menusOpenAtTheirButtons()
{
    QFETCH(bool, arabic);
    QFETCH(QString, button);
    PatientPagesHarness h;
    h.session.arabic = arabic;
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record()));
    PatientFileScreen *file = h.openFile(5);
    QVERIFY(file);
    file->setCurrentTab(PatientFileScreen::Appointments);
    // An empty result means the menu opened as expected against the button's end edge; otherwise
    // the text says what was wrong and is printed on failure.
    const QString fault = MenuChecks::faultAfterClick(file->findChild<QToolButton *>(button),
                                                      MenuEdge::End);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_MAIN(TestPatientFile)
#include "tst_patient_file.moc"
