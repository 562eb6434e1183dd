/*
 * Tests the medical history tab at two levels. First, as plain calls: MedicalRecord's and
 * MedicalRecordState's rules for reading a record, the women's block and the save body, and
 * MedicationAlertContent's color and content. Then MedicalTab itself, hosted in a
 * PatientPagesHarness against scripted replies on patient 5's routes. The helpers script the GET,
 * host the tab, wait for its first load and read the recorded requests to check what was sent.
 * Lookups, the refresh counter and the flash come from the harness, so each test sets lookups
 * before opening and bumps the counter to make the tab reload.
 */
#include "patient_pages_harness.h"

#include "core/widgets/app_chip.h"
#include "core/widgets/app_field.h"
#include "core/widgets/load_status.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/state_blocks.h"
#include "features/medical/medical_record.h"
#include "features/medical/medical_tab.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>

namespace {

// A lookup entry whose English name may be absent.
LookupItem lookupItem(qint64 id, const QString &ar, const std::optional<QString> &en = {})
{
    LookupItem item;
    item.id = id;
    item.nameAr = ar;
    item.nameEn = en;
    return item;
}

// Wraps a record and a patient part in the reply's shape, with no lifestyles or health problems
// selected.
QJsonObject medicalReply(const QJsonObject &record, const QJsonObject &patient = {})
{
    return {{u"record"_s, record},
            {u"patient"_s, patient},
            {u"lifestyles"_s, QJsonArray{}},
            {u"health_problems"_s, QJsonArray{}}};
}

// Scripts the GET before the tab exists, so its first load gets this reply; gender is what the tab
// is built with.
MedicalTab *openTab(PatientPagesHarness &h,
                    const QJsonObject &reply,
                    std::optional<QString> gender = u"female"_s)
{
    h.server.on("GET", u"/patients/5/medical-record"_s, ScriptedReply::json(200, reply));
    auto *tab = static_cast<MedicalTab *>(
        h.host([gender](QWidget *parent) { return new MedicalTab(5, gender, parent); }));
    // Waits only while the tab is still loading: a load that already finished would not signal
    // again, and the wait would run its full five seconds.
    QSignalSpy loaded(tab, &MedicalTab::loadFinished);
    if (tab->isLoading())
        loaded.wait(5000);
    return tab;
}

QJsonObject lastBody(const PatientPagesHarness &h)
{
    // Parses the body of the last request, whatever its method.
    return QJsonDocument::fromJson(h.server.lastRequest().body).object();
}

qsizetype requestsOf(const PatientPagesHarness &h, const QByteArray &method)
{
    // Counts the recorded requests that used this method.
    return std::count_if(h.server.requests().begin(),
                         h.server.requests().end(),
                         [&](const auto &r) { return r.method == method; });
}

} // namespace

class TestMedicalTab final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The record's reading rules.
    void asItems_data();
    void asItems();
    void asIds();
    void womenBlockShows_data();
    void womenBlockShows();
    void womenChipRules();
    void saveBody_data();
    void saveBody();
    void itemsAndLookups();
    // The medication check's alert.
    void riskColor_data();
    void riskColor();
    void alertContent();
    // The tab against the server.
    void loadFillsTheFormOrShowsThePanel();
    void healthProblemAdd_data();
    void healthProblemAdd();
    void saveSendsTheRecordOrAsksForTheMonth();
    void reloadKeepsWhatIsNotSaved();
    void addButtonsSayWhatTheyAdd_data();
    void addButtonsSayWhatTheyAdd();
    void checkGuardsAndAlert();
};

void TestMedicalTab::asItems_data()
{
    QTest::addColumn<QJsonValue>("items");
    QTest::addColumn<QJsonValue>("older");
    QTest::addColumn<QStringList>("expected");
    // Worked: " Aspirin " is trimmed, "" and null are dropped, 5 becomes "5" and the repeat is
    // kept; with a list present, the older value is not read.
    QTest::newRow("the list, trimmed, blanks and nulls dropped, repeats kept")
        << QJsonValue(QJsonArray{u" Aspirin "_s, u""_s, QJsonValue::Null, 5, u"Aspirin"_s})
        << QJsonValue(u"ignored"_s) << QStringList{u"Aspirin"_s, u"5"_s, u"Aspirin"_s};
    // The older text splits at the Arabic comma, the semicolon, new lines and the comma; parts are
    // trimmed and blanks dropped, so the trailing comma adds nothing.
    QTest::newRow("the older text split at its separators")
        << QJsonValue() << QJsonValue(u"Aspirin، Warfarin;\n\n Metformin ,"_s)
        << QStringList{u"Aspirin"_s, u"Warfarin"_s, u"Metformin"_s};
    // Only text is read under the older key, and a null under the new key gives nothing.
    QTest::newRow("a list under the older key is not read")
        << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonArray{u"Aspirin"_s}) << QStringList{};
    // A string under the new key is not a list, and the older text is blank, so nothing is read.
    QTest::newRow("a blank older text")
        << QJsonValue(u"x"_s) << QJsonValue(u"  "_s) << QStringList{};
}

void TestMedicalTab::asItems()
{
    QFETCH(QJsonValue, items);
    QFETCH(QJsonValue, older);
    QFETCH(QStringList, expected);
    QCOMPARE(MedicalRecord::asItems(items, older), expected);
}

void TestMedicalTab::asIds()
{
    // Worked: the object's id 4, the number 7 and the text "12" are taken; "x", the empty object,
    // null and true are dropped, and the second 7 is a repeat, giving 4, 7, 12.
    const QJsonArray list{QJsonObject{{u"id"_s, 4}},
                          7,
                          u"12"_s,
                          u"x"_s,
                          QJsonObject{},
                          QJsonValue::Null,
                          true,
                          7};
    QCOMPARE(MedicalRecord::asIds(list), (QList<qint64>{4, 7, 12}));
    // A value that is not an array gives an empty list.
    QCOMPARE(MedicalRecord::asIds(QJsonValue::Null), QList<qint64>{});
}

void TestMedicalTab::womenBlockShows_data()
{
    QTest::addColumn<QString>("gender");
    QTest::addColumn<int>("age"); // -1: unknown
    QTest::addColumn<bool>("shown");
    // Shown only for the exact text "female" with an unknown age or an age of at least 14; age 13,
    // "male", no gender and "Female" hide it.
    QTest::newRow("a woman of unknown age") << u"female"_s << -1 << true;
    QTest::newRow("a woman of 14") << u"female"_s << 14 << true;
    QTest::newRow("a girl of 13") << u"female"_s << 13 << false;
    QTest::newRow("a man") << u"male"_s << 30 << false;
    QTest::newRow("no gender") << u""_s << 30 << false;
    QTest::newRow("another spelling") << u"Female"_s << 30 << false;
}

void TestMedicalTab::womenBlockShows()
{
    QFETCH(QString, gender);
    QFETCH(int, age);
    QFETCH(bool, shown);
    MedicalRecordState state;
    // Gender and age stay unset for the empty and -1 rows.
    if (!gender.isEmpty())
        state.gender = gender;
    if (age >= 0)
        state.age = age;
    QCOMPARE(state.showFemaleFields(), shown);
}

void TestMedicalTab::womenChipRules()
{
    MedicalRecordState state;
    state.gender = u"female"_s;
    // Worked: married, pregnant, month 4; breastfeeding then replaces pregnant and clears the
    // month.
    state.tapMarried();
    state.tapPregnant();
    state.tapMonth(4);
    QCOMPARE(state.pregnancyMonth, std::optional<int>(4));
    state.tapBreastfeeding();
    QCOMPARE(state.maternityStatus, std::optional<QString>(u"breastfeeding"_s));
    QCOMPARE(state.pregnancyMonth, std::nullopt);
    // Pregnant again, but the second tap on 2 leaves no month chosen.
    state.tapPregnant();
    state.tapMonth(2);
    state.tapMonth(2); // a second tap on the month unselects it
    QVERIFY(state.lacksPregnancyMonth());
    // Choosing single clears the maternity answer, so no month is missing any more.
    state.tapSingle();
    QCOMPARE(state.maritalStatus, std::optional<QString>(u"single"_s));
    QCOMPARE(state.maternityStatus, std::nullopt);
    QVERIFY(!state.lacksPregnancyMonth());
    state.tapMarried();
    state.tapPregnant();
    state.tapMarried(); // no longer married: the maternity answers go
    QCOMPARE(state.maritalStatus, std::nullopt);
    QCOMPARE(state.maternityStatus, std::nullopt);
}

void TestMedicalTab::saveBody_data()
{
    QTest::addColumn<QString>("gender");
    QTest::addColumn<QJsonValue>("marital");
    QTest::addColumn<QJsonValue>("maternity");
    QTest::addColumn<QJsonValue>("month");
    const QJsonValue null(QJsonValue::Null);
    QTest::newRow("a pregnant woman")
        << u"female"_s << QJsonValue(u"married"_s) << QJsonValue(u"pregnant"_s) << QJsonValue(6);
    // For a man the three women's keys are sent as null, not left out.
    QTest::newRow("a man: the women's answers are null") << u"male"_s << null << null << null;
}

void TestMedicalTab::saveBody()
{
    QFETCH(QString, gender);
    QFETCH(QJsonValue, marital);
    QFETCH(QJsonValue, maternity);
    QFETCH(QJsonValue, month);
    MedicalRecordState state;
    // The reply mixes shapes: medications under the list key, allergies as older text and the
    // month as the text "6", which the body sends as the number 6.
    state.read(medicalReply({{u"notes"_s, u" as typed "_s},
                             {u"medication_items"_s, QJsonArray{u"Aspirin"_s}},
                             {u"allergies"_s, u"Penicillin"_s},
                             {u"marital_status"_s, u"married"_s},
                             {u"maternity_status"_s, u"pregnant"_s},
                             {u"pregnancy_month"_s, u"6"_s}},
                            {{u"gender"_s, gender}, {u"age"_s, 30}}));
    // Set after reading; the body keeps this order, 9 before 2.
    state.lifestyleIds = {9, 2};
    state.healthProblemIds = {5};
    // Notes go out untrimmed, and the body uses the keys medications and allergies, not the
    // reply's item keys.
    const QJsonObject expected{{u"medications"_s, QJsonArray{u"Aspirin"_s}},
                               {u"allergies"_s, QJsonArray{u"Penicillin"_s}},
                               {u"notes"_s, u" as typed "_s},
                               {u"marital_status"_s, marital},
                               {u"maternity_status"_s, maternity},
                               {u"pregnancy_month"_s, month},
                               {u"lifestyle_ids"_s, QJsonArray{9, 2}},
                               {u"health_problem_ids"_s, QJsonArray{5}}};
    QCOMPARE(state.saveBody(), expected);
}

void TestMedicalTab::itemsAndLookups()
{
    QStringList medications{u"Aspirin"_s};
    // addItem trims and compares without case, so " aSPIRIN " is a repeat and blanks are refused;
    // " Warfarin " is added trimmed, at the end.
    QVERIFY(!MedicalRecord::addItem(medications, u"  aSPIRIN "_s));
    QVERIFY(!MedicalRecord::addItem(medications, u"   "_s));
    QVERIFY(MedicalRecord::addItem(medications, u" Warfarin "_s));
    QCOMPARE(medications, (QStringList{u"Aspirin"_s, u"Warfarin"_s}));

    // A lifestyle counts as maternity by its Arabic name alone, or by its English name in any
    // case, even when its Arabic name is something else.
    QVERIFY(MedicalRecord::isMaternityLifestyle(lookupItem(1, u"حامل"_s)));
    QVERIFY(MedicalRecord::isMaternityLifestyle(lookupItem(2, u"رياضة"_s, u"BreastFeeding"_s)));
    QVERIFY(MedicalRecord::isMaternityLifestyle(lookupItem(3, u"x"_s, u"PREGNANT"_s)));
    QVERIFY(!MedicalRecord::isMaternityLifestyle(lookupItem(4, u"مدخن"_s, u"Smoker"_s)));

    const QList<LookupItem> types{lookupItem(1, u"سكري"_s, u"Diabetes"_s), lookupItem(2, u"ربو"_s)};
    // Matched after trimming, without case, against the English name or the Arabic one; entry 2
    // has no English name, so "Asthma" finds nothing.
    QCOMPARE(MedicalRecord::findHealthProblem(types, u" diABETES "_s)->id, 1);
    QCOMPARE(MedicalRecord::findHealthProblem(types, u"ربو"_s)->id, 2);
    QVERIFY(!MedicalRecord::findHealthProblem(types, u"Asthma"_s));
}

void TestMedicalTab::riskColor_data()
{
    QTest::addColumn<QString>("risk");
    QTest::addColumn<QColor>("color");
    // The risk text picks the color without regard to case; any other value, the empty one
    // included, gets the neutral color.
    QTest::newRow("high") << u"high"_s << QColor(0xC2, 0x45, 0x45);
    QTest::newRow("medium") << u"medium"_s << QColor(0xE0, 0xA5, 0x26);
    QTest::newRow("low") << u"low"_s << QColor(0x8B, 0x69, 0x14);
    QTest::newRow("High: case does not matter") << u"High"_s << QColor(0xC2, 0x45, 0x45);
    QTest::newRow("MEDIUM") << u"MEDIUM"_s << QColor(0xE0, 0xA5, 0x26);
    QTest::newRow("unknown risk is neutral") << u"critical"_s << QColor(0x7D, 0x86, 0x82);
    QTest::newRow("missing is neutral") << u""_s << QColor(0x7D, 0x86, 0x82);
}

void TestMedicalTab::riskColor()
{
    QFETCH(QString, risk);
    QFETCH(QColor, color);
    QCOMPARE(MedicationAlertContent::riskColor(risk), color);
}

void TestMedicalTab::alertContent()
{
    const S s(false);
    QJsonArray findings;
    // Seven findings, of which the content keeps the first five.
    for (int i = 1; i <= 7; ++i)
        findings.append(QJsonObject{{u"source"_s, QString(u"S"_s + QString::number(i))},
                                    {u"title"_s, u"T"_s},
                                    {u"snippet"_s, u"<b>x</b>"_s}});
    const QJsonObject withFindings{{u"risk"_s, u"high"_s},
                                   {u"message"_s, u"Avoid"_s},
                                   {u"findings"_s, findings},
                                   {u"citations"_s, QJsonArray{u"c"_s}}};
    const auto alert = MedicationAlertContent::fromReply(withFindings, s);
    // A reply without a title gets the default English title.
    QCOMPARE(alert.title, u"Smart assistant"_s);
    QCOMPARE(alert.sources.size(), 5);
    // Each source reads "source — title", a new line, then the snippet with its markup kept as
    // text.
    QCOMPARE(alert.sources.first(), u"S1 — T\n<b>x</b>"_s);
    // With findings present, the citations are left empty even though the reply has one.
    QCOMPARE(alert.citations, QString());

    const QJsonObject withCitations{{u"title"_s, u"Warfarin"_s},
                                    {u"findings"_s, QJsonValue::Null},
                                    {u"citations"_s, QJsonArray{u"a"_s, u""_s, u"b"_s}}};
    const auto other = MedicationAlertContent::fromReply(withCitations, s);
    QCOMPARE(other.title, u"Warfarin"_s);
    // Citations are joined by new lines with blanks dropped; a null findings value gives no
    // sources.
    QCOMPARE(other.citations, u"a\nb"_s);
    QVERIFY(other.sources.isEmpty());
}

void TestMedicalTab::loadFillsTheFormOrShowsThePanel()
{
    PatientPagesHarness h;
    h.session.lifestyles = {lookupItem(1, u"مدخن"_s, u"Smoker"_s),
                            lookupItem(2, u"حامل"_s, u"Pregnant"_s)};
    // The patient part has no gender: the file's stays.
    MedicalTab *tab = openTab(h,
                              QJsonObject{{u"record"_s,
                                           QJsonObject{{u"medications"_s, u"Aspirin، Warfarin"_s},
                                                       {u"notes"_s, QJsonValue::Null}}},
                                          {u"lifestyles"_s, QJsonArray{2}}});
    // The older medications text is split into two items; null notes are accepted.
    QCOMPARE(tab->record().medications, (QStringList{u"Aspirin"_s, u"Warfarin"_s}));
    QCOMPARE(tab->record().gender, std::optional<QString>(u"female"_s));
    QCOMPARE(tab->findChild<LoadStatus *>(u"medicalStatus"_s)->shown(), LoadStatus::Shown::Content);
    // Female by the tab's own gender and with no age given, so the women's block shows.
    QVERIFY(tab->findChild<QWidget *>(u"womenBlock"_s)->isVisible());
    // The pregnancy entry is not offered as a chip, but its stored id stays selected.
    QVERIFY(tab->findChild<AppChip *>(u"lifestyle_1"_s));
    QVERIFY(!tab->findChild<AppChip *>(u"lifestyle_2"_s));
    QCOMPARE(tab->record().lifestyleIds, QList<qint64>{2});

    // A reload that fails shows the panel in place of the form, and its retry brings it back.
    h.server.on("GET",
                u"/patients/5/medical-record"_s,
                ScriptedReply::json(200, QJsonObject{{u"record"_s, u"broken"_s}}));
    QSignalSpy loaded(tab, &MedicalTab::loadFinished);
    // The rescripted record is a string and cannot be read, so this reload ends in the error
    // panel.
    h.refresh.bump();
    QVERIFY(loaded.wait(5000));
    auto *status = tab->findChild<LoadStatus *>(u"medicalStatus"_s);
    QCOMPARE(status->shown(), LoadStatus::Shown::Error);
    // The retry asks again; this time the patient is male, so the women's block hides.
    h.server.on("GET",
                u"/patients/5/medical-record"_s,
                ScriptedReply::json(200, medicalReply({}, {{u"gender"_s, u"male"_s}})));
    status->errorState()->retryButton()->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(status->shown(), LoadStatus::Shown::Content);
    QVERIFY(!tab->findChild<QWidget *>(u"womenBlock"_s)->isVisible());
}

void TestMedicalTab::healthProblemAdd_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status"); // 0: no request expected
    QTest::addColumn<QList<qint64>>("selected");
    QTest::addColumn<QString>("inputAfter");
    // Trimmed and matched without case against the known names: "diabetes" selects id 1 with no
    // request and clears the input.
    QTest::newRow("an existing name in other letter case: no request")
        << u" diabetes "_s << 0 << QList<qint64>{1} << u""_s;
    // The name goes out trimmed; the new id 30 is selected, the session gets one upserted entry
    // and a chip appears.
    QTest::newRow("a new one is made on the server")
        << u" ضغط "_s << 201 << QList<qint64>{30} << u""_s;
    // On a 422 nothing is selected, the typed text stays and the server's message is flashed.
    QTest::newRow("refused: the input stays") << u"ضغط"_s << 422 << QList<qint64>{} << u"ضغط"_s;
}

void TestMedicalTab::healthProblemAdd()
{
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QList<qint64>, selected);
    QFETCH(QString, inputAfter);
    PatientPagesHarness h;
    h.session.healthProblems = {lookupItem(1, u"سكري"_s, u"Diabetes"_s)};
    h.server.on("POST",
                u"/health-problem-types"_s,
                ScriptedReply::json(status,
                                    status == 201
                                        ? QJsonObject{{u"id"_s, 30}, {u"name_ar"_s, u"ضغط"_s}}
                                        : QJsonObject{{u"message"_s, u"Invalid name"_s}}));
    MedicalTab *tab = openTab(h, medicalReply({}));
    // Kept to show that adding a type does not bump the refresh counter.
    const int refreshes = h.refresh.version();
    auto *input = tab->findChild<AppField *>(u"healthInput"_s);
    input->setText(typed);
    QSignalSpy added(tab, &MedicalTab::healthProblemAdded);
    QTest::keyClick(input->lineEdit(), Qt::Key_Return);
    // With no request to make, the signal may already have fired during the key press, so the
    // count is checked before waiting.
    QVERIFY(added.count() == 1 || added.wait(5000));
    QCOMPARE(requestsOf(h, "POST"), status == 0 ? 0 : 1);
    if (status != 0)
        QCOMPARE(lastBody(h), QJsonObject({{u"name_ar"_s, u"ضغط"_s}}));
    QCOMPARE(tab->record().healthProblemIds, selected);
    QCOMPARE(input->text(), inputAfter);
    // Only a created type is added to the session.
    QCOMPARE(h.session.upserted.size(), status == 201 ? 1 : 0);
    QCOMPARE(h.flashMessage(), status == 422 ? u"Invalid name"_s : QString());
    // The new type is on the server, but the patient's record is not written yet.
    QCOMPARE(h.refresh.version(), refreshes);
    if (status == 201)
        QTRY_VERIFY(tab->findChild<AppChip *>(u"health_30"_s));
}

void TestMedicalTab::saveSendsTheRecordOrAsksForTheMonth()
{
    PatientPagesHarness h;
    h.server.on("PUT", u"/patients/5/medical-record"_s, ScriptedReply::json(200, QJsonObject{}));
    MedicalTab *tab = openTab(h,
                              medicalReply({{u"marital_status"_s, u"married"_s},
                                            {u"maternity_status"_s, u"pregnant"_s}},
                                           {{u"gender"_s, u"female"_s}, {u"age"_s, 29}}));
    QSignalSpy saved(tab, &MedicalTab::saveFinished);
    auto *save = tab->findChild<QAbstractButton *>(u"saveMedicalButton"_s);
    save->click();
    // The missing month is caught before any request is made, so the finish may already have come.
    QVERIFY(saved.count() == 1 || saved.wait(5000));
    QCOMPARE(requestsOf(h, "PUT"), 0);
    QCOMPARE(h.flashMessage(), u"Select the pregnancy month"_s);

    // Month chips show because the reply marks her married and pregnant; month 3 is picked.
    QTRY_VERIFY(tab->findChild<AppChip *>(u"month_3"_s));
    tab->findChild<AppChip *>(u"month_3"_s)->click();
    auto *medication = tab->findChild<AppField *>(u"medicationsInput"_s);
    medication->setText(u" Folic acid "_s);
    // Return adds the typed medication, trimmed.
    QTest::keyClick(medication->lineEdit(), Qt::Key_Return);
    // Cleared so the next wait counts only this save.
    saved.clear();
    save->click();
    QVERIFY(saved.wait(5000));
    QCOMPARE(requestsOf(h, "PUT"), 1);
    const QJsonObject body = lastBody(h);
    QCOMPARE(body.value(u"pregnancy_month"_s), QJsonValue(3));
    // The reply had no medications, so the body holds only the one added.
    QCOMPARE(body.value(u"medications"_s), QJsonValue(QJsonArray{u"Folic acid"_s}));
    // After the PUT the flash reads "Save" in English.
    QCOMPARE(h.flashMessage(), u"Save"_s);
}

void TestMedicalTab::reloadKeepsWhatIsNotSaved()
{
    PatientPagesHarness h;
    h.server.on("PUT", u"/patients/5/medical-record"_s, ScriptedReply::json(200, QJsonObject{}));
    MedicalTab *tab = openTab(h,
                              medicalReply({{u"medication_items"_s, QJsonArray{u"Aspirin"_s}},
                                            {u"notes"_s, u"Stable"_s}},
                                           {{u"gender"_s, u"female"_s}, {u"age"_s, 40}}));
    // Typed, not saved yet.
    auto *notes = tab->findChild<AppField *>(u"notesField"_s);
    notes->setText(u"Stable, asks for sedation"_s);
    auto *medication = tab->findChild<AppField *>(u"medicationsInput"_s);
    medication->setText(u"Warfarin"_s);
    QTest::keyClick(medication->lineEdit(), Qt::Key_Return);
    // Marks her married; none of these three edits is saved yet.
    tab->findChild<AppChip *>(u"marriedFemale"_s)->click();

    // Another write reloads the record, whose allergies changed meanwhile.
    h.server.on("GET",
                u"/patients/5/medical-record"_s,
                ScriptedReply::json(200,
                                    medicalReply({{u"medication_items"_s, QJsonArray{u"Aspirin"_s}},
                                                  {u"allergy_items"_s, QJsonArray{u"Penicillin"_s}},
                                                  {u"notes"_s, u"Stable"_s}},
                                                 {{u"gender"_s, u"female"_s}, {u"age"_s, 40}})));
    QSignalSpy loaded(tab, &MedicalTab::loadFinished);
    h.refresh.bump();
    QVERIFY(loaded.wait(5000));
    // The reload keeps the unsaved notes, the added medication and the marital choice, while
    // allergies, left untouched here, take the server's new value.
    QCOMPARE(notes->text(), u"Stable, asks for sedation"_s);
    QCOMPARE(tab->record().medications, (QStringList{u"Aspirin"_s, u"Warfarin"_s}));
    QCOMPARE(tab->record().maritalStatus, std::optional<QString>(u"married"_s));
    QCOMPARE(tab->record().allergies, QStringList{u"Penicillin"_s});

    // Once saved, the server's copy shows again on the next reload.
    QSignalSpy saved(tab, &MedicalTab::saveFinished);
    tab->findChild<QAbstractButton *>(u"saveMedicalButton"_s)->click();
    QVERIFY(saved.wait(5000));
    // The save sends the notes as typed.
    QCOMPARE(lastBody(h).value(u"notes"_s), QJsonValue(u"Stable, asks for sedation"_s));
    h.server.on("GET",
                u"/patients/5/medical-record"_s,
                ScriptedReply::json(200, medicalReply({{u"notes"_s, u"Reviewed"_s}})));
    loaded.clear();
    h.refresh.bump();
    QVERIFY(loaded.wait(5000));
    // After the save nothing is held back, so the server's notes and empty medications replace the
    // form.
    QCOMPARE(notes->text(), u"Reviewed"_s);
    QVERIFY(tab->record().medications.isEmpty());
}

void TestMedicalTab::addButtonsSayWhatTheyAdd_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("English") << false
                             << QStringList{u"Add medication"_s,
                                            u"Add allergy"_s,
                                            u"Add health problem"_s};
    QTest::newRow("Arabic") << true
                            << QStringList{u"إضافة دواء"_s,
                                           u"إضافة حساسية"_s,
                                           u"إضافة مشكلة صحية"_s};
}

void TestMedicalTab::addButtonsSayWhatTheyAdd()
{
    QFETCH(bool, arabic);
    QFETCH(QStringList, names);
    PatientPagesHarness h;
    h.session.arabic = arabic;
    MedicalTab *tab = openTab(h, medicalReply({}));
    const QStringList buttons{u"medicationsAdd"_s, u"allergiesAdd"_s, u"healthAdd"_s};
    // Each button's accessible name and tooltip say what it adds, while its visible text is the
    // shared addItem string in that language.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        auto *button = tab->findChild<QAbstractButton *>(buttons.at(i));
        QVERIFY2(button, qPrintable(buttons.at(i)));
        // Read through the accessibility layer, as assistive tools see the button.
        QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(seen->role(), QAccessible::Button);
        QCOMPARE(seen->text(QAccessible::Name), names.at(i));
        QCOMPARE(button->toolTip(), names.at(i));
        QCOMPARE(button->text(), S(arabic)(u"addItem"));
    }
}

void TestMedicalTab::checkGuardsAndAlert()
{
    PatientPagesHarness h;
    MedicalTab *tab = openTab(h, medicalReply({}));
    auto *button = tab->findChild<QAbstractButton *>(u"checkButton"_s);
    auto *input = tab->findChild<AppField *>(u"checkInput"_s);
    // A blank drug name sends nothing; the short wait gives any request time to be recorded.
    input->setText(u"   "_s);
    button->click();
    QTest::qWait(50);
    QCOMPARE(requestsOf(h, "POST"), 0);

    // A reply that is not a map: a flash and no dialog.
    h.server.on("POST",
                u"/patients/5/check-medication"_s,
                ScriptedReply::json(200, QJsonArray{u"x"_s}).after(std::chrono::milliseconds(200)));
    input->setText(u" Warfarin "_s);
    QSignalSpy checked(tab, &MedicalTab::checkFinished);
    button->click();
    // The 200 ms delay keeps the check running long enough to see its busy state and to have the
    // second click ignored.
    QVERIFY(tab->isChecking());
    QVERIFY(tab->findChild<QWidget *>(u"checkProgress"_s)->isVisible());
    button->click(); // ignored while the first runs
    QVERIFY(checked.wait(5000));
    QCOMPARE(requestsOf(h, "POST"), 1);
    // The drug name is trimmed in the body.
    QCOMPARE(lastBody(h), QJsonObject({{u"medication"_s, u"Warfarin"_s}}));
    // A reply that is not an object opens no dialog and flashes a message instead.
    QVERIFY(!ModalDialog::topmost(h.window.get()));
    QVERIFY(!h.flashMessage().isEmpty());

    h.server.on("POST",
                u"/patients/5/check-medication"_s,
                ScriptedReply::json(200,
                                    QJsonObject{{u"risk"_s, u"high"_s},
                                                {u"title"_s, u"<b>Warfarin</b>"_s},
                                                {u"message"_s, u"Bleeding risk"_s}}));
    button->click();
    QPointer<ModalDialog> alert = waitForModal(h.window.get(), u"medicationAlert"_s);
    QVERIFY(alert);
    auto *title = alert->findChild<QLabel *>(u"dialogTitle"_s);
    // The title is plain text, so markup from the server is shown as typed; the high-risk color
    // appears in its style sheet.
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(title->text(), u"<b>Warfarin</b>"_s);
    QVERIFY(title->styleSheet().contains(u"#c24545"_s));
    QCOMPARE(alert->findChild<ParagraphLabel *>(u"alertMessage"_s)->text(), u"Bleeding risk"_s);
    QVERIFY(tab->isChecking()); // until the alert is closed
    alert->findChild<QAbstractButton *>(u"alertClose"_s)->click();
    QTRY_VERIFY(!tab->isChecking());
    // The check leaves the input as typed, spaces included.
    QCOMPARE(input->text(), u" Warfarin "_s);

    // With the ai_enabled service off and the session's change signalled, the check block hides.
    h.session.services[u"ai_enabled"_s] = false;
    Q_EMIT h.session.changed();
    QVERIFY(!tab->findChild<QWidget *>(u"medicationCheck"_s)->isVisible());
}

QTEST_MAIN(TestMedicalTab)
#include "tst_medical_tab.moc"
