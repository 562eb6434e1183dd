// The medication check's rule table: which record facts raise which risk.
#include "medication_advisor.h"
#include "message_language.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets QTest hold PatientFacts in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(PatientFacts)

class TestMedicationAdvisor final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void risk_data();
    void risk();
    void answerSaysWhatItWeighed();
    void answerInArabic_data();
    void answerInArabic();
};

namespace {

// Fills only gender and age; every other fact keeps its default, so rows add just the fact under
// test.
PatientFacts facts(const QString &gender, int age)
{
    PatientFacts f;
    f.gender = gender;
    f.age = age;
    return f;
}

} // namespace

void TestMedicationAdvisor::risk_data()
{
    QTest::addColumn<QString>("drug");
    QTest::addColumn<PatientFacts>("patient");
    QTest::addColumn<QString>("risk");

    // Each variant copies plain or another variant and changes one or two facts, so a row's
    // expected risk follows from those facts alone.
    PatientFacts plain = facts(u"male"_s, 40);
    PatientFacts penicillinAllergy = plain;
    penicillinAllergy.allergies = {u"Penicillin"_s};
    PatientFacts latePregnancy = facts(u"female"_s, 29);
    latePregnancy.maternityStatus = u"pregnant"_s;
    latePregnancy.pregnancyMonth = 8;
    PatientFacts earlyPregnancy = latePregnancy;
    earlyPregnancy.pregnancyMonth = 2;
    PatientFacts nursing = facts(u"female"_s, 31);
    nursing.maternityStatus = u"breastfeeding"_s;
    PatientFacts onWarfarin = plain;
    onWarfarin.medications = {u"Warfarin 5 mg"_s};
    PatientFacts asthmatic = plain;
    asthmatic.healthProblems = {u"الربو / Asthma"_s};
    PatientFacts arabicAllergy = plain;
    arabicAllergy.allergies = {u"البنسلين"_s};

    // Drug names come as typed, in mixed case, as a brand name (Flagyl) or in Arabic, so matching
    // must not depend on case or on the generic English name.
    QTest::newRow("nothing recorded") << u"Ibuprofen"_s << plain << u"low"_s;
    QTest::newRow("amoxicillin, penicillin allergy")
        << u"Amoxicillin 500"_s << penicillinAllergy << u"high"_s;
    QTest::newRow("Arabic drug name, Arabic allergy")
        << u"أموكسيسيلين"_s << arabicAllergy << u"high"_s;
    QTest::newRow("cephalosporin, penicillin allergy")
        << u"cefalexin"_s << penicillinAllergy << u"medium"_s;
    // The month alone decides between high and medium for the same drug: month 8 expects high,
    // month 2 medium.
    QTest::newRow("ibuprofen, eighth month") << u"ibuprofen"_s << latePregnancy << u"high"_s;
    QTest::newRow("ibuprofen, second month") << u"ibuprofen"_s << earlyPregnancy << u"medium"_s;
    QTest::newRow("doxycycline, pregnant") << u"Doxycycline"_s << earlyPregnancy << u"high"_s;
    QTest::newRow("doxycycline, child of 9")
        << u"doxycycline"_s << facts(u"female"_s, 9) << u"high"_s;
    QTest::newRow("codeine, breastfeeding") << u"Codeine"_s << nursing << u"high"_s;
    QTest::newRow("metronidazole, warfarin") << u"Flagyl"_s << onWarfarin << u"high"_s;
    QTest::newRow("aspirin, asthma") << u"Aspirin"_s << asthmatic << u"medium"_s;
    // Paracetamol stays low even late in pregnancy, and an unknown drug is low until the allergies
    // name it, as the last row expects high.
    QTest::newRow("paracetamol, pregnant") << u"Paracetamol"_s << latePregnancy << u"low"_s;
    QTest::newRow("unknown drug, no allergy") << u"Zyxorin"_s << plain << u"low"_s;
    QTest::newRow("unknown drug named in allergies") << u"zyxorin"_s << [] {
        PatientFacts f = facts(u"male"_s, 40);
        f.allergies = {u"Zyxorin"_s};
        return f;
    }() << u"high"_s;
}

void TestMedicationAdvisor::risk()
{
    QFETCH(QString, drug);
    QFETCH(PatientFacts, patient);
    QFETCH(QString, risk);
    const QJsonObject answer = assessMedication(drug, patient);
    // Only the risk word is compared; for medium and high the findings are required to be
    // non-empty, not checked for content.
    QCOMPARE(answer.value(u"risk"_s).toString(), risk);
    // Every caution that raised the risk is named as a finding.
    if (risk != u"low")
        QVERIFY(!answer.value(u"findings"_s).toArray().isEmpty());
}

void TestMedicationAdvisor::answerSaysWhatItWeighed()
{
    // The message must name each fact it weighed, here month 5, the Latex allergy and age 33,
    // whatever the risk turns out to be.
    PatientFacts f = facts(u"female"_s, 33);
    f.maternityStatus = u"pregnant"_s;
    f.pregnancyMonth = 5;
    f.allergies = {u"Latex"_s};
    const QString message = assessMedication(u"Lidocaine"_s, f).value(u"message"_s).toString();
    QVERIFY2(message.contains(u"pregnant (month 5)"_s), qPrintable(message));
    QVERIFY(message.contains(u"Latex"_s));
    QVERIFY(message.contains(u"age 33"_s));
}

// Patients whose records, all in Arabic, raise every caution of the table between them.
void TestMedicationAdvisor::answerInArabic_data()
{
    QTest::addColumn<QString>("drug");
    QTest::addColumn<PatientFacts>("patient");

    // One record, all in Arabic, with medication, six health problems and an allergy; early
    // differs only in the month.
    PatientFacts late = facts(u"female"_s, 29);
    late.maternityStatus = u"pregnant"_s;
    late.pregnancyMonth = 8;
    late.medications = {u"وارفارين"_s};
    late.healthProblems = {u"نزف"_s, u"قرحة"_s, u"ربو"_s, u"كلى"_s, u"ضغط"_s, u"كبد"_s};
    late.allergies = {u"بنسلين"_s};
    PatientFacts early = late;
    early.pregnancyMonth = 2;
    // A child of 9 marked breastfeeding makes both the child and the nursing cautions reachable
    // from one record.
    PatientFacts nursingChild = facts(u"male"_s, 9);
    nursingChild.maternityStatus = u"breastfeeding"_s;
    nursingChild.healthProblems = {u"ربو"_s, u"قلب"_s};
    // Default facts with no gender or age, paired with a drug the table does not know.
    PatientFacts unknownGender;

    QTest::newRow("NSAID, late pregnancy") << u"Ibuprofen"_s << late;
    QTest::newRow("NSAID, early pregnancy") << u"ibuprofen"_s << early;
    QTest::newRow("cephalosporin") << u"cefalexin"_s << late;
    QTest::newRow("tetracycline, pregnant") << u"doxycycline"_s << early;
    QTest::newRow("tetracycline, nursing child") << u"doxycycline"_s << nursingChild;
    QTest::newRow("metronidazole, early pregnancy") << u"Flagyl"_s << early;
    QTest::newRow("metronidazole, nursing") << u"Flagyl"_s << nursingChild;
    QTest::newRow("macrolide") << u"clarithromycin"_s << late;
    QTest::newRow("anaesthetic") << u"lidocaine"_s << late;
    QTest::newRow("anaesthetic, heart") << u"lidocaine"_s << nursingChild;
    QTest::newRow("opioid, pregnant") << u"tramadol"_s << late;
    QTest::newRow("opioid, nursing child") << u"codeine"_s << nursingChild;
    QTest::newRow("paracetamol") << u"paracetamol"_s << late;
    QTest::newRow("no caution") << u"clindamycin"_s << nursingChild;
    QTest::newRow("not in the table") << u"Zyxorin"_s << unknownGender;
    QTest::newRow("allergy, Arabic drug name") << u"البنسلين"_s << late;
}

void TestMedicationAdvisor::answerInArabic()
{
    QFETCH(QString, drug);
    QFETCH(PatientFacts, patient);
    // Computed before the Arabic scope exists, to give the risk and finding count the Arabic
    // answer must equal.
    const QJsonObject english = assessMedication(drug, patient);
    // Held to the end of the test, so only the second call runs under it.
    const MessageLanguage::Scope arabic("ar");
    const QJsonObject answer = assessMedication(drug, patient);
    QCOMPARE(answer.value(u"risk"_s), english.value(u"risk"_s));
    QCOMPARE(answer.value(u"findings"_s).toArray().size(),
             english.value(u"findings"_s).toArray().size());

    QStringList texts;
    // Collects the answer's title, message and recommendation and each finding's source, title and
    // snippet; every one must contain an Arabic letter.
    for (const QString &key : {u"title"_s, u"message"_s, u"recommendation"_s})
        texts.append(answer.value(key).toString());
    for (const QJsonValue &finding : answer.value(u"findings"_s).toArray()) {
        for (const QString &key : {u"source"_s, u"title"_s, u"snippet"_s})
            texts.append(finding[key].toString());
    }
    static const QRegularExpression latin(u"[A-Za-z]"_s);
    static const QRegularExpression arabicLetter(u"[\\x{0600}-\\x{06FF}]"_s);
    // Iterates by value because remove changes the text. Removal is exact and case-sensitive, so
    // the drug name echoed in another case would still count as Latin text.
    for (QString text : std::as_const(texts)) {
        QVERIFY2(text.contains(arabicLetter), qPrintable(text));
        text.remove(drug); // the name as typed is the only Latin text left
        QVERIFY2(!text.contains(latin), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestMedicationAdvisor)
#include "tst_medication_advisor.moc"
