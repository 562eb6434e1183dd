#include "medication_advisor.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace {

enum class Risk { Low = 0, Medium = 1, High = 2 };

QString riskText(Risk risk)
{
    switch (risk) {
    case Risk::High:
        return u"high"_s;
    case Risk::Medium:
        return u"medium"_s;
    case Risk::Low:
        break;
    }
    return u"low"_s;
}

struct DrugClass
{
    QString id;
    QString label;
    QStringList names; // lower-case, Latin and Arabic spellings
};

const QList<DrugClass> &drugClasses()
{
    static const QList<DrugClass> classes = {
        {u"nsaid"_s,
         u"an anti-inflammatory pain reliever (NSAID)"_s,
         {u"ibuprofen"_s,  u"brufen"_s,    u"advil"_s,      u"aspirin"_s,    u"acetylsalicylic"_s,
          u"diclofenac"_s, u"voltaren"_s,  u"naproxen"_s,   u"ketorolac"_s,  u"ketoprofen"_s,
          u"celecoxib"_s,  u"mefenamic"_s, u"nsaid"_s,      u"ايبوبروفين"_s, u"بروفين"_s,
          u"أسبرين"_s,     u"اسبرين"_s,    u"ديكلوفيناك"_s, u"فولتارين"_s,   u"نابروكسين"_s}},
        {u"penicillin"_s,
         u"a penicillin antibiotic"_s,
         {u"amoxicillin"_s,
          u"amoxicilline"_s,
          u"amoxil"_s,
          u"augmentin"_s,
          u"co-amoxiclav"_s,
          u"amoxiclav"_s,
          u"penicillin"_s,
          u"ampicillin"_s,
          u"أموكسيسيلين"_s,
          u"اموكسيسيلين"_s,
          u"أوجمنتين"_s,
          u"اوجمنتين"_s,
          u"بنسلين"_s,
          u"البنسلين"_s}},
        {u"cephalosporin"_s,
         u"a cephalosporin antibiotic"_s,
         {u"cefalexin"_s,
          u"cephalexin"_s,
          u"cefuroxime"_s,
          u"cefadroxil"_s,
          u"cefixime"_s,
          u"سيفالكسين"_s}},
        {u"tetracycline"_s,
         u"a tetracycline antibiotic"_s,
         {u"doxycycline"_s, u"tetracycline"_s, u"minocycline"_s, u"دوكسيسيكلين"_s, u"تتراسيكلين"_s}},
        {u"metronidazole"_s,
         u"metronidazole"_s,
         {u"metronidazole"_s, u"flagyl"_s, u"ميترونيدازول"_s, u"فلاجيل"_s}},
        {u"macrolide_azole"_s,
         u"a macrolide antibiotic or azole antifungal"_s,
         {u"clarithromycin"_s,
          u"erythromycin"_s,
          u"azithromycin"_s,
          u"fluconazole"_s,
          u"miconazole"_s,
          u"كلاريثروميسين"_s,
          u"أزيثروميسين"_s,
          u"فلوكونازول"_s}},
        {u"anaesthetic"_s,
         u"a local anaesthetic with adrenaline"_s,
         {u"lidocaine"_s,
          u"lignocaine"_s,
          u"articaine"_s,
          u"septocaine"_s,
          u"epinephrine"_s,
          u"adrenaline"_s,
          u"ليدوكائين"_s,
          u"أرتيكائين"_s,
          u"ارتيكائين"_s,
          u"أدرينالين"_s}},
        {u"opioid"_s,
         u"an opioid pain reliever"_s,
         {u"codeine"_s, u"tramadol"_s, u"كودئين"_s, u"كودين"_s, u"ترامادول"_s}},
        {u"paracetamol"_s,
         u"paracetamol"_s,
         {u"paracetamol"_s, u"acetaminophen"_s, u"panadol"_s, u"باراسيتامول"_s, u"بنادول"_s}},
        {u"clindamycin"_s, u"clindamycin"_s, {u"clindamycin"_s, u"dalacin"_s, u"كليندامايسين"_s}},
    };
    return classes;
}

bool mentions(const QStringList &texts, const QStringList &words)
{
    for (const QString &text : texts) {
        const QString lower = text.toLower();
        for (const QString &word : words) {
            if (lower.contains(word))
                return true;
        }
    }
    return false;
}

const QStringList asthma = {u"asthma"_s, u"ربو"_s};
const QStringList kidney = {u"kidney"_s, u"renal"_s, u"كلى"_s, u"كلوي"_s, u"الكلية"_s};
const QStringList ulcer = {u"ulcer"_s, u"gastric"_s, u"قرحة"_s};
const QStringList bleeding = {u"bleeding"_s,
                              u"haemophilia"_s,
                              u"hemophilia"_s,
                              u"clotting"_s,
                              u"نزف"_s,
                              u"ناعور"_s,
                              u"سيولة"_s};
const QStringList heart = {u"heart"_s, u"cardiac"_s, u"قلب"_s};
const QStringList hypertension = {u"hypertension"_s, u"blood pressure"_s, u"ضغط"_s};
const QStringList liver = {u"liver"_s, u"hepatic"_s, u"hepatitis"_s, u"كبد"_s};
const QStringList anticoagulants = {u"warfarin"_s,
                                    u"coumadin"_s,
                                    u"acenocoumarol"_s,
                                    u"sintrom"_s,
                                    u"rivaroxaban"_s,
                                    u"apixaban"_s,
                                    u"anticoagulant"_s,
                                    u"وارفارين"_s,
                                    u"مميع"_s};

struct Finding
{
    Risk risk;
    QString title;
    QString snippet;
};

QString describeFacts(const PatientFacts &facts)
{
    QStringList parts;
    parts.append(facts.gender ? u"gender %1"_s.arg(*facts.gender) : u"gender not recorded"_s);
    parts.append(facts.age ? u"age %1"_s.arg(*facts.age) : u"age not recorded"_s);
    if (facts.maternityStatus == u"pregnant")
        parts.append(facts.pregnancyMonth ? u"pregnant (month %1)"_s.arg(*facts.pregnancyMonth)
                                          : u"pregnant"_s);
    else if (facts.maternityStatus == u"breastfeeding")
        parts.append(u"breastfeeding"_s);
    const auto listed = [](const QStringList &items) {
        return items.isEmpty() ? u"none recorded"_s : items.join(u", "_s);
    };
    parts.append(u"allergies: "_s + listed(facts.allergies));
    parts.append(u"current medicines: "_s + listed(facts.medications));
    parts.append(u"health problems: "_s + listed(facts.healthProblems));
    return parts.join(u"; "_s);
}

QList<Finding> classFindings(const QString &id, const PatientFacts &f)
{
    QList<Finding> found;
    const bool pregnant = f.maternityStatus == u"pregnant";
    const bool breastfeeding = f.maternityStatus == u"breastfeeding";
    const bool child = f.age && *f.age <= 12;
    const bool onAnticoagulant = mentions(f.medications, anticoagulants);
    const auto add = [&found](Risk risk, const QString &title, const QString &snippet) {
        found.append({risk, title, snippet});
    };

    if (id == u"nsaid") {
        if (pregnant && (!f.pregnancyMonth || *f.pregnancyMonth >= 7))
            add(Risk::High,
                u"Pregnancy, third trimester"_s,
                u"NSAIDs late in pregnancy can close the fetal ductus arteriosus early."_s);
        else if (pregnant)
            add(Risk::Medium, u"Pregnancy"_s, u"NSAIDs are avoided in pregnancy where possible."_s);
        if (onAnticoagulant)
            add(Risk::High,
                u"Anticoagulant in use"_s,
                u"NSAIDs with an anticoagulant raise the risk of bleeding."_s);
        if (mentions(f.healthProblems, bleeding))
            add(Risk::High, u"Bleeding disorder"_s, u"NSAIDs impair platelet function."_s);
        if (mentions(f.healthProblems, ulcer))
            add(Risk::High, u"Peptic ulcer"_s, u"NSAIDs can cause ulcer bleeding."_s);
        if (mentions(f.healthProblems, asthma))
            add(Risk::Medium, u"Asthma"_s, u"NSAIDs can set off bronchospasm in some asthmatics."_s);
        if (mentions(f.healthProblems, kidney))
            add(Risk::Medium, u"Kidney disease"_s, u"NSAIDs reduce kidney blood flow."_s);
        if (mentions(f.healthProblems, hypertension) || mentions(f.healthProblems, heart))
            add(Risk::Medium,
                u"Heart or blood pressure"_s,
                u"NSAIDs raise blood pressure and fluid retention."_s);
    } else if (id == u"cephalosporin") {
        if (mentions(f.allergies,
                     {u"penicillin"_s, u"بنسلين"_s, u"amoxicillin"_s, u"أموكسيسيلين"_s}))
            add(Risk::Medium,
                u"Penicillin allergy"_s,
                u"A small share of penicillin-allergic patients react to cephalosporins too."_s);
    } else if (id == u"tetracycline") {
        if (pregnant)
            add(Risk::High,
                u"Pregnancy"_s,
                u"Tetracyclines stain the developing teeth of the child."_s);
        if (breastfeeding)
            add(Risk::Medium, u"Breastfeeding"_s, u"Tetracyclines pass into breast milk."_s);
        if (child)
            add(Risk::High, u"Child"_s, u"Tetracyclines stain developing permanent teeth."_s);
    } else if (id == u"metronidazole") {
        if (onAnticoagulant)
            add(Risk::High,
                u"Anticoagulant in use"_s,
                u"Metronidazole strengthens warfarin and raises the risk of bleeding."_s);
        if (pregnant && f.pregnancyMonth && *f.pregnancyMonth <= 3)
            add(Risk::Medium,
                u"First trimester"_s,
                u"Metronidazole is avoided early in pregnancy."_s);
        if (breastfeeding)
            add(Risk::Medium, u"Breastfeeding"_s, u"Metronidazole passes into breast milk."_s);
        if (mentions(f.healthProblems, liver))
            add(Risk::Medium, u"Liver disease"_s, u"The dose may need lowering."_s);
    } else if (id == u"macrolide_azole") {
        if (onAnticoagulant)
            add(Risk::High,
                u"Anticoagulant in use"_s,
                u"These drugs slow the breakdown of warfarin and raise the risk of bleeding."_s);
        if (mentions(f.healthProblems, liver))
            add(Risk::Medium, u"Liver disease"_s, u"These drugs are cleared by the liver."_s);
    } else if (id == u"anaesthetic") {
        if (mentions(f.healthProblems, heart) || mentions(f.healthProblems, hypertension))
            add(Risk::Medium,
                u"Heart or blood pressure"_s,
                u"Limit the adrenaline dose and aspirate before injecting."_s);
        if (pregnant)
            add(Risk::Low,
                u"Pregnancy"_s,
                u"Lidocaine with adrenaline is commonly used in pregnancy at the lowest dose."_s);
    } else if (id == u"opioid") {
        if (breastfeeding)
            add(Risk::High,
                u"Breastfeeding"_s,
                u"Codeine and tramadol can reach dangerous levels in breastfed infants."_s);
        if (pregnant)
            add(Risk::Medium, u"Pregnancy"_s, u"Opioids are avoided in pregnancy where possible."_s);
        if (child)
            add(Risk::High,
                u"Child"_s,
                u"Codeine and tramadol are not given to children of 12 or under."_s);
        if (mentions(f.healthProblems, asthma))
            add(Risk::Medium, u"Asthma"_s, u"Opioids depress breathing."_s);
    } else if (id == u"paracetamol") {
        if (mentions(f.healthProblems, liver))
            add(Risk::Medium, u"Liver disease"_s, u"Keep to a lower daily dose of paracetamol."_s);
    }
    return found;
}

} // namespace

QJsonObject assessMedication(const QString &drug, const PatientFacts &facts)
{
    const QString name = drug.trimmed();
    const QString lower = name.toLower();

    const DrugClass *known = nullptr;
    for (const DrugClass &drugClass : drugClasses()) {
        for (const QString &alias : drugClass.names) {
            if (lower.contains(alias) || (lower.size() >= 4 && alias.startsWith(lower))) {
                known = &drugClass;
                break;
            }
        }
        if (known)
            break;
    }

    QList<Finding> findings;
    QStringList allergyWords{lower};
    if (known)
        allergyWords += known->names;
    for (const QString &allergy : facts.allergies) {
        if (mentions({allergy}, allergyWords) || lower.contains(allergy.toLower())) {
            findings.append({Risk::High,
                             u"Recorded allergy"_s,
                             u"The patient's record lists an allergy to %1."_s.arg(allergy)});
        }
    }
    if (known)
        findings += classFindings(known->id, facts);

    Risk risk = Risk::Low;
    for (const Finding &finding : std::as_const(findings))
        risk = std::max(risk, finding.risk);

    QString message;
    if (!known && findings.isEmpty()) {
        message = u"%1 is not in this server's table of dental prescribing cautions, so only the "
                  "recorded allergies were compared. Based on: %2."_s.arg(name,
                                                                          describeFacts(facts));
    } else if (findings.isEmpty()) {
        message = u"%1 is %2. No caution applies to this patient. Based on: %3."_s
                      .arg(name, known->label, describeFacts(facts));
    } else {
        message = u"%1: %2 caution(s) for this patient. Based on: %3."_s.arg(name)
                      .arg(findings.size())
                      .arg(describeFacts(facts));
    }

    QString recommendation;
    if (risk == Risk::High)
        recommendation
            = u"Do not prescribe it without the patient's physician; choose an alternative."_s;
    else if (risk == Risk::Medium)
        recommendation
            = u"Prescribe with caution: adjust the dose or the duration, or choose an alternative."_s;
    else if (!known)
        recommendation = u"Check a drug reference before prescribing."_s;
    else
        recommendation = u"Usual dosing applies."_s;

    QJsonArray findingList;
    for (const Finding &finding : std::as_const(findings)) {
        findingList.append(QJsonObject{{u"source"_s, u"Patient record"_s},
                                       {u"title"_s, finding.title},
                                       {u"snippet"_s, finding.snippet}});
    }
    return {
        {u"title"_s, u"Medication check: %1"_s.arg(name)},
        {u"risk"_s, riskText(risk)},
        {u"message"_s, message},
        {u"recommendation"_s, recommendation},
        {u"findings"_s, findingList},
        {u"citations"_s, QJsonArray()},
    };
}
