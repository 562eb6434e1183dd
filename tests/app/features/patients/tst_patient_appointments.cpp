/*
 * Tests the patient appointments rules and tab. The pure rules (filter and sort, start time,
 * grouping, day headings) are fed rows parsed through the same fromRecord path the tab uses,
 * against a fixed clock. The tab is tested inside a patient file opened through the pages harness,
 * with GET /patients/5 scripted to return the rows, covering empty states, filter chips, the
 * filter dialog, a long recycled list across a silent reload, and the delete, edit and add actions
 * on the cards.
 */
#include "patient_pages_harness.h"

#include "core/widgets/app_chip.h"
#include "core/widgets/load_status.h"
#include "core/widgets/recycled_list.h"
#include "features/patients/patient_appointments_rules.h"
#include "features/patients/patient_appointments_tab.h"

#include <QAbstractButton>
#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// A fixed clock handed to the rules, so an unreadable date always maps to the same day.
const QDateTime now(QDate(2026, 5, 20), QTime(15, 45));

QList<Appointment> read(const QJsonArray &rows)
{
    // Wraps the rows in a record under "appointments" and parses them as the tab does.
    return PatientAppointments::fromRecord(QJsonObject{{u"appointments"_s, rows}});
}

QList<qint64> idsOf(const QList<Appointment> &appointments)
{
    QList<qint64> ids;
    for (const Appointment &a : appointments)
        ids.append(a.id);
    return ids;
}

// Gives the appointment a nested treatment_type carrying its own id; used on a row with no type of
// its own, so filtering by type must also look inside the nested object.
QJsonObject withNestedType(QJsonObject appointment, qint64 typeId)
{
    appointment.insert(u"treatment_type"_s,
                       QJsonObject{{u"id"_s, typeId}, {u"name_ar"_s, u"حشوة"_s}});
    return appointment;
}

// Five appointments of the patient: two on 4 March, one each on 2 March and 9 March, one with a
// date that does not read (it counts as today, 20 May).
QJsonArray fiveAppointments()
{
    // Types: ids 1 and 5 are type 7, id 3 is type 8, id 2 is type 8 only through its nested type,
    // and id 4 has none.
    return {appointmentJson(1, u"2026-03-04"_s, u"10:30"_s, 7),
            withNestedType(appointmentJson(2, u"2026-03-02"_s, u"09:00"_s), 8),
            appointmentJson(3, u"2026-03-04"_s, u"08:15"_s, 8),
            appointmentJson(4, u"2026-03-09"_s, u"11:00"_s),
            appointmentJson(5, u"soon"_s, u"12:00"_s, 7)};
}

// A patient 5 record carrying the given appointments.
QJsonObject record(const QJsonArray &appointments)
{
    return {{u"id"_s, 5}, {u"name"_s, u"Rana"_s}, {u"appointments"_s, appointments}};
}

// The reply is scripted before the file opens, because opening starts the load; returns null if
// the file did not open.
PatientAppointmentsTab *openTab(PatientPagesHarness &h, const QJsonArray &appointments)
{
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record(appointments)));
    PatientFileScreen *file = h.openFile(5);
    if (!file)
        return nullptr;
    file->setCurrentTab(PatientFileScreen::Appointments);
    return qobject_cast<PatientAppointmentsTab *>(file->tabPage(PatientFileScreen::Appointments));
}

// Clicks the card's menu button first so its menu exists, then looks up the action by object name;
// returns null when no card has that id or no menu appeared.
QAction *cardAction(PatientAppointmentsTab *tab, qint64 id, const QString &action)
{
    for (QWidget *card : tab->findChildren<QWidget *>(u"appointmentCard"_s)) {
        if (card->property("appointmentId").toLongLong() != id)
            continue;
        auto *more = card->findChild<QToolButton *>(u"appointmentMenuButton"_s);
        more->click();
        auto *menu = more->findChild<QMenu *>(u"appointmentMenu"_s);
        return menu ? menu->findChild<QAction *>(action) : nullptr;
    }
    return nullptr;
}

// Only visible removable chips are counted, which are the ones showing active filters.
QStringList chipLabels(QWidget *tab)
{
    QStringList labels;
    for (AppChip *chip : tab->findChildren<AppChip *>()) {
        if (chip->kind() == AppChip::Kind::Removable && chip->isVisible())
            labels.append(chip->text());
    }
    return labels;
}

} // namespace

class TestPatientAppointments final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filtered_data();
    void filtered();
    void startsAt_data();
    void startsAt();
    void groupsByStoredDateInFirstSeenOrder();
    void emptyStatesAndChips();
    void longListIsMadeAsShownAndKeptOnReload();
    void filterDialogAppliesAndClears();
    void deleteReloadsTheFile_data();
    void deleteReloadsTheFile();
    void addAndEditLeadToTheFormAndReload();
};

void TestPatientAppointments::filtered_data()
{
    QTest::addColumn<int>("type"); // -1: no type filter
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QList<qint64>>("ids");
    // Ascending by start: id 2 is earliest, ids 3 and 1 share a day and go 08:15 before 10:30, id
    // 4 follows, and id 5, read as today at 12:00, is last.
    QTest::newRow("no filter, earliest first; an unreadable date counts as today")
        << -1 << u""_s << u"asc"_s << QList<qint64>{2, 3, 1, 4, 5};
    QTest::newRow("descending: latest first")
        << -1 << u""_s << u"desc"_s << QList<qint64>{5, 4, 1, 3, 2};
    // Type 8 matches id 3 by its own type and id 2 through its nested type.
    QTest::newRow("type by its own id or by the nested type's")
        << 8 << u""_s << u"asc"_s << QList<qint64>{2, 3};
    QTest::newRow("a type no appointment has") << 99 << u""_s << u"asc"_s << QList<qint64>{};
    QTest::newRow("one day, whatever the time")
        << -1 << u"2026-03-04"_s << u"asc"_s << QList<qint64>{3, 1};
    QTest::newRow("an unreadable date fails a day filter, also on today")
        << -1 << u"2026-05-20"_s << u"asc"_s << QList<qint64>{};
    // Of the two type-7 appointments, ids 1 and 5, only id 1 is on that day.
    QTest::newRow("type and day together") << 7 << u"2026-03-04"_s << u"desc"_s << QList<qint64>{1};
}

void TestPatientAppointments::filtered()
{
    QFETCH(int, type);
    QFETCH(QString, day);
    QFETCH(QString, order);
    QFETCH(QList<qint64>, ids);
    PatientAppointmentFilters filters;
    // A type of -1 and an empty day leave their filters unset.
    if (type >= 0)
        filters.typeFilter = type;
    if (!day.isEmpty())
        filters.dateFilter = QDate::fromString(day, Qt::ISODate);
    filters.order = order;
    QCOMPARE(idsOf(PatientAppointments::filtered(read(fiveAppointments()), filters, now)), ids);
}

void TestPatientAppointments::startsAt_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QDateTime>("expected");
    const QDate day(2026, 3, 4);
    QTest::newRow("hour and minute")
        << u"2026-03-04"_s << u"10:30"_s << QDateTime(day, QTime(10, 30));
    QTest::newRow("a time without a colon is that hour")
        << u"2026-03-04"_s << u"9"_s << QDateTime(day, QTime(9, 0));
    QTest::newRow("an unreadable time is midnight")
        << u"2026-03-04"_s << u"noon"_s << QDateTime(day, QTime(0, 0));
    QTest::newRow("an unreadable minute is 0")
        << u"2026-03-04"_s << u"7:xx"_s << QDateTime(day, QTime(7, 0));
    // An empty date takes the date of now and keeps the parsed time.
    QTest::newRow("an unreadable date is today")
        << u""_s << u"08:05"_s << QDateTime(now.date(), QTime(8, 5));
}

void TestPatientAppointments::startsAt()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QDateTime, expected);
    Appointment appointment;
    appointment.date = date;
    appointment.time = time;
    QCOMPARE(PatientAppointments::startsAt(appointment, now), expected);
}

void TestPatientAppointments::groupsByStoredDateInFirstSeenOrder()
{
    PatientAppointmentFilters descending;
    descending.order = u"desc"_s;
    const auto groups = PatientAppointments::grouped(
        PatientAppointments::filtered(read(fiveAppointments()), descending, now));
    QStringList keys;
    QList<QList<qint64>> members;
    for (const auto &[key, appointments] : groups) {
        keys.append(key);
        members.append(idsOf(appointments));
    }
    // The unreadable date is stored as the empty text and heads the list in this order.
    QCOMPARE(keys, QStringList({u""_s, u"2026-03-09"_s, u"2026-03-04"_s, u"2026-03-02"_s}));
    // Within a day the descending sort holds: id 1 at 10:30 before id 3 at 08:15.
    QCOMPARE(members, (QList<QList<qint64>>{{5}, {4}, {1, 3}, {2}}));
    // An empty key falls back to the date passed third; a readable key uses its own day and
    // ignores that date.
    QCOMPARE(PatientAppointmentsTab::headingFor(u""_s, false, QDate(2026, 5, 20)),
             u"Wed, May 20, 2026"_s);
    const QLocale arabic(QLocale::Arabic);
    QCOMPARE(PatientAppointmentsTab::headingFor(u"2026-05-20"_s, true, QDate(2026, 1, 1)),
             arabic.dayName(3) + u"، 20 "_s + arabic.monthName(5) + u" 2026"_s);
}

void TestPatientAppointments::emptyStatesAndChips()
{
    {
        // Scoped so this harness is torn down before the next one is made.
        PatientPagesHarness h;
        PatientAppointmentsTab *tab = openTab(h, {});
        QVERIFY(tab);
        QCOMPARE(tab->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Empty);
    }
    PatientPagesHarness h;
    // Chip labels for types come from this list, which holds type 7 only.
    h.session.types = {treatmentType(7, u"تقويم"_s, u"Orthodontics"_s)};
    PatientAppointmentsTab *tab = openTab(h, fiveAppointments());
    QCOMPARE(tab->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Content);

    // Type 8 has left the session's list: it still filters, but has no chip.
    PatientAppointmentFilters filters;
    filters.typeFilter = 8;
    filters.dateFilter = QDate(2026, 3, 9);
    tab->setFilters(filters);
    // No appointment is type 8 on that day, so the tab shows its empty state while the chips still
    // show.
    QCOMPARE(tab->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Empty);
    QTRY_COMPARE(chipLabels(tab), QStringList({u"2026-03-09"_s}));

    filters.typeFilter = 7;
    filters.dateFilter.reset();
    filters.order = u"desc"_s;
    tab->setFilters(filters);
    // The type chip shows the English name from the session list; type 7 leaves ids 1 and 5, on
    // two different days, hence two groups.
    QTRY_COMPARE(chipLabels(tab), QStringList({u"Orthodontics"_s, u"Descending"_s}));
    QCOMPARE(tab->groups().size(), 2);

    // The sort chip's remove mark puts the order back to ascending, and only that.
    for (AppChip *chip : tab->findChildren<AppChip *>(u"orderFilterChip"_s))
        Q_EMIT chip->removeRequested();
    QTRY_COMPARE(tab->filters().order, u"asc"_s);
    QCOMPARE(tab->filters().typeFilter, std::optional<qint64>(7));
}

void TestPatientAppointments::longListIsMadeAsShownAndKeptOnReload()
{
    QJsonArray many;
    // Four ids share each day (id / 4), with times 08:00 to 11:00 from id % 4, giving 51 days for
    // 200 appointments.
    for (int id = 1; id <= 200; ++id)
        many.append(appointmentJson(id,
                                    QDate(2026, 1, 1).addDays(id / 4).toString(Qt::ISODate),
                                    QTime(8 + id % 4, 0).toString(u"HH:mm"_s),
                                    7));
    PatientPagesHarness h;
    PatientAppointmentsTab *tab = openTab(h, many);
    QVERIFY(tab);
    auto *list = tab->findChild<RecycledList *>();
    // The list holds one row per day heading plus one per appointment.
    QCOMPARE(list->count(), tab->groups().size() + 200); // a heading per day, a card each
    // Far fewer card widgets than rows exist, so cards are made only for rows near the view.
    QVERIFY(tab->findChildren<QWidget *>(u"appointmentCard"_s).size() < 40);

    // A silent reload of the file with the same record keeps the cards and the place.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    // Lets the list lay out its rows at the new scroll position before they are recorded.
    QCoreApplication::processEvents();
    // Guarded pointers: any row deleted by the reload would compare as null.
    QList<QPointer<QWidget>> before;
    for (QWidget *row : list->rowWidgets())
        before.append(row);
    const int scrolled = list->verticalScrollBar()->value();
    auto *file = tab->window()->findChild<PatientFileScreen *>();
    QSignalSpy loaded(file, &PatientFileScreen::loadFinished);
    // Bumping the refresh counter starts the file's silent reload with the same scripted record.
    h.refresh.bump();
    QVERIFY(loaded.wait(5000));
    QList<QPointer<QWidget>> after;
    for (QWidget *row : list->rowWidgets())
        after.append(row);
    QCOMPARE(after, before);
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
}

void TestPatientAppointments::filterDialogAppliesAndClears()
{
    PatientPagesHarness h;
    PatientAppointmentsTab *tab = openTab(h, fiveAppointments());
    tab->findChild<QAbstractButton *>(u"appointmentFilterButton"_s)->click();
    // The filter dialog opens as a modal, found by object name.
    QPointer<ModalDialog> dialog = waitForModal(h.window.get(), u"appointmentFilterDialog"_s);
    QVERIFY(dialog);
    dialog->findChild<QAbstractButton *>(u"orderDesc"_s)->click();
    dialog->findChild<QAbstractButton *>(u"filterApply"_s)->click();
    QTRY_COMPARE(tab->filters().order, u"desc"_s);
    // Descending puts id 5, read as today, alone in the first group.
    QCOMPARE(idsOf(tab->groups().first().second), QList<qint64>{5});

    tab->findChild<QAbstractButton *>(u"appointmentFilterButton"_s)->click();
    dialog = waitForModal(h.window.get(), u"appointmentFilterDialog"_s);
    dialog->findChild<QAbstractButton *>(u"filterClear"_s)->click();
    // Clearing puts every filter back to its default.
    QTRY_COMPARE(tab->filters(), PatientAppointmentFilters());
}

void TestPatientAppointments::deleteReloadsTheFile_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("deleted") << 200;
    // The 409 reply's message is what the flash is expected to show.
    QTest::newRow("refused: the flash says why") << 409;
}

void TestPatientAppointments::deleteReloadsTheFile()
{
    QFETCH(int, status);
    PatientPagesHarness h;
    PatientAppointmentsTab *tab = openTab(h, fiveAppointments());
    // Both statuses reply with a message body; only the refusal is expected to flash it.
    h.server.on("DELETE",
                u"/appointments/3"_s,
                ScriptedReply::json(status, QJsonObject{{u"message"_s, u"Locked"_s}}));
    auto *file = h.page<PatientFileScreen>();
    // Only requests sent after this point are checked.
    const qsizetype before = h.server.requestCount();
    cardAction(tab, 3, u"deleteAppointmentAction"_s)->trigger();
    QPointer<ModalDialog> dialog = waitForModal(h.window.get(), u"confirmDialog"_s);
    QVERIFY(dialog);
    // The spy is made before confirming so the reload after the delete is not missed.
    QSignalSpy loaded(file, &PatientFileScreen::loadFinished);
    dialog->findChild<QAbstractButton *>(u"dialogConfirm"_s)->click();
    QVERIFY(loaded.wait(5000));
    QStringList sent;
    for (qsizetype i = before; i < h.server.requestCount(); ++i)
        sent.append(QString::fromLatin1(h.server.requests().at(i).method) + u' '
                    + h.server.requests().at(i).path);
    // The file is read again after the delete in both cases.
    const qsizetype deleted = sent.indexOf(u"DELETE /appointments/3"_s);
    QVERIFY(deleted >= 0);
    // The GET must come after the DELETE in the order sent.
    QVERIFY(sent.indexOf(u"GET /patients/5"_s, deleted) > deleted);
    // The confirmation dialog is closed in both cases.
    QVERIFY(!ModalDialog::topmost(h.window.get()));
    QCOMPARE(h.flashMessage(), status == 200 ? QString() : u"Locked"_s);
}

void TestPatientAppointments::addAndEditLeadToTheFormAndReload()
{
    PatientPagesHarness h;
    PatientAppointmentsTab *tab = openTab(h, fiveAppointments());
    auto *file = h.page<PatientFileScreen>();
    cardAction(tab, 4, u"editAppointmentAction"_s)->trigger();
    QTRY_COMPARE(h.router->location(), u"/appointments/4/edit"_s);
    // The harness records which appointment id the edit form was handed.
    QCOMPARE(h.handedOverAppointment, std::optional<qint64>(4));

    // Leaving the form without saving shows the file again, read afresh.
    QSignalSpy loaded(file, &PatientFileScreen::loadFinished);
    // Going back without saving brings the file back and reloads it.
    h.router->pop();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.server.lastRequest().path, u"/patients/5"_s);

    // The tab is looked up again from the file after the reload.
    tab = qobject_cast<PatientAppointmentsTab *>(file->tabPage(PatientFileScreen::Appointments));
    tab->findChild<QAbstractButton *>(u"addAppointmentButton"_s)->click();
    // Adding opens the new-appointment form with the patient already chosen.
    QTRY_COMPARE(h.router->location(), u"/appointments/new?patient=5"_s);
}

QTEST_MAIN(TestPatientAppointments)
#include "tst_patient_appointments.moc"
