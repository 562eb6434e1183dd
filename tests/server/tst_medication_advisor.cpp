// The medication check's rule table: which record facts raise which risk.
#include "medication_advisor.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PatientFacts)

class TestMedicationAdvisor final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void risk_data();
    void risk();
    void answerSaysWhatItWeighed();
};

namespace {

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

    QTest::newRow("nothing recorded") << u"Ibuprofen"_s << plain << u"low"_s;
    QTest::newRow("amoxicillin, penicillin allergy")
        << u"Amoxicillin 500"_s << penicillinAllergy << u"high"_s;
    QTest::newRow("Arabic drug name, Arabic allergy")
        << u"أموكسيسيلين"_s << arabicAllergy << u"high"_s;
    QTest::newRow("cephalosporin, penicillin allergy")
        << u"cefalexin"_s << penicillinAllergy << u"medium"_s;
    QTest::newRow("ibuprofen, eighth month") << u"ibuprofen"_s << latePregnancy << u"high"_s;
    QTest::newRow("ibuprofen, second month") << u"ibuprofen"_s << earlyPregnancy << u"medium"_s;
    QTest::newRow("doxycycline, pregnant") << u"Doxycycline"_s << earlyPregnancy << u"high"_s;
    QTest::newRow("doxycycline, child of 9")
        << u"doxycycline"_s << facts(u"female"_s, 9) << u"high"_s;
    QTest::newRow("codeine, breastfeeding") << u"Codeine"_s << nursing << u"high"_s;
    QTest::newRow("metronidazole, warfarin") << u"Flagyl"_s << onWarfarin << u"high"_s;
    QTest::newRow("aspirin, asthma") << u"Aspirin"_s << asthmatic << u"medium"_s;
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
    QCOMPARE(answer.value(u"risk"_s).toString(), risk);
    // Every caution that raised the risk is named as a finding.
    if (risk != u"low")
        QVERIFY(!answer.value(u"findings"_s).toArray().isEmpty());
}

void TestMedicationAdvisor::answerSaysWhatItWeighed()
{
    PatientFacts f = facts(u"female"_s, 33);
    f.maternityStatus = u"pregnant"_s;
    f.pregnancyMonth = 5;
    f.allergies = {u"Latex"_s};
    const QString message = assessMedication(u"Lidocaine"_s, f).value(u"message"_s).toString();
    QVERIFY2(message.contains(u"pregnant (month 5)"_s), qPrintable(message));
    QVERIFY(message.contains(u"Latex"_s));
    QVERIFY(message.contains(u"age 33"_s));
}

QTEST_GUILESS_MAIN(TestMedicationAdvisor)
#include "tst_medication_advisor.moc"
