// Renders the appointments page and the appointment form in their states, both languages, both
// themes, wide and narrow, to build/<dir>/screenshots/appointments for a look by eye. It checks
// only that each picture was made.

#include "appointments_harness.h"

#include "core/widgets/app_chip.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Read once when the program starts. All rows take their days from it.
const QDate today = QDate::currentDate();

// Five rows around today carry every status, with and without a type. Twelve more fill the month.
QJsonArray demoMonth()
{
    const QJsonObject filling = typeJson(1, u"حشوة"_s, u"Filling"_s, u"adult"_s);
    const QJsonObject ortho = typeJson(2, u"تقويم"_s, u"Orthodontics"_s, u"adult"_s);
    const QDate first(today.year(), today.month(), 1);
    QJsonArray rows{
        appointmentJson(1, today, u"09:30"_s, u"Rana Haddad"_s, u"scheduled"_s, filling),
        appointmentJson(2, today, u"11:00"_s, u"سامر الخطيب"_s, u"cancelled"_s, ortho),
        appointmentJson(3, today, u"13:15"_s, u"Lina Aboud"_s, u"rescheduled"_s),
        appointmentJson(4, today.addDays(1), u"10:00"_s, u"أحمد نور الدين"_s, u"scheduled"_s, ortho),
        appointmentJson(5, today.addDays(2), u"16:30"_s, u"Youssef Karam"_s, u"scheduled"_s, filling),
    };
    // Fillers fall on day offsets (i * 5) % daysInMonth from the 1st. In a 30-day month that is 0,
    // 5, …, 25, with each day used twice. The rows with i = 0, 4 and 8 are cancelled.
    for (int i = 0; i < 12; ++i)
        rows.append(appointmentJson(10 + i,
                                    first.addDays((i * 5) % first.daysInMonth()),
                                    u"12:00"_s,
                                    u"هبة"_s,
                                    i % 4 ? u"scheduled"_s : u"cancelled"_s,
                                    filling));
    return rows;
}

// Triggers the menu entry at the given position. Its callers use 1 for the week and 2 for the
// month.
void chooseRange(AppointmentsScreen *screen, int index)
{
    auto *box = screen->findChild<PageFilterDropdown *>(u"rangeDropdown"_s);
    QMenu *menu = box->openMenu();
    menu->actions().at(index)->trigger();
}

} // namespace

class TestAppointmentsGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();

private:
    // Private and not slots, so QtTest does not run them as tests of their own.
    void openList(AppointmentsHarness &h, const QString &state, int width);
    void openForm(AppointmentsHarness &h, const QString &state, int width);
};

void TestAppointmentsGallery::render_data()
{
    // The helper supplies the state column, together with the language, theme and width columns
    // that render fetches.
    TestUi::addGalleryRows({u"day"_s,
                            u"week"_s,
                            u"month"_s,
                            u"filters"_s,
                            u"empty"_s,
                            u"failed"_s,
                            u"form-add"_s,
                            u"form-edit-error"_s});
}

void TestAppointmentsGallery::openList(AppointmentsHarness &h, const QString &state, int width)
{
    // The reply is set before opening, because the page's first load starts at once.
    if (state == u"empty")
        h.serve({});
    else if (state == u"failed")
        h.server.on("GET",
                    u"/appointments"_s,
                    ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Server error"_s}}));
    else
        h.serve(demoMonth());
    // A failed check here returns only from this helper. The row is still marked failed.
    QVERIFY(h.open(width));
    if (state == u"week")
        chooseRange(h.screen, 1);
    else if (state == u"month")
        chooseRange(h.screen, 2);
    else if (state == u"filters") {
        // The dialog is left open with the descending order checked, so the picture shows a
        // changed filter.
        h.screen->findChild<QAbstractButton *>(u"filterButton"_s)->click();
        QVERIFY(waitForOpenDialog(h.window.get()));
        ModalDialog *dialog = ModalDialog::topmost(h.window.get());
        dialog->findChild<AppChip *>(u"orderDesc"_s)->click();
    }
}

void TestAppointmentsGallery::openForm(AppointmentsHarness &h, const QString &state, int width)
{
    // Two patients: 4 is a child of 9 and 6 an adult of 30. The form's patient choice and its
    // types therefore differ between the two form states.
    h.server.on("GET",
                u"/patients"_s,
                ScriptedReply::json(200,
                                    QJsonArray{QJsonObject{{u"id"_s, 4},
                                                           {u"name"_s, u"Lina Aboud"_s},
                                                           {u"age"_s, 9}},
                                               QJsonObject{{u"id"_s, 6},
                                                           {u"name"_s, u"Rana Haddad"_s},
                                                           {u"age"_s, 30}}}));
    AppointmentFormArgs args;
    // Adding: patient 4 tomorrow, with no time, so the form starts at one hour from now on that
    // day.
    if (state == u"form-add") {
        args.patientId = 4;
        args.date = WireFormat::date(today.addDays(1));
    } else {
        // Editing an appointment of yesterday. Pressing save in "form-edit-error" is refused for
        // being in the past, so the picture shows the error under the fields.
        Appointment edited;
        edited.id = 9;
        edited.date = WireFormat::date(today.addDays(-1));
        edited.time = u"08:45"_s;
        edited.notes = u"Bring the x-ray"_s;
        edited.patientId = 6;
        edited.treatmentTypeId = 1;
        args.id = 9;
        args.appointment = edited;
    }
    QVERIFY(h.openForm(args, width));
    if (state == u"form-edit-error")
        h.form->findChild<QAbstractButton *>(u"saveButton"_s)->click();
}

void TestAppointmentsGallery::render()
{
    QFETCH(QString, state);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppointmentsHarness h;
    // The theme is set before the page is built. It is set back to light at the end so the next
    // row does not inherit dark.
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    h.session.arabic = arabic;
    // Type 3 is for children, so the child patient in the form is offered only it.
    h.session.types = {LookupItem{1, u"حشوة"_s, u"Filling"_s, u"adult"_s},
                       LookupItem{2, u"تقويم"_s, u"Orthodontics"_s, u"adult"_s},
                       LookupItem{3, u"أسنان لبنية"_s, u"Milk teeth"_s, u"child"_s}};
    if (state.startsWith(u"form"))
        openForm(h, state, width);
    else
        openList(h, state, width);
    QTest::qWait(450); // let the dialog and flash animations settle
    QVERIFY(TestUi::saveRowShot(h.window.get(), u"appointments"_s));
    AppTheme::apply(ThemeMode::Light);
}

QTEST_MAIN(TestAppointmentsGallery)
#include "tst_appointments_gallery.moc"
