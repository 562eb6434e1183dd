/*
 * Checks a named drug against a patient's recorded allergies, medicines, health problems, age and
 * pregnancy state, and words the result in the request's language. The typed name is matched
 * against a fixed table of drug classes that lists Latin and Arabic spellings, and the first class
 * that matches selects its rules in classFindings. Allergy matches and class rules each add
 * findings with a risk level. The highest level sets the overall risk and the recommendation.
 * assessMedication builds the JSON reply, including a summary of the facts the check was based on.
 */
#include "medication_advisor.h"

#include "message_language.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// The answer is worded in the request's language, like every message of the server.
QString say(QStringView english, QStringView arabic)
{
    // Both spellings are passed at every call site, so each user-facing string in this file
    // carries its English and Arabic wording together.
    return (MessageLanguage::isArabic() ? arabic : english).toString();
}

// The numeric values order the levels, so std::max over the findings yields the most severe one.
enum class Risk { Low = 0, Medium = 1, High = 2 };

QString riskText(Risk risk)
{
    // Low shares the fallthrough return with any value outside the three cases, so both read as
    // "low".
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

// id selects a branch in classFindings. label and arabicLabel view string literals, which last for
// the whole program.
struct DrugClass
{
    QString id;
    QStringView label;
    QStringView arabicLabel; // read after "من فئة"
    QStringList names;       // lower-case, Latin and Arabic spellings
};

const QList<DrugClass> &drugClasses()
{
    // A function-local static, built once on first use. Table order matters, because
    // assessMedication takes the first class with a matching spelling.
    static const QList<DrugClass> classes = {
        {u"nsaid"_s,
         u"an anti-inflammatory pain reliever (NSAID)",
         u"مسكّنات الألم المضادة للالتهاب غير الستيرويدية",
         {u"ibuprofen"_s,  u"brufen"_s,    u"advil"_s,      u"aspirin"_s,    u"acetylsalicylic"_s,
          u"diclofenac"_s, u"voltaren"_s,  u"naproxen"_s,   u"ketorolac"_s,  u"ketoprofen"_s,
          u"celecoxib"_s,  u"mefenamic"_s, u"nsaid"_s,      u"ايبوبروفين"_s, u"بروفين"_s,
          u"أسبرين"_s,     u"اسبرين"_s,    u"ديكلوفيناك"_s, u"فولتارين"_s,   u"نابروكسين"_s}},
        {u"penicillin"_s,
         u"a penicillin antibiotic",
         u"المضادات الحيوية البنسلينية",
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
         u"a cephalosporin antibiotic",
         u"المضادات الحيوية السيفالوسبورينية",
         {u"cefalexin"_s,
          u"cephalexin"_s,
          u"cefuroxime"_s,
          u"cefadroxil"_s,
          u"cefixime"_s,
          u"سيفالكسين"_s}},
        {u"tetracycline"_s,
         u"a tetracycline antibiotic",
         u"المضادات الحيوية التتراسيكلينية",
         {u"doxycycline"_s, u"tetracycline"_s, u"minocycline"_s, u"دوكسيسيكلين"_s, u"تتراسيكلين"_s}},
        {u"metronidazole"_s,
         u"metronidazole",
         u"الميترونيدازول",
         {u"metronidazole"_s, u"flagyl"_s, u"ميترونيدازول"_s, u"فلاجيل"_s}},
        {u"macrolide_azole"_s,
         u"a macrolide antibiotic or azole antifungal",
         u"المضادات الحيوية الماكروليدية أو مضادات الفطريات الآزولية",
         {u"clarithromycin"_s,
          u"erythromycin"_s,
          u"azithromycin"_s,
          u"fluconazole"_s,
          u"miconazole"_s,
          u"كلاريثروميسين"_s,
          u"أزيثروميسين"_s,
          u"فلوكونازول"_s}},
        {u"anaesthetic"_s,
         u"a local anaesthetic with adrenaline",
         u"المخدّرات الموضعية مع الأدرينالين",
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
         u"an opioid pain reliever",
         u"المسكّنات الأفيونية",
         {u"codeine"_s, u"tramadol"_s, u"كودئين"_s, u"كودين"_s, u"ترامادول"_s}},
        {u"paracetamol"_s,
         u"paracetamol",
         u"الباراسيتامول",
         {u"paracetamol"_s, u"acetaminophen"_s, u"panadol"_s, u"باراسيتامول"_s, u"بنادول"_s}},
        {u"clindamycin"_s,
         u"clindamycin",
         u"الكليندامايسين",
         {u"clindamycin"_s, u"dalacin"_s, u"كليندامايسين"_s}},
    };
    return classes;
}

// Only the texts are lower-cased, never the words, so every word list must hold lower-case
// spellings. A word matches anywhere inside a text; for example "renal" matches "chronic renal
// failure".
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

// These keyword lists are matched as substrings against the patient's free-text health problems.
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
// This list is checked against the recorded medicines, not the health problems, to set
// onAnticoagulant.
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

QString genderText(const QString &gender)
{
    // A gender other than male or female is shown exactly as stored.
    if (gender == u"male")
        return say(u"male", u"ذكر");
    if (gender == u"female")
        return say(u"female", u"أنثى");
    return gender;
}

// Builds the "Based on" summary. Gender and age always appear, as "not recorded" when missing.
// Maternity appears only when pregnant or breastfeeding, with the month only when one is recorded.
// Empty lists read as "none recorded", and the parts are joined with a language-specific
// separator.
QString describeFacts(const PatientFacts &facts)
{
    QStringList parts;
    parts.append(facts.gender ? say(u"gender %1", u"الجنس: %1").arg(genderText(*facts.gender))
                              : say(u"gender not recorded", u"الجنس غير مسجل"));
    parts.append(facts.age ? say(u"age %1", u"العمر: %1").arg(*facts.age)
                           : say(u"age not recorded", u"العمر غير مسجل"));
    if (facts.maternityStatus == u"pregnant")
        parts.append(facts.pregnancyMonth
                         ? say(u"pregnant (month %1)", u"حامل (الشهر %1)").arg(*facts.pregnancyMonth)
                         : say(u"pregnant", u"حامل"));
    else if (facts.maternityStatus == u"breastfeeding")
        parts.append(say(u"breastfeeding", u"مرضع"));
    const auto listed = [](const QStringList &items) {
        return items.isEmpty() ? say(u"none recorded", u"لا شيء مسجل")
                               : MessageLanguage::list(items);
    };
    parts.append(say(u"allergies: ", u"الحساسية: ") + listed(facts.allergies));
    parts.append(say(u"current medicines: ", u"الأدوية الحالية: ") + listed(facts.medications));
    parts.append(say(u"health problems: ", u"المشاكل الصحية: ") + listed(facts.healthProblems));
    return parts.join(say(u"; ", u"؛ "));
}

// Each rule is checked on its own, so one class can give a patient several findings. child needs a
// recorded age of 12 or less, so a patient without an age never triggers the child rules. The
// penicillin and clindamycin classes have no branch here, so for them only the allergy check in
// assessMedication adds findings.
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
        // A pregnancy with no recorded month counts as late and gets High, as do months 7 to 9.
        // Months 1 to 6 fall to the Medium branch; for example, month 5 gives Medium.
        if (pregnant && (!f.pregnancyMonth || *f.pregnancyMonth >= 7))
            add(Risk::High,
                say(u"Pregnancy, third trimester", u"الحمل، الثلث الأخير"),
                say(u"NSAIDs late in pregnancy can close the fetal ductus arteriosus early.",
                    u"قد تؤدي مضادات الالتهاب غير الستيرويدية في أواخر الحمل إلى انغلاق القناة "
                    u"الشريانية لدى الجنين قبل أوانها."));
        else if (pregnant)
            add(Risk::Medium,
                say(u"Pregnancy", u"الحمل"),
                say(u"NSAIDs are avoided in pregnancy where possible.",
                    u"تُتجنّب مضادات الالتهاب غير الستيرويدية في الحمل قدر الإمكان."));
        if (onAnticoagulant)
            add(Risk::High,
                say(u"Anticoagulant in use", u"يتناول مضاداً للتخثر"),
                say(u"NSAIDs with an anticoagulant raise the risk of bleeding.",
                    u"تزيد مضادات الالتهاب غير الستيرويدية مع مضاد التخثر خطر النزف."));
        if (mentions(f.healthProblems, bleeding))
            add(Risk::High,
                say(u"Bleeding disorder", u"اضطراب نزفي"),
                say(u"NSAIDs impair platelet function.",
                    u"تُضعف مضادات الالتهاب غير الستيرويدية وظيفة الصفيحات الدموية."));
        if (mentions(f.healthProblems, ulcer))
            add(Risk::High,
                say(u"Peptic ulcer", u"قرحة هضمية"),
                say(u"NSAIDs can cause ulcer bleeding.",
                    u"قد تسبب مضادات الالتهاب غير الستيرويدية نزف القرحة."));
        if (mentions(f.healthProblems, asthma))
            add(Risk::Medium,
                say(u"Asthma", u"الربو"),
                say(u"NSAIDs can set off bronchospasm in some asthmatics.",
                    u"قد تثير مضادات الالتهاب غير الستيرويدية تشنجاً قصبياً لدى بعض مرضى الربو."));
        if (mentions(f.healthProblems, kidney))
            add(Risk::Medium,
                say(u"Kidney disease", u"مرض كلوي"),
                say(u"NSAIDs reduce kidney blood flow.",
                    u"تُنقص مضادات الالتهاب غير الستيرويدية تدفق الدم إلى الكليتين."));
        // Heart disease and high blood pressure give one shared finding even when both match.
        if (mentions(f.healthProblems, hypertension) || mentions(f.healthProblems, heart))
            add(Risk::Medium,
                say(u"Heart or blood pressure", u"أمراض القلب أو ضغط الدم"),
                say(u"NSAIDs raise blood pressure and fluid retention.",
                    u"ترفع مضادات الالتهاب غير الستيرويدية ضغط الدم وتزيد احتباس السوائل."));
    } else if (id == u"cephalosporin") {
        // This branch uses its own inline allergy list rather than a shared keyword list.
        if (mentions(f.allergies,
                     {u"penicillin"_s, u"بنسلين"_s, u"amoxicillin"_s, u"أموكسيسيلين"_s}))
            add(Risk::Medium,
                say(u"Penicillin allergy", u"حساسية البنسلين"),
                say(u"A small share of penicillin-allergic patients react to cephalosporins too.",
                    u"نسبة صغيرة من المتحسسين من البنسلين يتحسسون من السيفالوسبورينات أيضاً."));
    } else if (id == u"tetracycline") {
        if (pregnant)
            add(Risk::High,
                say(u"Pregnancy", u"الحمل"),
                say(u"Tetracyclines stain the developing teeth of the child.",
                    u"تسبب التتراسيكلينات تلوّن أسنان الطفل في طور تكوّنها."));
        if (breastfeeding)
            add(Risk::Medium,
                say(u"Breastfeeding", u"الإرضاع"),
                say(u"Tetracyclines pass into breast milk.",
                    u"تنتقل التتراسيكلينات إلى حليب الأم."));
        if (child)
            add(Risk::High,
                say(u"Child", u"طفل"),
                say(u"Tetracyclines stain developing permanent teeth.",
                    u"تسبب التتراسيكلينات تلوّن الأسنان الدائمة في طور تكوّنها."));
    } else if (id == u"metronidazole") {
        if (onAnticoagulant)
            add(Risk::High,
                say(u"Anticoagulant in use", u"يتناول مضاداً للتخثر"),
                say(u"Metronidazole strengthens warfarin and raises the risk of bleeding.",
                    u"يقوّي الميترونيدازول تأثير الوارفارين ويزيد خطر النزف."));
        // Fires only when a month of 3 or less is recorded. A pregnancy with no month gets no
        // finding here, unlike the NSAID rule.
        if (pregnant && f.pregnancyMonth && *f.pregnancyMonth <= 3)
            add(Risk::Medium,
                say(u"First trimester", u"الثلث الأول من الحمل"),
                say(u"Metronidazole is avoided early in pregnancy.",
                    u"يُتجنّب الميترونيدازول في بداية الحمل."));
        if (breastfeeding)
            add(Risk::Medium,
                say(u"Breastfeeding", u"الإرضاع"),
                say(u"Metronidazole passes into breast milk.",
                    u"ينتقل الميترونيدازول إلى حليب الأم."));
        if (mentions(f.healthProblems, liver))
            add(Risk::Medium,
                say(u"Liver disease", u"مرض كبدي"),
                say(u"The dose may need lowering.", u"قد يلزم تخفيض الجرعة."));
    } else if (id == u"macrolide_azole") {
        if (onAnticoagulant)
            add(Risk::High,
                say(u"Anticoagulant in use", u"يتناول مضاداً للتخثر"),
                say(u"These drugs slow the breakdown of warfarin and raise the risk of bleeding.",
                    u"تُبطئ هذه الأدوية استقلاب الوارفارين وتزيد خطر النزف."));
        if (mentions(f.healthProblems, liver))
            add(Risk::Medium,
                say(u"Liver disease", u"مرض كبدي"),
                say(u"These drugs are cleared by the liver.", u"يتخلّص الكبد من هذه الأدوية."));
    } else if (id == u"anaesthetic") {
        // Heart and blood-pressure problems give one shared finding, as in the NSAID branch.
        if (mentions(f.healthProblems, heart) || mentions(f.healthProblems, hypertension))
            add(Risk::Medium,
                say(u"Heart or blood pressure", u"أمراض القلب أو ضغط الدم"),
                say(u"Limit the adrenaline dose and aspirate before injecting.",
                    u"قلّل جرعة الأدرينالين وأجرِ الرشف قبل الحقن."));
        // The only rule in the table with Low risk, so it is listed as a finding but does not
        // raise the overall risk.
        if (pregnant)
            add(Risk::Low,
                say(u"Pregnancy", u"الحمل"),
                say(u"Lidocaine with adrenaline is commonly used in pregnancy at the lowest dose.",
                    u"يُستخدم الليدوكائين مع الأدرينالين عادةً في الحمل بأقل جرعة ممكنة."));
    } else if (id == u"opioid") {
        if (breastfeeding)
            add(Risk::High,
                say(u"Breastfeeding", u"الإرضاع"),
                say(u"Codeine and tramadol can reach dangerous levels in breastfed infants.",
                    u"قد يبلغ الكودئين والترامادول مستويات خطرة لدى الرضّع."));
        if (pregnant)
            add(Risk::Medium,
                say(u"Pregnancy", u"الحمل"),
                say(u"Opioids are avoided in pregnancy where possible.",
                    u"تُتجنّب المسكّنات الأفيونية في الحمل قدر الإمكان."));
        if (child)
            add(Risk::High,
                say(u"Child", u"طفل"),
                say(u"Codeine and tramadol are not given to children of 12 or under.",
                    u"لا يُعطى الكودئين والترامادول للأطفال بعمر 12 سنة أو أقل."));
        if (mentions(f.healthProblems, asthma))
            add(Risk::Medium,
                say(u"Asthma", u"الربو"),
                say(u"Opioids depress breathing.", u"تُثبّط المسكّنات الأفيونية التنفس."));
    } else if (id == u"paracetamol") {
        // The only rule for paracetamol; with no liver problem recorded it adds nothing.
        if (mentions(f.healthProblems, liver))
            add(Risk::Medium,
                say(u"Liver disease", u"مرض كبدي"),
                say(u"Keep to a lower daily dose of paracetamol.",
                    u"التزم بجرعة يومية أقل من الباراسيتامول."));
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
            // A class matches when one of its spellings occurs inside the typed name, or when a
            // typed name of at least 4 characters is the start of a spelling. So "amox" finds the
            // penicillin class through "amoxicillin", while a 3-character prefix matches nothing.
            // The scan stops at the first matching class.
            if (lower.contains(alias) || (lower.size() >= 4 && alias.startsWith(lower))) {
                known = &drugClass;
                break;
            }
        }
        if (known)
            break;
    }

    QList<Finding> findings;
    // The allergy words are the typed name plus, for a known class, all of its spellings. Example:
    // an allergy recorded as "Penicillin" flags "augmentin", because the penicillin class lists
    // "penicillin". Each matching allergy adds its own High finding.
    QStringList allergyWords{lower};
    if (known)
        allergyWords += known->names;
    for (const QString &allergy : facts.allergies) {
        // An allergy also matches when its own text occurs inside the typed name, which covers
        // drugs that are not in the table.
        if (mentions({allergy}, allergyWords) || lower.contains(allergy.toLower())) {
            findings.append({Risk::High,
                             say(u"Recorded allergy", u"حساسية مسجلة"),
                             say(u"The patient's record lists an allergy to %1.",
                                 u"يذكر سجل المريض حساسية تجاه %1.")
                                 .arg(allergy)});
        }
    }
    if (known)
        findings += classFindings(known->id, facts);

    Risk risk = Risk::Low;
    // Starts from Low, so with no findings the risk stays low.
    for (const Finding &finding : std::as_const(findings))
        risk = std::max(risk, finding.risk);

    QString message;
    // The message has three cases: unknown drug with no findings; known class with no findings,
    // naming the class; and any findings, giving their count. An unknown drug that matched an
    // allergy takes the third case.
    if (!known && findings.isEmpty()) {
        message = say(u"%1 is not in this server's table of dental prescribing cautions, so only "
                      u"the recorded allergies were compared. Based on: %2.",
                      u"الدواء %1 غير موجود في جدول تنبيهات الوصف الدوائي في طب الأسنان على هذا "
                      u"الخادم، لذا قورنت الحساسية المسجلة فقط. بناءً على: %2.")
                      .arg(name, describeFacts(facts));
    } else if (findings.isEmpty()) {
        message = say(u"%1 is %2. No caution applies to this patient. Based on: %3.",
                      u"الدواء %1 من فئة %2. لا ينطبق أي تنبيه على هذا المريض. بناءً على: %3.")
                      .arg(name, say(known->label, known->arabicLabel), describeFacts(facts));
    } else {
        message = say(u"%1: %2 caution(s) for this patient. Based on: %3.",
                      u"%1: عدد التنبيهات لهذا المريض %2. بناءً على: %3.")
                      .arg(name, QString::number(findings.size()), describeFacts(facts));
    }

    QString recommendation;
    // High and Medium pick their advice whether or not the class is known. A Low result advises
    // checking a reference for an unknown drug, and usual dosing for a known one, even when a Low
    // finding exists.
    if (risk == Risk::High)
        recommendation
            = say(u"Do not prescribe it without the patient's physician; choose an alternative.",
                  u"لا تصفه دون استشارة الطبيب المعالج للمريض، واختر بديلاً.");
    else if (risk == Risk::Medium)
        recommendation = say(
            u"Prescribe with caution: adjust the dose or the duration, or choose an alternative.",
            u"صِفه بحذر: عدّل الجرعة أو المدة، أو اختر بديلاً.");
    else if (!known)
        recommendation = say(u"Check a drug reference before prescribing.",
                             u"راجع مرجعاً دوائياً قبل الوصف.");
    else
        recommendation = say(u"Usual dosing applies.", u"تُعتمد الجرعات المعتادة.");

    QJsonArray findingList;
    // Every finding is attributed to the patient record, and the citations array is always
    // answered empty.
    for (const Finding &finding : std::as_const(findings)) {
        findingList.append(QJsonObject{{u"source"_s, say(u"Patient record", u"سجل المريض")},
                                       {u"title"_s, finding.title},
                                       {u"snippet"_s, finding.snippet}});
    }
    return {
        {u"title"_s, say(u"Medication check: %1", u"فحص الدواء: %1").arg(name)},
        {u"risk"_s, riskText(risk)},
        {u"message"_s, message},
        {u"recommendation"_s, recommendation},
        {u"findings"_s, findingList},
        {u"citations"_s, QJsonArray()},
    };
}
