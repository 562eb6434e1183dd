/*
 * Seeds the three lookup tables once, and builds a complete demo practice: two user accounts, one
 * clinic owned by the first, forty patients with medical records, treatments with their teeth,
 * appointments and notifications, and then, through seedMoney, its money. All of the practice is
 * written inside one Transaction, so a failure anywhere leaves none of it behind. The lookups are
 * written earlier, in a transaction of their own. Every random choice comes from one
 * QRandomGenerator seeded by the caller, so a given seed yields the same practice. Dates are
 * counted from the current day, so they shift with it, and each changed or reordered draw changes
 * every row drawn after it.
 */
#include "demo_seeder.h"

#include "credentials.h"
#include "database.h"
#include "records.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace DemoSeeder {

namespace {

// One lookup row as UTF-16 literals: the Arabic and English names and the audience, which is
// "adult" or "child". seedDemo sorts treatment types into its adult and child pools by this
// audience.
struct LookupRow
{
    const char16_t *nameAr;
    const char16_t *nameEn;
    const char16_t *audience;
};

// The English names carry the words the chart colours are chosen by.
const LookupRow treatmentTypes[] = {
    {u"معالجة لبية (سحب عصب)", u"Root canal treatment (endo)", u"adult"},
    {u"قلع", u"Extraction", u"adult"},
    {u"تقويم", u"Orthodontics", u"adult"},
    {u"تنظيف وتقليح", u"Cleaning and scaling", u"adult"},
    {u"حشوة", u"Filling", u"adult"},
    {u"زراعة", u"Implant", u"adult"},
    {u"تعويضات ثابتة (تيجان وجسور)", u"Prosthodontics (crowns and bridges)", u"adult"},
    {u"تبييض", u"Whitening", u"adult"},
    {u"معالجة لبية للأسنان اللبنية", u"Primary tooth root canal (endo)", u"child"},
    {u"قلع سن لبني", u"Primary tooth extraction", u"child"},
    {u"حشوة أطفال", u"Children's filling", u"child"},
    {u"تنظيف وتطبيق فلورايد", u"Cleaning and fluoride", u"child"},
    {u"حافظ مسافة", u"Space maintainer (orthodontics)", u"child"},
};

// Lifestyle items. insertLookups keeps this array order as their sort_order.
const LookupRow lifestyleTypes[] = {
    {u"مدخن", u"Smoker", u"adult"},
    {u"يشرب الكحول", u"Drinks alcohol", u"adult"},
    {u"يكثر من القهوة والشاي", u"Heavy coffee or tea drinker", u"adult"},
    {u"صرير الأسنان", u"Teeth grinding (bruxism)", u"adult"},
    {u"حامل", u"Pregnant", u"adult"},
    {u"مرضع", u"Breastfeeding", u"adult"},
    {u"يكثر من السكريات", u"Eats a lot of sweets", u"child"},
    {u"مص الإصبع", u"Thumb sucking", u"child"},
};

// Every item here is marked adult, yet seedDemo links a third of all patients, children included,
// to one of these by id.
const LookupRow healthProblemTypes[] = {
    {u"السكري", u"Diabetes", u"adult"},
    {u"ارتفاع ضغط الدم", u"Hypertension", u"adult"},
    {u"أمراض القلب", u"Heart disease", u"adult"},
    {u"الربو", u"Asthma", u"adult"},
    {u"اضطراب نزف", u"Bleeding disorder", u"adult"},
    {u"أمراض الكلى", u"Kidney disease", u"adult"},
    {u"أمراض الكبد", u"Liver disease", u"adult"},
    {u"الصرع", u"Epilepsy", u"adult"},
    {u"قرحة هضمية", u"Peptic ulcer", u"adult"},
    {u"أمراض الغدة الدرقية", u"Thyroid disease", u"adult"},
};

// Inserts each row of `rows` into `table` through bound values. The table name is spliced in with
// arg() because placeholders can bind values but not table names.
template<std::size_t N>
void insertLookups(const Database &db, const QString &table, const LookupRow (&rows)[N])
{
    // sort_order follows the array order, starting at 1, because ++order is evaluated before its
    // value is bound.
    int order = 0;
    for (const LookupRow &row : rows) {
        // table is one of our own three names
        db.exec(u"INSERT INTO %1 (name_ar, name_en, audience, sort_order) VALUES (?, ?, ?, ?)"_s.arg(
                    table),
                {QString::fromUtf16(row.nameAr),
                 QString::fromUtf16(row.nameEn),
                 QString::fromUtf16(row.audience),
                 ++order});
    }
}

// A country for made-up mobile numbers: the number is `prefix` followed by `restDigits` random
// digits.
struct Country
{
    const char16_t *code;
    const char16_t *prefix; // dialling code and the leading digit of mobile numbers
    int restDigits;
};

// For example, SY gives "+9639" plus 8 random digits, 13 characters in all. LB gives "+9613" plus
// only 6.
const Country countries[] = {
    {u"SY", u"+9639", 8},
    {u"SA", u"+9665", 8},
    {u"AE", u"+9715", 8},
    {u"JO", u"+9627", 8},
    {u"LB", u"+9613", 6},
    {u"EG", u"+201", 9},
    {u"IQ", u"+9647", 9},
    {u"TR", u"+905", 9},
    {u"DE", u"+491", 10},
};

// Name pools for pick(). A patient's first and last name always come from the same script, Arabic
// or Latin.
const char16_t *const arabicFirstMale[]
    = {u"أحمد", u"محمد", u"خالد", u"سامر", u"يوسف", u"عمر", u"رامي", u"كريم", u"باسل", u"طارق"};
const char16_t *const arabicFirstFemale[]
    = {u"ريم", u"لينا", u"سارة", u"هبة", u"نور", u"ديما", u"رنا", u"مريم", u"جود", u"سلمى"};
const char16_t *const arabicLast[] = {u"الحلبي",
                                      u"الخطيب",
                                      u"حداد",
                                      u"النجار",
                                      u"العلي",
                                      u"الشامي",
                                      u"درويش",
                                      u"الأحمد",
                                      u"منصور",
                                      u"قباني"};
const char16_t *const latinFirstMale[] = {u"Adam", u"Omar", u"Karim", u"David", u"Sami", u"Leo"};
const char16_t *const latinFirstFemale[] = {u"Lara", u"Maya", u"Nora", u"Sophie", u"Dana", u"Emma"};
const char16_t *const latinLast[] = {u"Haddad", u"Khoury", u"Saleh", u"Fischer", u"Nasser", u"Aziz"};
const char16_t *const addresses[] = {u"دمشق، المزة",
                                     u"دمشق، المالكي",
                                     u"حلب، الفرقان",
                                     u"Amman, Abdoun",
                                     u"Dubai Marina",
                                     u"بيروت، الحمرا"};
const char16_t *const doctors[] = {u"د. سامي الخطيب", u"د. هالة منصور", u"Dr. Omar Aziz"};

// Answers a uniformly chosen element of a fixed-size array. N comes from the array's type, so the
// pick can never fall past its end.
template<typename T, std::size_t N>
const T &pick(QRandomGenerator &random, const T (&items)[N])
{
    return items[random.bounded(static_cast<int>(N))];
}

// One tooth's canal lengths in the stored form: [{"code","name","length"}, ...], members in
// that order, so it is written by hand rather than through QJsonDocument, which sorts keys.
QString canalValue(QRandomGenerator &random, const QString &tooth)
{
    QList<std::pair<QString, QString>> canals;
    // The two digits of the tooth number pick the canal set: position 6 to 8 in quadrant 1 or 2
    // gives MB1, DB and P. Position 6 to 8 elsewhere gives MB, ML and DB. Position 4 or 5 in
    // quadrant 1 or 2 gives B and P. Anything else has one canal, C.
    const int quadrant = tooth.at(0).digitValue();
    const int position = tooth.at(1).digitValue();
    if (position >= 6 && (quadrant == 1 || quadrant == 2))
        canals = {{u"MB1"_s, u"أنسية دهليزية أولى"_s},
                  {u"DB"_s, u"وحشية دهليزية"_s},
                  {u"P"_s, u"قناة حنكية"_s}};
    else if (position >= 6)
        canals = {{u"MB"_s, u"أنسية دهليزية"_s},
                  {u"ML"_s, u"أنسية لسانية"_s},
                  {u"DB"_s, u"وحشية دهليزية"_s}};
    else if (position >= 4 && (quadrant == 1 || quadrant == 2))
        canals = {{u"B"_s, u"قناة دهليزية"_s}, {u"P"_s, u"قناة حنكية"_s}};
    else
        canals = {{u"C"_s, u"القناة الوحيدة"_s}};
    QStringList entries;
    for (const auto &[code, name] : canals) {
        // Each length is one of 18.0 to 23.5 in steps of 0.5. QString::number drops a trailing
        // zero, so 20.0 is written "20" and 21.5 is written "21.5".
        const double length = 18.0 + random.bounded(12) * 0.5;
        entries.append(u"{\"code\":\"%1\",\"name\":\"%2\",\"length\":\"%3\"}"_s
                           .arg(code, name, QString::number(length)));
    }
    // For tooth 45 this gives, for example, [{"code":"C","name":"…","length":"19.5"}]. Each length
    // is stored as a string, not a number.
    return u'[' + entries.join(u',') + u']';
}

// A permanent tooth number: quadrant 1 to 4 and position 1 to 8, so "11" to "48".
QString permanentTooth(QRandomGenerator &random)
{
    return QString::number(random.bounded(1, 5)) + QString::number(random.bounded(1, 9));
}

// A primary tooth number: quadrant 5 to 8 and position 1 to 5, so "51" to "85".
QString primaryTooth(QRandomGenerator &random)
{
    return QString::number(random.bounded(5, 9)) + QString::number(random.bounded(1, 6));
}

// A UTC ISO time on `date`, `minutes` after 08:00. For example, 273 minutes gives 12:33:00 with a
// trailing Z.
QString stamp(const QDate &date, int minutes)
{
    return QDateTime(date, QTime(8, 0).addSecs(minutes * 60), Qt::UTC).toString(Qt::ISODate);
}

// `values` must hold the first six columns in the order of the INSERT. The digest, salt, iteration
// count and creation time are appended after them to fill the remaining four placeholders.
qint64 addUser(const Database &db,
               const QVariantList &values,
               const QString &password,
               int iterations)
{
    const auto digest = Credentials::hashPassword(password, iterations);
    QVariantList all = values;
    all << digest.digest << digest.salt << digest.iterations << Records::nowUtc();
    return db.insert(u"INSERT INTO users (name, email, phone, gender, language, profile_completed, "
                     "password_digest, password_salt, password_iterations, created_at) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                     all);
}

} // namespace

void seedLookups(const Database &db)
{
    // Only treatment_types is checked. If it holds any row, none of the three tables is touched.
    if (db.scalar(u"SELECT COUNT(*) FROM treatment_types"_s).toInt() > 0)
        return;
    // The three tables are filled together or not at all.
    Transaction transaction(db);
    insertLookups(db, u"treatment_types"_s, treatmentTypes);
    insertLookups(db, u"lifestyle_types"_s, lifestyleTypes);
    insertLookups(db, u"health_problem_types"_s, healthProblemTypes);
    transaction.commit();
}

// Answers true only when the users table has no row at all.
bool hasNoAccounts(const Database &db)
{
    return db.scalar(u"SELECT COUNT(*) FROM users"_s).toInt() == 0;
}

DemoAccounts seedDemo(const Database &db,
                      const QString &password,
                      quint32 seed,
                      int passwordIterations)
{
    // seedLookups runs before this function's own Transaction opens, so the lookups commit on
    // their own. The treatment type queries below then find them.
    seedLookups(db);
    QRandomGenerator random(seed);
    const QDate today = QDate::currentDate();
    const QString noText = u""_s;
    const QVariant nullText(QMetaType(QMetaType::QString));

    // The demo's sign-in email and phone, and the email of a second account whose profile is left
    // unfinished. Both accounts share `password`.
    DemoAccounts accounts{u"demo@quillara.test"_s, u"+963944000001"_s, u"new@quillara.test"_s};
    // Everything from here to commit() is one write. A throw anywhere, including inside seedMoney,
    // rolls back all of the practice.
    Transaction transaction(db);

    const qint64 userId
        = addUser(db,
                  {u"د. لينا حداد"_s, accounts.email, accounts.phone, u"female"_s, u"ar"_s, 1},
                  password,
                  passwordIterations);
    // The second user gets an empty name, null phone and gender, and profile_completed 0.
    addUser(db,
            {u""_s, accounts.incompleteEmail, nullText, nullText, u"ar"_s, 0},
            password,
            passwordIterations);

    // A clinic that keeps dollars and pounds, with dollars as the default. Its id ties every later
    // row to this clinic.
    const qint64 clinicId = db.insert(
        u"INSERT INTO clinics (name, phone, address, country_code, currencies, default_currency, "
        "single_currency, created_at) VALUES (?, ?, ?, 'SY', '[\"USD\",\"SYP\"]', 'USD', 0, ?)"_s,
        {u"عيادة الابتسامة"_s, u"+963112345678"_s, u"دمشق، المزة، شارع الجلاء"_s, Records::nowUtc()});
    // Makes the first user the clinic's owner.
    db.exec(
        u"INSERT INTO clinic_members (clinic_id, user_id, role, created_at) VALUES (?, ?, 'owner', ?)"_s,
        {clinicId, userId, Records::nowUtc()});

    // Splits the treatment types into child and adult pools by audience; anything not marked
    // "child" goes to adults. Types whose English name contains the lower-case word "endo" also go
    // into endoTypes, which later decides which teeth get canal lengths.
    QList<qint64> adultTypes, childTypes, endoTypes;
    QSqlQuery types = db.exec(u"SELECT id, audience, name_en FROM treatment_types ORDER BY id"_s);
    while (types.next()) {
        (types.value(1).toString() == u"child" ? childTypes : adultTypes)
            .append(types.value(0).toLongLong());
        if (types.value(2).toString().contains(u"endo"))
            endoTypes.append(types.value(0).toLongLong());
    }
    QList<qint64> problems;
    QSqlQuery problemRows = db.exec(u"SELECT id FROM health_problem_types ORDER BY id"_s);
    while (problemRows.next())
        problems.append(problemRows.value(0).toLongLong());

    const QStringList times = {u"09:00"_s,
                               u"09:30"_s,
                               u"10:00"_s,
                               u"10:30"_s,
                               u"11:00"_s,
                               u"11:30"_s,
                               u"12:00"_s,
                               u"13:00"_s,
                               u"14:00"_s,
                               u"15:30"_s,
                               u"16:00"_s,
                               u"17:30"_s};
    const QStringList treatmentNotes = {u"المريض متعاون"_s,
                                        u"Follow-up in two weeks"_s,
                                        u"حساسية خفيفة بعد الجلسة"_s,
                                        u"Temporary filling placed"_s};

    // Makes 40 patients. Half are women, a quarter have Latin names, and a fifth are children aged
    // 4 to 13; the adults are 16 to 75, because bounded's upper limit is exclusive.
    for (int i = 0; i < 40; ++i) {
        const bool female = random.bounded(2) == 1;
        const bool latin = random.bounded(4) == 0;
        QString name;
        if (latin)
            name = QString::fromUtf16(female ? pick(random, latinFirstFemale)
                                             : pick(random, latinFirstMale))
                   + u' ' + QString::fromUtf16(pick(random, latinLast));
        else
            name = QString::fromUtf16(female ? pick(random, arabicFirstFemale)
                                             : pick(random, arabicFirstMale))
                   + u' ' + QString::fromUtf16(pick(random, arabicLast));
        const bool child = random.bounded(5) == 0;
        const int age = child ? random.bounded(4, 14) : random.bounded(16, 76);
        const Country &country = pick(random, countries);
        QString phone = QString::fromUtf16(country.prefix);
        // Appends each digit as a character between '0' and '9'.
        for (int d = 0; d < country.restDigits; ++d)
            phone.append(QChar(u'0' + random.bounded(10)));
        // Each patient is created 10 to 199 days ago. Their time is 7 minutes later for each
        // patient, so patient 39 is stamped 12:33.
        const QDate created = today.addDays(-random.bounded(10, 200));
        const QString createdAt = stamp(created, i * 7);
        // The values of a braced list are evaluated left to right, so the draws for phone, address
        // and doctor always happen in that order. One in eight phones is null, one in three
        // addresses, and four in five referring doctors.
        const qint64 patientId
            = db.insert(u"INSERT INTO patients (clinic_id, name, phone, address, age, gender, "
                        u"referring_doctor, "
                        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                        {clinicId,
                         name,
                         random.bounded(8) == 0 ? nullText : QVariant(phone),
                         random.bounded(3) == 0
                             ? nullText
                             : QVariant(QString::fromUtf16(pick(random, addresses))),
                         age,
                         female ? u"female"_s : u"male"_s,
                         random.bounded(5) == 0 ? QVariant(QString::fromUtf16(pick(random, doctors)))
                                                : nullText,
                         createdAt,
                         createdAt});

        // A third of the patients get a medical record, each with one health problem. Allergies
        // and medications are JSON arrays, and two thirds of them are empty.
        if (random.bounded(3) == 0) {
            const QString allergies = random.bounded(3) == 0 ? u"[\"Penicillin\"]"_s : u"[]"_s;
            const QString medications = random.bounded(3) == 0 ? u"[\"Metformin\"]"_s : u"[]"_s;
            db.exec(u"INSERT INTO medical_records (patient_id, notes, medications, allergies, "
                    u"updated_at) "
                    "VALUES (?, ?, ?, ?, ?)"_s,
                    {patientId, noText, medications, allergies, createdAt});
            db.exec(u"INSERT INTO patient_health_problems (patient_id, health_problem_type_id, "
                    u"position) "
                    "VALUES (?, ?, 0)"_s,
                    {patientId, problems.at(random.bounded(static_cast<int>(problems.size())))});
        }

        // Children draw treatments and appointments from the child pool, adults from the adult
        // pool.
        const QList<qint64> &pool = child ? childTypes : adultTypes;
        const int treatmentCount = random.bounded(0, 4);
        for (int t = 0; t < treatmentCount; ++t) {
            const qint64 typeId = pool.at(random.bounded(static_cast<int>(pool.size())));
            // The treatment date falls between the patient's creation day and today. qMax keeps
            // the draw's upper limit at least 1 even for a patient created today.
            const QDate date = today.addDays(
                -random.bounded(0, qMax(1, static_cast<int>(created.daysTo(today)) + 1)));
            const QString at = stamp(date, 60 + t);
            // A treatment older than 20 days is always completed. A newer one is completed or in
            // progress by a coin toss, which is drawn only for the newer ones because || stops at
            // the first true operand.
            const qint64 treatmentId
                = db.insert(u"INSERT INTO treatments (patient_id, treatment_type_id, status, date, "
                            u"notes, created_at, "
                            "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                            {patientId,
                             typeId,
                             date.daysTo(today) > 20 || random.bounded(2) ? u"completed"_s
                                                                          : u"in_progress"_s,
                             date.toString(u"yyyy-MM-dd"_s),
                             random.bounded(2) ? QVariant(treatmentNotes.at(
                                 random.bounded(static_cast<int>(treatmentNotes.size()))))
                                               : nullText,
                             at,
                             at});
            // Draws one to three teeth. A repeated tooth is skipped, so a treatment can end up
            // with fewer teeth, and the stored positions still run 1, 2, 3 without gaps.
            const int teeth = random.bounded(1, 4);
            QStringList used;
            for (int k = 0; k < teeth; ++k) {
                const QString tooth = child ? primaryTooth(random) : permanentTooth(random);
                if (used.contains(tooth))
                    continue;
                used.append(tooth);
                db.exec(u"INSERT INTO treatment_teeth (treatment_id, tooth_number, canal_length, "
                        u"position) "
                        "VALUES (?, ?, ?, ?)"_s,
                        {treatmentId,
                         tooth,
                         endoTypes.contains(typeId) ? QVariant(canalValue(random, tooth)) : nullText,
                         static_cast<int>(used.size())});
            }
        }

        // Three quarters of the patients get one appointment, 10 days back to 20 days ahead. One
        // in ten is cancelled, one in ten rescheduled, and the rest are scheduled.
        if (random.bounded(4) != 0) {
            const QDate date = today.addDays(random.bounded(-10, 21));
            const qint64 typeId = pool.at(random.bounded(static_cast<int>(pool.size())));
            const int roll = random.bounded(10);
            const QString status = roll == 0   ? u"cancelled"_s
                                   : roll == 1 ? u"rescheduled"_s
                                               : u"scheduled"_s;
            db.exec(u"INSERT INTO appointments (clinic_id, patient_id, treatment_type_id, date, "
                    u"time, notes, "
                    "status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    {clinicId,
                     patientId,
                     typeId,
                     date.toString(u"yyyy-MM-dd"_s),
                     times.at(random.bounded(static_cast<int>(times.size()))),
                     random.bounded(3) == 0 ? QVariant(u"مراجعة"_s) : nullText,
                     status,
                     createdAt,
                     createdAt});
        }
    }

    // Notifications for the owner: title, body, and whether they were already read.
    const QList<std::tuple<QString, QString, bool>> notes = {
        {u"مرحبًا بك في Quillara"_s, u"تمت تهيئة عيادتك التجريبية ببيانات للتجربة."_s, true},
        {u"موعد اليوم"_s, u"لديك مواعيد مجدولة اليوم، راجع التقويم."_s, false},
        {u"Lab case ready"_s, u"The crown for your patient is ready to be collected."_s, false},
        {u"تحديث"_s, u"أضيفت ميزة فحص الأدوية إلى السجل الطبي."_s, true},
    };
    int n = 0;
    for (const auto &[title, body, read] : notes) {
        // The notifications fall on the four days before today, oldest first, n minutes after
        // 08:00. A read one has read_at equal to its creation time.
        const QString at = stamp(today.addDays(-(static_cast<int>(notes.size()) - n)), n);
        db.exec(u"INSERT INTO notifications (user_id, clinic_id, title, body, read_at, created_at) "
                "VALUES (?, ?, ?, ?, ?, ?)"_s,
                {userId, clinicId, title, body, read ? QVariant(at) : nullText, at});
        ++n;
    }

    // The money joins this transaction, so the whole practice commits as one.
    seedMoney(db, clinicId, seed);
    transaction.commit();
    return accounts;
}

} // namespace DemoSeeder
