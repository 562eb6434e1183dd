// The patient file, its appointments and medical history tabs and the patient form against the
// real local practice server with the demo practice: what the pages read and send is what the
// server answers and accepts.
#include "patient_pages_harness.h"

#include "core/widgets/app_field.h"
#include "core/widgets/load_status.h"
#include "features/medical/medical_tab.h"
#include "features/patients/patient_appointments_tab.h"
#include "practice_server_process.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

class TestE2ePatientPages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileTabsAndFormAgainstTheServer();
};

namespace {

// Signs in with the demo account through the client and points it at the account's clinic.
QCoro::Task<bool> signIn(ApiClient *api)
{
    const QJsonObject body{{u"email"_s, PracticeServerProcess::demoEmail()},
                           {u"password"_s, PracticeServerProcess::demoPassword()}};
    const QJsonObject reply = (co_await api->post(u"/auth/login"_s, body)).toObject();
    api->setToken(reply.value(u"token").toString());
    const QJsonArray clinics = reply.value(u"user").toObject().value(u"clinics").toArray();
    if (clinics.isEmpty())
        co_return false;
    api->setClinicId(clinics.first().toObject().value(u"id").toInteger());
    co_return true;
}

template<class T>
std::optional<T> wait(QCoro::Task<T> task)
{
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

} // namespace

void TestE2ePatientPages::fileTabsAndFormAgainstTheServer()
{
    PracticeServerProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.output().join(u'\n')));
    PatientPagesHarness h;
    h.base.stored = server.baseUrl().toString();
    h.api->loadBaseUrl(h.base);
    QCOMPARE(wait(signIn(h.api.get())), std::optional<bool>(true));
    const auto list = wait(h.api->get(u"/patients"_s));
    QVERIFY(list);
    const QJsonArray rows = list->isArray() ? list->toArray()
                                            : list->toObject().value(u"data").toArray();
    QVERIFY(!rows.isEmpty());
    const qint64 id = rows.first().toObject().value(u"id").toInteger();

    PatientFileScreen *file = h.openFile(id);
    QVERIFY(file->patient());
    QCOMPARE(file->findChild<QLabel *>(u"patientFileTitle"_s)->text(),
             rows.first().toObject().value(u"name").toString());
    file->setCurrentTab(PatientFileScreen::Appointments);
    auto *appointments = qobject_cast<PatientAppointmentsTab *>(
        file->tabPage(PatientFileScreen::Appointments));
    qsizetype shown = 0;
    for (const auto &group : appointments->groups())
        shown += group.second.size();
    QCOMPARE(shown, file->patient()->value(u"appointments").toArray().size());

    // The medical history: a medication added and saved comes back from the server.
    file->setCurrentTab(PatientFileScreen::Medical);
    auto *medical = qobject_cast<MedicalTab *>(file->tabPage(PatientFileScreen::Medical));
    QVERIFY(medical);
    QTRY_VERIFY_WITH_TIMEOUT(!medical->isLoading(), 10000);
    QCOMPARE(medical->findChild<LoadStatus *>(u"medicalStatus"_s)->shown(),
             LoadStatus::Shown::Content);
    auto *input = medical->findChild<AppField *>(u"medicationsInput"_s);
    input->setText(u"Amoxicillin 500"_s);
    QTest::keyClick(input->lineEdit(), Qt::Key_Return);
    QSignalSpy loaded(medical, &MedicalTab::loadFinished);
    medical->findChild<QAbstractButton *>(u"saveMedicalButton"_s)->click();
    QVERIFY(loaded.wait(10000)); // the save's data-change reload
    QVERIFY(medical->record().medications.contains(u"Amoxicillin 500"_s));

    // The patient form in edit mode puts the record back as the server keeps it.
    h.router->push(u"/patients/"_s + QString::number(id) + u"/edit"_s);
    auto *form = h.page<PatientFormScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(form->isReady(), 10000);
    form->findChild<QAbstractButton *>(u"savePatientButton"_s)->click();
    QTRY_COMPARE_WITH_TIMEOUT(h.router->location(), u"/patients"_s, 10000);
    // No failure was shown on the way (the medical save's success may still be on show).
    const AppFlash *flash = AppFlash::current(h.window.get());
    QVERIFY(!flash || flash->kind() == FlashKind::Success);
}

QTEST_MAIN(TestE2ePatientPages)
#include "tst_e2e_patient_pages.moc"
