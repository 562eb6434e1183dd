// Renders the patient file (each tab), its appointments tab with filters and the patient form
// (add, edit, errors) in both languages, both themes, wide and narrow, to
// build/<dir>/screenshots/patient-pages for a look by eye. It checks only that each picture was made.

#include "patient_pages_harness.h"

#include "features/patients/patient_appointments_tab.h"

#include <QAbstractButton>

namespace {

// Four appointments are built: two on the same day, one cancelled with no treatment type, and one
// rescheduled. This gives the appointments tab varied rows and lets filters narrow them.
QJsonObject demoRecord()
{
    // The lambda takes its own copy of the appointment and adds a nested treatment_type with both
    // names.
    auto typed = [](QJsonObject a, qint64 id, const QString &ar, const QString &en) {
        a.insert(u"treatment_type"_s,
                 QJsonObject{{u"id"_s, id}, {u"name_ar"_s, ar}, {u"name_en"_s, en}});
        return a;
    };
    return {{u"id"_s, 5},
            {u"name"_s, u"Rana Haddad"_s},
            {u"phone"_s, u"+963944123456"_s},
            {u"address"_s, u"دمشق، المزة"_s},
            {u"age"_s, 34},
            {u"gender"_s, u"female"_s},
            {u"referring_doctor"_s, u"Dr. Sami Khalil"_s},
            {u"treatments"_s, QJsonArray{}},
            {u"appointments"_s,
             QJsonArray{typed(appointmentJson(1, u"2026-03-04"_s, u"10:30"_s, 7),
                              7,
                              u"تقويم"_s,
                              u"Orthodontics"_s),
                        typed(appointmentJson(2, u"2026-03-04"_s, u"12:00"_s, 8, u"rescheduled"_s),
                              8,
                              u"حشوة"_s,
                              u"Filling"_s),
                        appointmentJson(3, u"2026-03-09"_s, u"09:15"_s, QJsonValue(), u"cancelled"_s),
                        typed(appointmentJson(4, u"2026-02-27"_s, u"16:45"_s, 8),
                              8,
                              u"حشوة"_s,
                              u"Filling"_s)}}};
}

} // namespace

class TestPatientPagesGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
};

void TestPatientPagesGallery::render_data()
{
    // render fetches state, arabic, dark and width from the rows this helper adds for these
    // states.
    TestUi::addGalleryRows({u"file-treatments"_s,
                            u"file-appointments"_s,
                            u"file-billing"_s,
                            u"file-lab"_s,
                            u"file-medical"_s,
                            u"file-error"_s,
                            u"appointments-filters"_s,
                            u"appointments-dialog"_s,
                            u"form-add"_s,
                            u"form-edit"_s,
                            u"form-errors"_s,
                            u"shell-file"_s,
                            u"shell-form"_s});
}

void TestPatientPagesGallery::render()
{
    QFETCH(QString, state);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    QFETCH(int, width);
    PatientPagesHarness h;
    // The theme is applied app-wide and set back to Light at the end, so each row starts from the
    // light theme.
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    h.session.arabic = arabic;
    // Types 7 and 8 match those in the demo appointments, so filters and labels can name them.
    h.session.types = {treatmentType(7, u"تقويم"_s, u"Orthodontics"_s),
                       treatmentType(8, u"حشوة"_s, u"Filling"_s)};
    // Only file-error gets a 500 for the patient, to picture the file's error state.
    if (state == u"file-error")
        h.server.on("GET",
                    u"/patients/5"_s,
                    ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Server error"_s}}));
    else
        h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, demoRecord()));

    // The medical-record reply feeds the file-medical tab: a medication list and the patient's
    // gender and age.
    h.server.on("GET",
                u"/patients/5/medical-record"_s,
                ScriptedReply::json(200,
                                    QJsonObject{{u"record"_s,
                                                 QJsonObject{{u"medication_items"_s,
                                                              QJsonArray{u"Warfarin"_s}}}},
                                                {u"patient"_s,
                                                 QJsonObject{{u"gender"_s, u"female"_s},
                                                             {u"age"_s, 34}}}}));
    // The shell states render inside the app shell. shell-form shows the add form, and shell-file
    // shows the appointments tab.
    const bool inShell = state.startsWith(u"shell");
    if (state.startsWith(u"form") || state == u"shell-form") {
        // form-edit is the only state that opens the edit route. Every other form state uses the
        // add page.
        h.open({u"/patients"_s, state == u"form-edit" ? u"/patients/5/edit"_s : u"/patients/new"_s},
               width,
               inShell);
        auto *form = h.page<PatientFormScreen>();
        QVERIFY(form);
        // The edit record loads asynchronously, so the shot waits until the form is ready.
        if (state == u"form-edit")
            QTRY_VERIFY(form->isReady());
        if (state == u"form-errors") {
            // An age of 131 is out of range, so saving shows the field error in the form-errors
            // shot.
            form->findChild<AppField *>(u"ageField"_s)->setText(u"131"_s);
            form->findChild<QAbstractButton *>(u"savePatientButton"_s)->click();
        }
    } else {
        PatientFileScreen *file = h.openFile(5, width, inShell);
        QVERIFY(file);
        const QStringList tabs = {u"file-treatments"_s,
                                  u"file-appointments"_s,
                                  u"file-billing"_s,
                                  u"file-lab"_s,
                                  u"file-medical"_s};
        const bool appointments = state.startsWith(u"appointments") || inShell;
        // States that are not tab names get -1 from indexOf, which qMax clamps to tab 0.
        // file-error therefore shows the first tab, and every appointments and shell state shows
        // tab 1.
        file->setCurrentTab(appointments ? 1 : qMax(0, tabs.indexOf(state)));
        // Tab 1 is the appointments tab. It is only used below for the two appointments states.
        auto *tab = qobject_cast<PatientAppointmentsTab *>(file->tabPage(1));
        if (state == u"appointments-filters") {
            PatientAppointmentFilters filters;
            // Filtering on type 8, newest first, leaves the two Filling appointments on show.
            filters.typeFilter = 8;
            filters.order = u"desc"_s;
            tab->setFilters(filters);
        } else if (state == u"appointments-dialog") {
            tab->findChild<QAbstractButton *>(u"appointmentFilterButton"_s)->click();
            QVERIFY(waitForModal(h.window.get(), u"appointmentFilterDialog"_s));
        }
    }
    QTest::qWait(400); // let the dialog and flash animations settle
    // The only check made is that the shot was saved for this row.
    QVERIFY(TestUi::saveRowShot(h.window.get(), u"patient-pages"_s));
    AppTheme::apply(ThemeMode::Light);
}

QTEST_MAIN(TestPatientPagesGallery)
#include "tst_patient_pages_gallery.moc"
