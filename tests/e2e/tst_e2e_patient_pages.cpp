// The patient file, its appointments and medical history tabs, the patient form and the
// treatment form against the real local practice server with the demo practice: what the pages
// read and send is what the server answers and accepts.
#include "patient_pages_harness.h"

#include "core/widgets/app_field.h"
#include "core/widgets/load_status.h"
#include "features/medical/medical_tab.h"
#include "features/patients/patient_appointments_tab.h"
#include "features/treatments/treatment_form_screen.h"
#include "features/treatments/treatment_upload.h"
#include "practice_server_process.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

// Each slot starts its own local practice server and harness, signs in with the demo account and
// works on the first patient the server lists, so both tests need the demo practice to have at
// least one patient.
class TestE2ePatientPages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Opens the first patient's file and checks its title, its appointment count, a
    // medical-history save and an unchanged patient-form save against what the server holds.
    void fileTabsAndFormAgainstTheServer();
    // Starts a treatment save with three pictures, leaves the form at once, then polls the server
    // until the new treatment holds all three.
    void treatmentFormLeftWhileSavingStoresEveryPicture();
};

namespace {

// Signs in with the demo account through the client and points it at the account's clinic.
QCoro::Task<bool> signIn(ApiClient *api)
{
    const QJsonObject body{{u"email"_s, PracticeServerProcess::demoEmail()},
                           {u"password"_s, PracticeServerProcess::demoPassword()}};
    const QJsonObject reply = (co_await api->post(u"/auth/login"_s, body)).toObject();
    api->setToken(reply.value(u"token").toString());
    // The token comes from the login reply, and the clinic is the first one listed for the user;
    // an account with no clinic makes the sign-in report false.
    const QJsonArray clinics = reply.value(u"user").toObject().value(u"clinics").toArray();
    if (clinics.isEmpty())
        co_return false;
    api->setClinicId(clinics.first().toObject().value(u"id").toInteger());
    co_return true;
}

template<class T>
std::optional<T> wait(QCoro::Task<T> task)
{
    // Runs the Qt event loop in 20 ms steps until the task finishes or 10 seconds pass; a task
    // that throws, or one still running at the deadline, gives an empty optional, which the
    // callers' comparisons then reject.
    std::optional<T> result;
    bool done = false;
    task.then(
        [&](T value) {
            result = std::move(value);
            done = true;
        },
        [&](const std::exception &) { done = true; });
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QTest::qWait(20);
    return result;
}

// Accepts both a bare JSON array and an object holding the array under data; an empty optional or
// any other shape gives an empty array.
QJsonArray listOf(const std::optional<QJsonValue> &reply)
{
    if (!reply)
        return {};
    return reply->isArray() ? reply->toArray() : reply->toObject().value(u"data").toArray();
}

} // namespace

void TestE2ePatientPages::fileTabsAndFormAgainstTheServer()
{
    PracticeServerProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.output().join(u'\n')));
    PatientPagesHarness h;
    // The client reads the server's address from the harness's base setting, so it is stored there
    // before loadBaseUrl.
    h.base.stored = server.baseUrl().toString();
    h.api->loadBaseUrl(h.base);
    QCOMPARE(wait(signIn(h.api.get())), std::optional<bool>(true));
    const auto list = wait(h.api->get(u"/patients"_s));
    QVERIFY(list);
    // Same unwrapping as listOf: a bare array or the array under data.
    const QJsonArray rows = list->isArray() ? list->toArray()
                                            : list->toObject().value(u"data").toArray();
    QVERIFY(!rows.isEmpty());
    // The first patient's id drives the rest of the test, and its name must be the file's title.
    const qint64 id = rows.first().toObject().value(u"id").toInteger();

    PatientFileScreen *file = h.openFile(id);
    QVERIFY(file->patient());
    QCOMPARE(file->findChild<QLabel *>(u"patientFileTitle"_s)->text(),
             rows.first().toObject().value(u"name").toString());
    file->setCurrentTab(PatientFileScreen::Appointments);
    auto *appointments = qobject_cast<PatientAppointmentsTab *>(
        file->tabPage(PatientFileScreen::Appointments));
    // Appointments are shown in groups of pairs whose second member is a list; the sizes summed
    // must equal the count in the patient record the file loaded, so grouping neither loses nor
    // adds any in total.
    qsizetype shown = 0;
    for (const auto &group : appointments->groups())
        shown += group.second.size();
    QCOMPARE(shown, file->patient()->value(u"appointments").toArray().size());

    // The medical history: a medication added and saved comes back from the server.
    file->setCurrentTab(PatientFileScreen::Medical);
    auto *medical = qobject_cast<MedicalTab *>(file->tabPage(PatientFileScreen::Medical));
    QVERIFY(medical);
    // The tab loads on first show; the checks wait until loading ends and then require the status
    // to show content, not any other state.
    QTRY_VERIFY_WITH_TIMEOUT(!medical->isLoading(), 10000);
    QCOMPARE(medical->findChild<LoadStatus *>(u"medicalStatus"_s)->shown(),
             LoadStatus::Shown::Content);
    auto *input = medical->findChild<AppField *>(u"medicationsInput"_s);
    input->setText(u"Amoxicillin 500"_s);
    // Return enters the typed medication, which must be in the saved record; the spy exists before
    // the click so the reload's loadFinished cannot be missed.
    QTest::keyClick(input->lineEdit(), Qt::Key_Return);
    QSignalSpy loaded(medical, &MedicalTab::loadFinished);
    medical->findChild<QAbstractButton *>(u"saveMedicalButton"_s)->click();
    QVERIFY(loaded.wait(10000)); // the save's data-change reload
    QVERIFY(medical->record().medications.contains(u"Amoxicillin 500"_s));

    // The patient form in edit mode puts the record back as the server keeps it.
    h.router->push(u"/patients/"_s + QString::number(id) + u"/edit"_s);
    // The form is saved unchanged, and the return to /patients is taken as the sign that the
    // server accepted the record it sent back.
    auto *form = h.page<PatientFormScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(form->isReady(), 10000);
    form->findChild<QAbstractButton *>(u"savePatientButton"_s)->click();
    QTRY_COMPARE_WITH_TIMEOUT(h.router->location(), u"/patients"_s, 10000);
    // No failure was shown on the way (the medical save's success may still be on show).
    const AppFlash *flash = AppFlash::current(h.window.get());
    QVERIFY(!flash || flash->kind() == FlashKind::Success);
}

void TestE2ePatientPages::treatmentFormLeftWhileSavingStoresEveryPicture()
{
    PracticeServerProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.output().join(u'\n')));
    PatientPagesHarness h;
    h.base.stored = server.baseUrl().toString();
    h.api->loadBaseUrl(h.base);
    QCOMPARE(wait(signIn(h.api.get())), std::optional<bool>(true));
    const QJsonArray rows = listOf(wait(h.api->get(u"/patients"_s)));
    QVERIFY(!rows.isEmpty());
    const QString file = u"/patients/"_s
                         + rows.first().toObject().value(u"id").toVariant().toString();
    // The treatment form offers types from the harness session, so they are loaded from the server
    // before the form is built.
    for (const QJsonValue &type : listOf(wait(h.api->get(u"/lookups/treatment-types"_s))))
        h.session.types.append(LookupItem::fromJson(type.toObject()));
    // Ids of the patient's treatments as the server has them, taken before saving so the new
    // treatment is the one whose id is not in this list.
    const auto treatmentIds = [&] {
        QList<qint64> ids;
        const auto record = wait(h.api->get(file));
        for (const QJsonValue &t :
             record ? record->toObject().value(u"treatments").toArray() : QJsonArray())
            ids.append(t.toObject().value(u"id").toInteger());
        return ids;
    };
    const QList<qint64> before = treatmentIds();

    // A router with only the file and the new-treatment page; the history handed to showRouter
    // puts the file under the form, so back() lands on the file.
    RouterConfig config;
    config.initialLocation = file;
    config.routes.push_back(PatientPagesHarness::patientFileRoute());
    config.routes.push_back(
        RouteNode::page(u"/patients/:id/treatments/new"_s,
                        [](const RouteState &s, QWidget *p) {
                            return new TreatmentFormScreen(s.intParameter(u"id"_s).value_or(0),
                                                           std::nullopt,
                                                           p);
                        },
                        {u"id"_s}));
    h.showRouter(std::move(config), {file, file + u"/treatments/new"_s}, 1200, 900);
    TreatmentFormScreen *form = nullptr;
    // Waits until the form page exists and reports ready, assigning it inside the condition.
    QTRY_VERIFY_WITH_TIMEOUT((form = h.page<TreatmentFormScreen>()) && form->isReady(), 10000);
    QVERIFY(!form->typesOffered().isEmpty());
    form->setTypeId(form->typesOffered().first().id);
    form->setTeeth({u"16"_s});
    QTemporaryDir dir;
    QStringList pictures;
    // Three small PNGs filled with hues 0, 90 and 180, so each file differs from the others.
    for (int i = 0; i < 3; ++i) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 90, 200, 200));
        pictures.append(dir.filePath(u"xray-%1.png"_s.arg(i)));
        QVERIFY(picture.save(pictures.last()));
    }
    form->addImages(pictures);

    // Save, and back to the file before any answer has come.
    form->findChild<QAbstractButton *>(u"saveButton"_s)->click();
    // Going back right after the click, before any reply, is what checks that the save and its
    // uploads go on after the form is left.
    h.router->back();
    QCOMPARE(h.router->location(), file);

    // The new treatment is on the server with all three pictures.
    qsizetype stored = -1;
    // Refetches the record every 100 ms for up to 10 s; stored starts at -1 so the loop runs at
    // least once, and becomes the image count of the treatment whose id was not there before.
    QDeadlineTimer deadline(10000);
    while (stored != pictures.size() && !deadline.hasExpired()) {
        QTest::qWait(100);
        const auto record = wait(h.api->get(file));
        for (const QJsonValue &t :
             record ? record->toObject().value(u"treatments").toArray() : QJsonArray()) {
            if (!before.contains(t.toObject().value(u"id").toInteger()))
                stored = t.toObject().value(u"images").toArray().size();
        }
    }
    QCOMPARE(stored, pictures.size());
    // Uploads are looked up as children of the API client; the test waits up to 5 s until none is
    // left once the pictures are stored.
    QTRY_VERIFY_WITH_TIMEOUT(!h.api->findChild<TreatmentUpload *>(), 5000);
}

QTEST_MAIN(TestE2ePatientPages)
#include "tst_e2e_patient_pages.moc"
