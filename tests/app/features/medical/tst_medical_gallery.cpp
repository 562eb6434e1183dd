// Renders the medical history tab (a man, a woman, loading, a failed load) and the medication
// check's alert for each risk, in both languages and both themes, to
// build/<dir>/screenshots/medical for a look by eye. It checks only that each picture was made.

#include "patient_pages_harness.h"

#include "core/widgets/app_field.h"
#include "features/medical/medical_tab.h"

#include <QAbstractButton>

namespace {

// Builds a lookup entry with both names.
LookupItem item(qint64 id, const QString &ar, const QString &en)
{
    LookupItem entry;
    entry.id = id;
    entry.nameAr = ar;
    entry.nameEn = en;
    return entry;
}

// A full record in the reply's shape: one Latin and one Arabic medication, an allergy, notes, a
// pregnancy in month 4, lifestyle 1 and health problem 11. Only the gender varies.
QJsonObject reply(const QString &gender)
{
    return {{u"record"_s,
             QJsonObject{{u"medication_items"_s, QJsonArray{u"Warfarin 5 mg"_s, u"ميتفورمين"_s}},
                         {u"allergy_items"_s, QJsonArray{u"Penicillin"_s}},
                         {u"notes"_s, u"Anxious about injections."_s},
                         {u"marital_status"_s, u"married"_s},
                         {u"maternity_status"_s, u"pregnant"_s},
                         {u"pregnancy_month"_s, 4}}},
            {u"patient"_s, QJsonObject{{u"gender"_s, gender}, {u"age"_s, 31}}},
            {u"lifestyles"_s, QJsonArray{1}},
            {u"health_problems"_s, QJsonArray{QJsonObject{{u"id"_s, 11}}}}};
}

// Worded in the interface's language, as the server words it, with the drug's Latin name and
// dose inside the Arabic text.
QJsonObject alertReply(const QString &risk, bool arabic)
{
    // Two identical findings; the "none" state sends none of them.
    QJsonArray findings;
    for (int i = 1; i <= 2; ++i)
        findings.append(QJsonObject{
            {u"source"_s, arabic ? u"مرجع دوائي"_s : u"Drug reference"_s},
            {u"title"_s, u"Metformin 500 mg"_s},
            {u"snippet"_s,
             arabic
                 ? u"يرفع استعمال Metformin 500 mg مع المادة الظليلة خطر الحماض اللبني."_s
                 : u"Metformin 500 mg with contrast media raises the risk of lactic acidosis."_s}});
    QJsonObject o{{u"title"_s,
                   arabic ? u"فحص الدواء: Metformin 500 mg"_s
                          : u"Medication check: Metformin 500 mg"_s},
                  {u"message"_s,
                   arabic ? u"الدواء Metformin 500 mg من فئة البيغوانيد: عدد التنبيهات لهذا "
                            u"المريض 1. بناءً على: الجنس: أنثى، Penicillin."_s
                          : u"Metformin 500 mg is a biguanide: 1 caution(s) for this patient. "
                            u"Based on: gender female, Penicillin."_s},
                  {u"recommendation"_s,
                   arabic ? u"صِفه بحذر: عدّل الجرعة أو المدة، أو اختر بديلاً."_s
                          : u"Prescribe with caution: adjust the dose or the duration."_s},
                  {u"findings"_s, risk == u"none" ? QJsonArray{} : findings},
                  {u"citations"_s, QJsonArray{u"Local formulary, 2025"_s}}};
    // The risk key is left out for "none", so the alert is drawn without a risk.
    if (risk != u"none")
        o.insert(u"risk"_s, risk);
    return o;
}

} // namespace

class TestMedicalGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
};

void TestMedicalGallery::render_data()
{
    // Eight states; the second argument is empty here, and render fetches no width.
    TestUi::addGalleryRows({u"male"_s,
                            u"female"_s,
                            u"loading"_s,
                            u"error"_s,
                            u"alert-high"_s,
                            u"alert-medium"_s,
                            u"alert-low"_s,
                            u"alert-none"_s},
                           {});
}

void TestMedicalGallery::render()
{
    QFETCH(QString, state);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    PatientPagesHarness h;
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    h.session.arabic = arabic;
    // The ids the reply selects, lifestyle 1 and health problem 11, are among these named entries,
    // so their chips have names in both languages.
    h.session.lifestyles = {item(1, u"مدخن"_s, u"Smoker"_s),
                            item(2, u"رياضي"_s, u"Athlete"_s),
                            item(3, u"حامل"_s, u"Pregnant"_s)};
    h.session.healthProblems = {item(10, u"سكري"_s, u"Diabetes"_s),
                                item(11, u"ارتفاع الضغط"_s, u"Hypertension"_s),
                                item(12, u"ربو"_s, u"Asthma"_s)};
    // The loading state delays the reply by 900 ms, longer than the 400 ms wait before the shot,
    // so the picture shows the tab still loading.
    if (state == u"loading")
        h.server.on("GET",
                    u"/patients/5/medical-record"_s,
                    ScriptedReply::json(200, reply(u"male"_s)).after(std::chrono::milliseconds(900)));
    else if (state == u"error")
        h.server.on("GET",
                    u"/patients/5/medical-record"_s,
                    ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Server error"_s}}));
    else
        h.server.on("GET",
                    u"/patients/5/medical-record"_s,
                    ScriptedReply::json(200, reply(state == u"male" ? u"male"_s : u"female"_s)));
    // The tab is always built as female; what varies between the male and female pictures is the
    // reply's patient gender.
    auto *tab = static_cast<MedicalTab *>(
        h.host([](QWidget *parent) { return new MedicalTab(5, u"female"_s, parent); }, 1100, 1560));
    // The loading state is shot before its reply arrives, so it does not wait here.
    if (state != u"loading") {
        QSignalSpy loaded(tab, &MedicalTab::loadFinished);
        QVERIFY(loaded.wait(5000));
    }
    if (state.startsWith(u"alert")) {
        // state.mid(6) drops "alert-", leaving high, medium, low or none for the reply.
        h.server.on("POST",
                    u"/patients/5/check-medication"_s,
                    ScriptedReply::json(200, alertReply(state.mid(6), arabic)));
        // Filling the field and clicking the check button sends the POST; the medicationAlert
        // dialog must then appear.
        tab->findChild<AppField *>(u"checkInput"_s)->setText(u"Metformin 500 mg"_s);
        tab->findChild<QAbstractButton *>(u"checkButton"_s)->click();
        QVERIFY(waitForModal(h.window.get(), u"medicationAlert"_s));
    }
    QTest::qWait(400);
    QVERIFY(TestUi::saveRowShot(h.window.get(), u"medical"_s));
    if (state == u"loading") {
        // The slow reply finishes its request before the client goes.
        QSignalSpy loaded(tab, &MedicalTab::loadFinished);
        QVERIFY(loaded.wait(5000));
    }
    // Put back so the next row starts from the light theme.
    AppTheme::apply(ThemeMode::Light);
}

QTEST_MAIN(TestMedicalGallery)
#include "tst_medical_gallery.moc"
