// What the server does with the records: accounts and their clinics, the patient list's
// filters and sort keys, deletion, treatments, bookings, the medical record and notifications.
#include "server_fixture.h"

#include "credentials.h"
#include "records.h"

#include <QDate>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// QtTest runs each private slot as one case, and each `_data` slot feeds rows to the slot with the
// same name minus the suffix. All cases share the one `m_fixture` and nothing here resets it
// between cases, so each case registers its own accounts and works only inside them.
class TestServerRecords final : public QObject
{
    Q_OBJECT

private:
    // Lists the patient names the server returns for a query string, in the order it sends them.
    QStringList names(HttpSession &http, const QString &query);

    // Shared by every case below; the separate `ServerFixture` in
    // `publicSettingsFollowTheConfiguration` is the only other one.
    ServerFixture m_fixture;

private Q_SLOTS:
    void registrationOpensTheFirstClinic();
    void signOutAndDeletionRevokeTokens();
    void incompleteProfileUntilCompleted();
    void passwordRecoveryAnswersAlike();
    void messagesInTheAskedLanguage_data();
    void messagesInTheAskedLanguage();
    void passwordChange();
    void addedClinicIsListedAndUsable();
    void publicSettingsFollowTheConfiguration();
    void patientSorting_data();
    void patientSorting();
    void patientFilters_data();
    void patientFilters();
    void patientListIsTheRecordForm();
    void initialsOfNames_data();
    void initialsOfNames();
    void deletedPatientLeavesTheCalendar();
    void treatmentTeethAreReplaced();
    void bookingsWindowOrderAndStatus();
    void medicalRecordRoundTrip();
    void healthProblemTypesPerClinic();
    void medicationCheckReadsTheRecord();
    void notificationsPerUser();
};

// Appends the query after `?`, so callers pass only the parameters, e.g.
// "search=&sort=name&order=asc".
QStringList TestServerRecords::names(HttpSession &http, const QString &query)
{
    const HttpResult result = http.get(u"/patients?"_s + query);
    // A refused request becomes a single "status N" entry instead of an empty list, so a
    // comparison against expected names fails and shows the status. It also keeps an error answer
    // from passing a test that expects no names.
    if (result.status != 200)
        return {u"status %1"_s.arg(result.status)};
    QStringList found;
    for (const QJsonValue &row : result.data().toArray())
        found.append(row[u"name"_s].toString());
    return found;
}

// A freshly registered account has a completed profile and exactly one clinic offering USD and SYP
// with USD as its default. Login matches the e-mail without letter case but the password exactly,
// and the database holds only derived values of the password and token.
void TestServerRecords::registrationOpensTheFirstClinic()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    const HttpResult me = account.http->get(u"/auth/me"_s);
    QCOMPARE(me.status, 200);
    QCOMPARE(me.at(u"data.profile_completed"_s), QJsonValue(true));
    QCOMPARE(me.at(u"data.clinics"_s).toArray().size(), 1);
    // The currency order matters: `QJsonArray` equality compares element by element.
    QCOMPARE(me.at(u"data.clinics[0].currencies"_s).toArray(), (QJsonArray{u"USD"_s, u"SYP"_s}));
    QCOMPARE(me.at(u"data.clinics[0].default_currency"_s).toString(), u"USD"_s);
    QCOMPARE(me.at(u"data.clinics[0].single_currency"_s), QJsonValue(false));
    QCOMPARE(me.at(u"data.email"_s).toString(), account.email);

    // The e-mail is matched without regard to letter case; the password as typed.
    auto other = m_fixture.session();
    // Only the e-mail is upper-cased here; the password is the one `registerAccount` set, as the
    // 200 status shows.
    QCOMPARE(other
                 ->post(u"/auth/login"_s,
                        {{u"password"_s, u"secret-pass"_s}, {u"email"_s, account.email.toUpper()}})
                 .status,
             200);
    // A password that differs only in the case of its first letter is refused with 422, the same
    // status as any other failed login in this file.
    QCOMPARE(other
                 ->post(u"/auth/login"_s,
                        {{u"password"_s, u"Secret-pass"_s}, {u"email"_s, account.email}})
                 .status,
             422);

    // Only digests are kept: neither the password nor a token stands in the database.
    const QString token = account.http->token;
    // Neither the digest nor the salt column may equal the plain password.
    QVERIFY(!m_fixture.db()
                 .scalar(u"SELECT 1 FROM users WHERE password_digest = ? OR password_salt = ?"_s,
                         {u"secret-pass"_s, u"secret-pass"_s})
                 .isValid());
    // The raw bearer token must not be findable. The next check shows that
    // `Credentials::tokenDigest` of it is stored instead, so a lookup must hash the presented
    // token before querying.
    QVERIFY(!m_fixture.db()
                 .scalar(u"SELECT 1 FROM auth_tokens WHERE token_digest = ?"_s, {token})
                 .isValid());
    QVERIFY(m_fixture.db()
                .scalar(u"SELECT 1 FROM auth_tokens WHERE token_digest = ?"_s,
                        {Credentials::tokenDigest(token)})
                .isValid());
    // The token is expected to be base64url text that decodes to at least 32 bytes.
    QVERIFY(QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding).size() >= 32);
}

// Logging out revokes only the token that made the request. Deleting the account revokes its
// tokens, makes its credentials fail, and removes the clinic and its patients from the database.
void TestServerRecords::signOutAndDeletionRevokeTokens()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    auto second = m_fixture.session();
    // A second login gives an independent token for the same account, used to show that revocation
    // is per token.
    second->token = second
                        ->post(u"/auth/login"_s,
                               {{u"password"_s, u"secret-pass"_s}, {u"email"_s, account.email}})
                        .at(u"data.token"_s)
                        .toString();
    QCOMPARE(account.http->post(u"/auth/logout"_s).status, 200);
    QCOMPARE(account.http->get(u"/auth/me"_s).status, 401);
    QCOMPARE(second->get(u"/auth/me"_s).status, 200); // only the token signed out goes

    // The patient exists only so that deletion has clinic data to remove; its id is not needed
    // afterwards.
    const qint64 patient = m_fixture.addPatient(*second, {});
    Q_UNUSED(patient)
    QCOMPARE(second->del(u"/auth/account"_s).status, 200);
    QCOMPARE(second->get(u"/auth/me"_s).status, 401);
    // After deletion the old credentials get the same 422 as a wrong password.
    QCOMPARE(m_fixture.session()
                 ->post(u"/auth/login"_s,
                        {{u"password"_s, u"secret-pass"_s}, {u"email"_s, account.email}})
                 .status,
             422);
    // These rows must be gone from the tables themselves, not only hidden from the API as deleted
    // patients are.
    QVERIFY(!m_fixture.db()
                 .scalar(u"SELECT 1 FROM clinics WHERE id = ?"_s, {account.clinicId})
                 .isValid());
    QVERIFY(!m_fixture.db()
                 .scalar(u"SELECT 1 FROM patients WHERE clinic_id = ?"_s, {account.clinicId})
                 .isValid());
}

// A user inserted directly with `profile_completed` = 0 can log in but owns no clinic, so the
// patient routes answer 403. Completing the profile creates the clinic, and the same token then
// reaches the patient routes.
void TestServerRecords::incompleteProfileUntilCompleted()
{
    // 1000 iterations are passed explicitly. The row stores digest, salt and iteration count so
    // the server can rerun the same derivation at login.
    const auto digest = Credentials::hashPassword(u"half-done-pass"_s, 1000);
    m_fixture.db().insert(u"INSERT INTO users (name, email, password_digest, password_salt, "
                          "password_iterations, profile_completed, created_at) "
                          "VALUES ('', 'half@example.test', ?, ?, ?, 0, '2025-01-01T00:00:00Z')"_s,
                          {digest.digest, digest.salt, digest.iterations});
    auto http = m_fixture.session();
    const HttpResult login = http->post(u"/auth/login"_s,
                                        {{u"password"_s, u"half-done-pass"_s},
                                         {u"email"_s, u"half@example.test"_s}});
    QCOMPARE(login.status, 200);
    QCOMPARE(login.at(u"data.user.profile_completed"_s), QJsonValue(false));
    QCOMPARE(login.at(u"data.user.clinics"_s).toArray().size(), 0);
    http->token = login.at(u"data.token"_s).toString();
    // A signed-in user without a clinic is refused here with 403, not 401.
    QCOMPARE(http->get(u"/patients"_s).status, 403);

    // The clinic name sent here becomes the user's first clinic, as the following checks show.
    const HttpResult completed = http->post(u"/auth/complete-profile"_s,
                                            {{u"name"_s, u"Dr. Half"_s},
                                             {u"phone"_s, u"+962791112223"_s},
                                             {u"date_of_birth"_s, u"1988-06-01"_s},
                                             {u"gender"_s, u"male"_s},
                                             {u"clinic_name"_s, u"Half Clinic"_s}});
    QCOMPARE(completed.status, 200);
    QCOMPARE(completed.at(u"data.user.profile_completed"_s), QJsonValue(true));
    QCOMPARE(completed.at(u"data.user.date_of_birth"_s).toString(), u"1988-06-01"_s);
    QCOMPARE(completed.at(u"data.user.clinics[0].name"_s).toString(), u"Half Clinic"_s);
    // Completion answers with the user only; no new token is issued, which the last check relies
    // on.
    QVERIFY(!completed.data().toObject().contains(u"token"_s));
    QCOMPARE(http->get(u"/clinics"_s).data().toArray().size(), 1);
    QCOMPARE(http->get(u"/patients"_s).status, 200); // the same token, now with a clinic
}

// Password recovery returns the same status and byte-identical body whether the e-mail is known,
// unknown, or given as a phone number. Every request is still recorded.
void TestServerRecords::passwordRecoveryAnswersAlike()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    auto http = m_fixture.session();
    const HttpResult known = http->post(u"/auth/forgot-password"_s, {{u"email"_s, account.email}});
    const HttpResult unknown = http->post(u"/auth/forgot-password"_s,
                                          {{u"email"_s, u"nobody@example.test"_s}});
    const HttpResult byPhone = http->post(u"/auth/forgot-password"_s, {{u"phone"_s, account.phone}});
    QCOMPARE(known.status, 200);
    QCOMPARE(unknown.status, known.status);
    // Comparing raw bodies, not parsed fields, means even key order or whitespace may not differ
    // between the known and unknown cases.
    QCOMPARE(unknown.body, known.body);
    QCOMPARE(byPhone.body, known.body);
    // All three identifiers are counted, including the unknown e-mail, so an unknown address is
    // recorded too rather than skipped.
    QCOMPARE(
        m_fixture.db()
            .scalar(u"SELECT COUNT(*) FROM password_reset_requests WHERE identifier IN (?, ?, ?)"_s,
                    {account.email, u"nobody@example.test"_s, account.phone})
            .toInt(),
        3);
}

// Each row gives the language value set on the session and the two messages expected back. An
// empty value gets the English text.
void TestServerRecords::messagesInTheAskedLanguage_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("wrongPassword");
    QTest::addColumn<QString>("noPhone");
    QTest::newRow("none") << QByteArray() << u"These credentials do not match our records."_s
                          << u"The phone field is required."_s;
    QTest::newRow("en") << QByteArray("en") << u"These credentials do not match our records."_s
                        << u"The phone field is required."_s;
    QTest::newRow("ar") << QByteArray("ar") << u"بيانات الدخول غير صحيحة."_s
                        << u"حقل رقم الهاتف مطلوب."_s;
    // A list with weights is expected to answer in Arabic because of its first entry, "ar-SY",
    // though "ar-SY" itself is not an exact language code used elsewhere.
    QTest::newRow("ar first of several")
        << QByteArray("ar-SY, en;q=0.8") << u"بيانات الدخول غير صحيحة."_s
        << u"حقل رقم الهاتف مطلوب."_s;
}

// Both a login failure and a validation failure are expected in the asked language, in the
// top-level message and in the per-field error list.
void TestServerRecords::messagesInTheAskedLanguage()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, wrongPassword);
    QFETCH(QString, noPhone);
    ServerFixture::Account account = m_fixture.registerAccount();
    auto http = m_fixture.session();
    // Set before any request, so both calls below carry the same language.
    http->language = language;
    const HttpResult refused = http->post(u"/auth/login"_s,
                                          {{u"email"_s, account.email},
                                           {u"password"_s, u"not-the-password"_s}});
    QCOMPARE(refused.at(u"message"_s).toString(), wrongPassword);
    // Only a name is sent, so several fields are missing. The top-level message is still expected
    // to be exactly the phone field's error.
    const HttpResult invalid = http->post(u"/auth/register"_s, {{u"name"_s, u"Lina"_s}});
    QCOMPARE(invalid.status, 422);
    QCOMPARE(invalid.at(u"message"_s).toString(), noPhone);
    QCOMPARE(invalid.errors().value(u"phone"_s).toArray().first().toString(), noPhone);
}

// After a password change, login (here by phone instead of e-mail) refuses the old password with
// 422 and accepts the new one.
void TestServerRecords::passwordChange()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    QCOMPARE(account.http
                 ->put(u"/auth/password"_s,
                       {{u"current_password"_s, u"secret-pass"_s},
                        {u"password"_s, u"brand-new-pass"_s},
                        {u"password_confirmation"_s, u"brand-new-pass"_s}})
                 .status,
             200);
    auto http = m_fixture.session();
    QCOMPARE(http->post(u"/auth/login"_s,
                        {{u"password"_s, u"secret-pass"_s}, {u"phone"_s, account.phone}})
                 .status,
             422);
    QCOMPARE(http->post(u"/auth/login"_s,
                        {{u"password"_s, u"brand-new-pass"_s}, {u"phone"_s, account.phone}})
                 .status,
             200);
}

// A second clinic is appended after the first with its name trimmed. Patients are kept per clinic,
// and which clinic a request uses is chosen by the session's `clinicId`.
void TestServerRecords::addedClinicIsListedAndUsable()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    m_fixture.addPatient(*account.http, {{u"name"_s, u"In the first clinic"_s}});
    const HttpResult added = account.http->post(u"/clinics"_s, {{u"name"_s, u"  North branch "_s}});
    QCOMPARE(added.status, 201);
    const HttpResult me = account.http->get(u"/auth/me"_s);
    QCOMPARE(me.at(u"data.clinics"_s).toArray().size(), 2);
    QCOMPARE(me.at(u"data.clinics[1].name"_s).toString(), u"North branch"_s);

    // The new clinic holds no patients, so an empty list here proves that `clinicId` selects the
    // clinic whose patients are returned.
    account.http->clinicId = added.at(u"data.id"_s).toInteger();
    QCOMPARE(names(*account.http, u"search="_s), QStringList());
    account.http->clinicId.reset(); // without the header the first clinic is used
    QCOMPARE(names(*account.http, u"search="_s), QStringList{u"In the first clinic"_s});
}

// `/lookups/settings` is public, so an unauthenticated session is used. The constructed fixture's
// values come back, including an unrecognised key.
void TestServerRecords::publicSettingsFollowTheConfiguration()
{
    // A separate fixture built from these settings, used only by this case.
    ServerFixture configured({{u"ai_enabled"_s, false},
                              {u"support_phone"_s, u"+963111111111"_s},
                              {u"extra_key"_s, u"kept"_s}});
    const HttpResult settings = configured.session()->get(u"/lookups/settings"_s);
    QCOMPARE(settings.status, 200);
    QCOMPARE(settings.at(u"data.ai_enabled"_s), QJsonValue(false));
    QCOMPARE(settings.at(u"data.support_phone"_s).toString(), u"+963111111111"_s);
    QCOMPARE(settings.at(u"data.extra_key"_s).toString(), u"kept"_s);
    // Keys the configuration leaves out are still present in the answer, here as "1.0.0" and
    // `true`.
    QCOMPARE(settings.at(u"data.app_version"_s).toString(), u"1.0.0"_s);
    QCOMPARE(settings.at(u"data.rates_enabled"_s), QJsonValue(true));
}

// The three patients from `patientSorting` are created in the order Amal, bassel, Carla. Amal is
// 30, has a treatment on 2025-01-01 and only a past appointment; bassel has no age, no treatment
// and an appointment in 3 days; Carla is 5, has a treatment on 2025-02-01 and an appointment in 9
// days.
void TestServerRecords::patientSorting_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("created_at desc")
        << u"sort=created_at&order=desc"_s << QStringList{u"Carla"_s, u"bassel"_s, u"Amal"_s};
    QTest::newRow("created_at asc")
        << u"sort=created_at&order=asc"_s << QStringList{u"Amal"_s, u"bassel"_s, u"Carla"_s};
    // Sorting by name ignores case: the lower-case "bassel" lands between Amal and Carla, whereas
    // plain code-point order would put it after Carla.
    QTest::newRow("name asc, case ignored")
        << u"sort=name&order=asc"_s << QStringList{u"Amal"_s, u"bassel"_s, u"Carla"_s};
    QTest::newRow("name desc") << u"sort=name&order=desc"_s
                               << QStringList{u"Carla"_s, u"bassel"_s, u"Amal"_s};
    // Patients without a value go last in both directions. For example, bassel's null age is last
    // in both age rows, which is not simply the reverse of ascending order.
    QTest::newRow("age asc, unknown last")
        << u"sort=age&order=asc"_s << QStringList{u"Carla"_s, u"Amal"_s, u"bassel"_s};
    QTest::newRow("age desc, unknown last")
        << u"sort=age&order=desc"_s << QStringList{u"Amal"_s, u"Carla"_s, u"bassel"_s};
    // bassel has no treatment and is last both ways; Carla's February treatment is the latest.
    QTest::newRow("last treatment desc")
        << u"sort=last_treatment&order=desc"_s << QStringList{u"Carla"_s, u"Amal"_s, u"bassel"_s};
    QTest::newRow("last treatment asc")
        << u"sort=last_treatment&order=asc"_s << QStringList{u"Amal"_s, u"Carla"_s, u"bassel"_s};
    // Only future appointments count. Amal's 2020 booking leaves Amal without a next appointment,
    // so Amal is last behind bassel (in 3 days) and Carla (in 9 days).
    QTest::newRow("next appointment asc")
        << u"sort=next_appointment&order=asc"_s << QStringList{u"bassel"_s, u"Carla"_s, u"Amal"_s};
    // `per_page=2` cuts the name-ordered list after two rows.
    QTest::newRow("page size") << u"sort=name&order=asc&per_page=2"_s
                               << QStringList{u"Amal"_s, u"bassel"_s};
}

void TestServerRecords::patientSorting()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const qint64 amal = m_fixture.addPatient(http, {{u"name"_s, u"Amal"_s}, {u"age"_s, 30}});
    const qint64 bassel = m_fixture.addPatient(http,
                                               {{u"name"_s, u"bassel"_s},
                                                {u"age"_s, QJsonValue::Null}});
    const qint64 carla = m_fixture.addPatient(http, {{u"name"_s, u"Carla"_s}, {u"age"_s, 5}});
    m_fixture.addTreatment(http, amal, {{u"date"_s, u"2025-01-01"_s}});
    m_fixture.addTreatment(http, carla, {{u"date"_s, u"2025-02-01"_s}});
    // The dates are relative to today, so these bookings stay in the future whenever the test
    // runs.
    const QString soon = QDate::currentDate().addDays(3).toString(u"yyyy-MM-dd"_s);
    const QString later = QDate::currentDate().addDays(9).toString(u"yyyy-MM-dd"_s);
    m_fixture.addAppointment(http, bassel, {{u"date"_s, soon}});
    m_fixture.addAppointment(http, carla, {{u"date"_s, later}});
    m_fixture.addAppointment(http, amal, {{u"date"_s, u"2020-01-01"_s}}); // past: not "next"
    // The empty search adds no filter; the sort parameters follow after the `&`.
    QCOMPARE(names(http, u"search=&"_s + query), expected);
}

// `{implant}` stands for the Implant treatment type's id and is replaced in `patientFilters`,
// because that id is only known once the fixture runs. Fadi has no gender set, yet the combined
// row expects Fadi under `gender=male`.
void TestServerRecords::patientFilters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("gender") << u"gender=female"_s << QStringList{u"Huda"_s};
    // Only Fadi has a treatment of this type.
    QTest::newRow("treatment type") << u"treatment_type_id={implant}"_s << QStringList{u"Fadi"_s};
    // Filtering by date matches a patient through either a treatment on that day (Fadi) or an
    // appointment on it (Huda).
    QTest::newRow("treatment day") << u"date=2025-05-04"_s << QStringList{u"Fadi"_s};
    QTest::newRow("appointment day") << u"date=2025-06-01"_s << QStringList{u"Huda"_s};
    QTest::newRow("no one that day") << u"date=2025-06-02"_s << QStringList();
    QTest::newRow("search by name, other case") << u"search=hUDA"_s << QStringList{u"Huda"_s};
    // `%2B` is an encoded `+`; left raw, it would decode as a space in a query string.
    QTest::newRow("search by telephone") << u"search=%2B96655"_s << QStringList{u"Fadi"_s};
    // The national form with a space, "055 123", is expected to find the stored "+966551234567".
    QTest::newRow("search by national number") << u"search=055 123"_s << QStringList{u"Fadi"_s};
    // Although "fadi" matches the name and "55" occurs in the phone, a search containing letters
    // is not read as a number, so nothing matches.
    QTest::newRow("digits inside a name are no number") << u"search=fadi 55"_s << QStringList();
    QTest::newRow("filters together")
        << u"search=fadi&gender=male&treatment_type_id={implant}"_s << QStringList{u"Fadi"_s};
}

// Two patients with one treatment and one booking serve every row of `patientFilters_data`.
void TestServerRecords::patientFilters()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const qint64 fadi = m_fixture.addPatient(http,
                                             {{u"name"_s, u"Fadi"_s},
                                              {u"phone"_s, u"+966551234567"_s}});
    const qint64 huda = m_fixture.addPatient(http,
                                             {{u"name"_s, u"Huda"_s}, {u"gender"_s, u"female"_s}});
    m_fixture.addTreatment(http,
                           fadi,
                           {{u"treatment_type_id"_s, m_fixture.treatmentTypeId(u"Implant"_s)},
                            {u"date"_s, u"2025-05-04"_s}});
    m_fixture.addAppointment(http, huda, {{u"date"_s, u"2025-06-01"_s}});
    // Done after the fixture has seeded the types, so the id is real.
    query.replace(u"{implant}"_s, QString::number(m_fixture.treatmentTypeId(u"Implant"_s)));
    QStringList found = names(http, query);
    // The order of filter results is not under test, so both sides are sorted; every expected list
    // has at most one name.
    found.sort();
    QCOMPARE(found, expected);
}

// Patients are inserted directly with unusual text: non-Latin script, characters beyond the basic
// plane, quotes, backslashes, control characters, ages 0 and 130, empty strings and a name of
// spaces. The JSON list must equal, byte for byte, what `Records::patientFrom` makes of the same
// rows.
void TestServerRecords::patientListIsTheRecordForm()
{
    // The list is written straight from the rows; it must read as the record form does.
    ServerFixture::Account account = m_fixture.registerAccount();
    Database &db = m_fixture.db();
    // Each row holds name, phone, address, age, gender and referring doctor, in the column order
    // of the INSERT below. An invalid `QVariant` means "no value".
    const QList<QVariantList> rows = {
        {u"\u0639\u0644\u064A \u062D\u0633\u0646"_s,
         u"+963944123456"_s,
         u"\u062F\u0645\u0634\u0642"_s,
         41,
         u"male"_s,
         u"\u062F. \u0633\u0627\u0645\u064A"_s},
        {u"\U0001F600 smile \U0001F1F8\U0001F1FE"_s,
         QVariant(),
         QVariant(),
         QVariant(),
         QVariant(),
         QVariant()},
        {u"say \"hi\" \\ back/slash"_s,
         u"tab\there"_s,
         u"line\nbreak\r\u0001\u001f\u007f"_s,
         0,
         u"female"_s,
         u""_s},
        {u"\u00E9\u0301 \u4E2D\u6587"_s,
         QVariant(),
         u"\u2028\uFEFF\uFFFF"_s,
         130,
         QVariant(),
         QVariant()},
        {u"  "_s, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Each bound list starts with the clinic id, then the six row values, then two timestamps:
        // nine values for the nine placeholders.
        QVariantList values{account.clinicId};
        for (const QVariant &value : rows.at(i))
            values << (value.isValid() ? value : QVariant(QMetaType(QMetaType::QString)));
        // Row `i` gets day `i`+1, e.g. the third row (`i` = 2) gets "2026-01-03 10:00:00". This
        // gives a fixed creation order. The single digit after "0" only holds while there are at
        // most nine rows.
        const QString at = u"2026-01-0%1 10:00:00"_s.arg(i + 1);
        values << at << at;
        db.insert(u"INSERT INTO patients (clinic_id, name, phone, address, age, gender, "
                  "referring_doctor, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                  values);
    }
    QJsonArray expected;
    // Same columns, same deleted filter and same order the list is expected to use: newest first,
    // with id breaking ties.
    QSqlQuery q = db.exec(u"SELECT "_s + Records::patientColumns(u"p"_s, {})
                              + u" FROM patients p WHERE p.clinic_id = ? AND p.deleted_at IS NULL "
                                "ORDER BY p.created_at DESC, p.id DESC"_s,
                          {account.clinicId});
    while (q.next())
        expected.append(Records::patientFrom(q, 0));
    // Releases the result set before the server is queried over HTTP.
    q.finish();
    QCOMPARE(expected.size(), rows.size());

    // `per_page=200` fetches all five rows in one page.
    const HttpResult list = account.http->get(u"/patients?per_page=200"_s);
    QCOMPARE(list.status, 200);
    QCOMPARE(list.data().toArray(), expected);
    // The raw body must be exactly the compact JSON of `{"data": [...]}`. No other keys are
    // allowed, and the escaping must be the same as `QJsonDocument`'s.
    QCOMPARE(list.body,
             QJsonDocument(QJsonObject{{u"data"_s, expected}}).toJson(QJsonDocument::Compact));
}

// An initial is the first user-perceived character of each of the first two space-separated words,
// upper-cased. Following marks, joiners and multi-code-point sequences stay with it. Case mapping
// may lengthen it, e.g. "ß" gives "SS".
void TestServerRecords::initialsOfNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::newRow("two Latin words") << u"ali hasan"_s << u"AH"_s;
    // Extra and surrounding spaces do not make empty words, and a third word is ignored.
    QTest::newRow("first two of three, extra spaces") << u"  sara  m  k "_s << u"SM"_s;
    QTest::newRow("one word") << u"Omar"_s << u"O"_s;
    // A name of spaces only gives no initials.
    QTest::newRow("no word") << u"   "_s << u""_s;
    QTest::newRow("Arabic") << u"\u0639\u0644\u064A \u062D\u0633\u0646"_s << u"\u0639\u062D"_s;
    // The first letter keeps the mark that follows it, so the result has three code points for two
    // initials.
    QTest::newRow("Arabic letter with its mark")
        << u"\u0645\u064F\u062D\u0645\u062F \u0639\u0644\u064A"_s << u"\u0645\u064F\u0639"_s;
    // A combining accent is kept after the upper-cased letter, not dropped or composed.
    QTest::newRow("combining accent") << u"e\u0301mile zola"_s << u"E\u0301Z"_s;
    QTest::newRow("ASCII letter with a mark") << u"a\u0308b"_s << u"A\u0308"_s;
    QTest::newRow("precomposed accent") << u"\u00E9mile"_s << u"\u00C9"_s;
    QTest::newRow("upper case of two letters") << u"\u00DFa"_s << u"SS"_s;
    QTest::newRow("emoji") << u"\U0001F600 x"_s << u"\U0001F600X"_s;
    // A two-code-point flag sequence is kept whole as one initial.
    QTest::newRow("flag") << u"\U0001F1F8\U0001F1FE b"_s << u"\U0001F1F8\U0001F1FEB"_s;
    // A prepended sign binds to the character after it, so both form the first initial.
    QTest::newRow("prepended sign") << u"\u0600\u0661 x"_s << u"\u0600\u0661X"_s;
    QTest::newRow("joined letters") << u"x\u200Dy"_s << u"X\u200D"_s;
}

// Tests `Records::initials` directly, without the server.
void TestServerRecords::initialsOfNames()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QCOMPARE(Records::initials(name), initials);
}

// Deleting a patient hides it from the single view, the list and the calendar, and a second delete
// answers 404. The row itself stays in the table.
void TestServerRecords::deletedPatientLeavesTheCalendar()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const qint64 patient = m_fixture.addPatient(http, {{u"name"_s, u"Leaving"_s}});
    m_fixture.addTreatment(http, patient);
    m_fixture.addAppointment(http, patient, {{u"date"_s, u"2025-03-12"_s}});
    QCOMPARE(http.del(u"/patients/%1"_s.arg(patient)).status, 200);
    QCOMPARE(http.get(u"/patients/%1"_s.arg(patient)).status, 404);
    // Deleting again is refused with 404 rather than succeeding silently.
    QCOMPARE(http.del(u"/patients/%1"_s.arg(patient)).status, 404);
    QCOMPARE(names(http, u"search="_s), QStringList());
    // The booking made on 2025-03-12 falls inside this window, so an empty answer shows that
    // deleted patients' bookings are left out.
    QCOMPARE(http.get(u"/appointments?from=2025-03-01&to=2025-03-31"_s).data().toArray().size(), 0);
    // The record itself stays for the accounts that name the patient.
    QVERIFY(m_fixture.db().scalar(u"SELECT 1 FROM patients WHERE id = ?"_s, {patient}).isValid());
}

// Updating a treatment replaces its teeth with the ones sent. Tooth numbers come back as strings
// whether sent as numbers or strings, and canal text is kept verbatim unless blank. Notes are
// trimmed.
void TestServerRecords::treatmentTeethAreReplaced()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const qint64 patient = m_fixture.addPatient(http);
    const qint64 treatment = m_fixture.addTreatment(http, patient);
    // The canal data is a JSON text held as a string and must come back unchanged, character for
    // character.
    const QString canals = uR"([{"code":"MB","name":"أنسية","length":"20.5"}])"_s;
    // Tooth 36 is sent as a number and tooth 85 as a string, to check that both forms are
    // accepted.
    const HttpResult changed
        = http.put(u"/treatments/%1"_s.arg(treatment),
                   {{u"treatment_type_id"_s, m_fixture.treatmentTypeId(u"endo"_s)},
                    {u"status"_s, u"completed"_s},
                    {u"date"_s, u"2025-03-11"_s},
                    {u"notes"_s, u"  done  "_s},
                    {u"teeth"_s,
                     QJsonArray{QJsonObject{{u"tooth_number"_s, 36}, {u"canal_length"_s, canals}},
                                QJsonObject{{u"tooth_number"_s, u"85"_s},
                                            {u"canal_length"_s, u"  "_s}}}}});
    QCOMPARE(changed.status, 200);
    QCOMPARE(changed.at(u"data.id"_s).toInteger(), treatment);
    const HttpResult file = http.get(u"/patients/%1"_s.arg(patient));
    const QJsonArray teeth = file.at(u"data.treatments[0].teeth"_s).toArray();
    QCOMPARE(teeth.size(), 2);
    QCOMPARE(teeth.at(0)[u"tooth_number"_s].toString(), u"36"_s);
    QCOMPARE(teeth.at(0)[u"canal_length"_s].toString(), canals);
    QCOMPARE(teeth.at(1)[u"tooth_number"_s].toString(), u"85"_s);
    // A canal length of only spaces is stored as null.
    QVERIFY(teeth.at(1)[u"canal_length"_s].isNull());
    QCOMPARE(file.at(u"data.treatments[0].status"_s).toString(), u"completed"_s);
    QCOMPARE(file.at(u"data.treatments[0].notes"_s).toString(), u"done"_s);
    QCOMPARE(file.at(u"data.treatments[0].type.name_en"_s).toString().contains(u"endo"_s), true);

    // Deleting the treatment leaves the patient file with no treatments.
    QCOMPARE(http.del(u"/treatments/%1"_s.arg(treatment)).status, 200);
    QCOMPARE(http.get(u"/patients/%1"_s.arg(patient)).at(u"data.treatments"_s).toArray().size(), 0);
}

// The appointment list takes a date window inclusive at both ends, sorts by the asked order, and
// reports status. Changing a booking's time turns it "rescheduled", while an unchanged time keeps
// "scheduled". A booking can only name a patient of the caller's clinic.
void TestServerRecords::bookingsWindowOrderAndStatus()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const qint64 patient = m_fixture.addPatient(http);
    const qint64 early = m_fixture.addAppointment(http,
                                                  patient,
                                                  {{u"date"_s, u"2025-03-01"_s},
                                                   {u"time"_s, u"09:00"_s}});
    const qint64 late = m_fixture.addAppointment(http,
                                                 patient,
                                                 {{u"date"_s, u"2025-03-31"_s},
                                                  {u"time"_s, u"17:00"_s}});
    // The day after the window; it must not appear in either March list.
    m_fixture.addAppointment(http, patient, {{u"date"_s, u"2025-04-01"_s}});

    // Ids of the listed appointments, in the order sent.
    const auto ids = [&http](const QString &query) {
        QList<qint64> found;
        for (const QJsonValue &row : http.get(u"/appointments?"_s + query).data().toArray())
            found.append(row[u"id"_s].toInteger());
        return found;
    };
    // Bookings on the first and last day are both included, so `to` is inclusive.
    QCOMPARE(ids(u"from=2025-03-01&to=2025-03-31&order=asc"_s), (QList<qint64>{early, late}));
    QCOMPARE(ids(u"from=2025-03-01&to=2025-03-31&order=desc"_s), (QList<qint64>{late, early}));

    // A one-day window, `from` equal to `to`, still returns that day's booking.
    const HttpResult first = http.get(u"/appointments?from=2025-03-01&to=2025-03-01"_s);
    QCOMPARE(first.at(u"data[0].status"_s).toString(), u"scheduled"_s);
    QCOMPARE(first.at(u"data[0].time"_s).toString(), u"09:00"_s);

    // Same date as the early booking, but a new time and notes; this body is reused below for the
    // foreign-clinic check.
    const QJsonObject moved{{u"patient_id"_s, patient},
                            {u"treatment_type_id"_s, QJsonValue::Null},
                            {u"date"_s, u"2025-03-01"_s},
                            {u"time"_s, u"11:45"_s},
                            {u"notes"_s, u"moved"_s}};
    QCOMPARE(http.put(u"/appointments/%1"_s.arg(early), moved).at(u"data.status"_s).toString(),
             u"rescheduled"_s);
    // Same date and time, only the notes change, and the status is expected to remain "scheduled".
    const HttpResult kept = http.put(u"/appointments/%1"_s.arg(late),
                                     {{u"patient_id"_s, patient},
                                      {u"date"_s, u"2025-03-31"_s},
                                      {u"time"_s, u"17:00"_s},
                                      {u"notes"_s, u"note"_s}});
    QCOMPARE(kept.at(u"data.status"_s).toString(), u"scheduled"_s);

    // A booking names a patient of this clinic only.
    ServerFixture::Account other = m_fixture.registerAccount();
    // The other account sends the first account's patient id and is refused with 422 on
    // `patient_id`, not 403 or 404.
    const HttpResult foreign = other.http->post(u"/appointments"_s, moved);
    QCOMPARE(foreign.status, 422);
    QVERIFY(foreign.errors().contains(u"patient_id"_s));
}

// Saving a medical record drops blank list items and keeps notes verbatim. It keeps a pregnancy
// month only when the maternity status is "pregnant". A later save replaces the whole record, so
// fields left out become empty.
void TestServerRecords::medicalRecordRoundTrip()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const qint64 patient = m_fixture.addPatient(http, {{u"gender"_s, u"female"_s}, {u"age"_s, 28}});
    // Lookup ids are read from the seeded tables by English name, so the test does not depend on
    // id values.
    const qint64 smoker = m_fixture.db()
                              .scalar(u"SELECT id FROM lifestyle_types WHERE name_en = 'Smoker'"_s)
                              .toLongLong();
    const qint64 asthma = m_fixture.db()
                              .scalar(
                                  u"SELECT id FROM health_problem_types WHERE name_en = 'Asthma'"_s)
                              .toLongLong();
    const qint64 diabetes
        = m_fixture.db()
              .scalar(u"SELECT id FROM health_problem_types WHERE name_en = 'Diabetes'"_s)
              .toLongLong();

    // " " among the medications should be dropped. Month 3 should be dropped because the status is
    // "breastfeeding".
    QCOMPARE(http.put(u"/patients/%1/medical-record"_s.arg(patient),
                      {{u"medications"_s, QJsonArray{u"Metformin"_s, u" "_s, u"Aspirin 81"_s}},
                       {u"allergies"_s, QJsonArray{u"Latex"_s}},
                       {u"notes"_s, u"  keep  as typed\n"_s},
                       {u"marital_status"_s, u"married"_s},
                       {u"maternity_status"_s, u"breastfeeding"_s},
                       {u"pregnancy_month"_s, 3},
                       {u"lifestyle_ids"_s, QJsonArray{smoker}},
                       {u"health_problem_ids"_s, QJsonArray{asthma, diabetes}}})
                 .status,
             200);

    const HttpResult record = http.get(u"/patients/%1/medical-record"_s.arg(patient));
    // The sent lists come back under the different names `medication_items` and `allergy_items`.
    QCOMPARE(record.at(u"data.record.medication_items"_s).toArray(),
             (QJsonArray{u"Metformin"_s, u"Aspirin 81"_s}));
    QCOMPARE(record.at(u"data.record.allergy_items"_s).toArray(), QJsonArray{u"Latex"_s});
    QCOMPARE(record.at(u"data.record.notes"_s).toString(), u"  keep  as typed\n"_s);
    QCOMPARE(record.at(u"data.record.marital_status"_s).toString(), u"married"_s);
    QCOMPARE(record.at(u"data.record.maternity_status"_s).toString(), u"breastfeeding"_s);
    QVERIFY(record.at(u"data.record.pregnancy_month"_s).isNull()); // a month only while pregnant
    QCOMPARE(record.at(u"data.patient.gender"_s).toString(), u"female"_s);
    QCOMPARE(record.at(u"data.patient.age"_s).toInteger(), 28);
    QCOMPARE(record.at(u"data.lifestyles"_s).toArray(), QJsonArray{smoker});
    QCOMPARE(record.at(u"data.health_problems"_s).toArray(), (QJsonArray{asthma, diabetes}));

    // Saving again replaces the selections whole.
    QCOMPARE(http.put(u"/patients/%1/medical-record"_s.arg(patient),
                      {{u"health_problem_ids"_s, QJsonArray{diabetes}}})
                 .status,
             200);
    // Only health problems were sent the second time. Lifestyles and medications come back empty,
    // so omitted fields are cleared, not kept.
    const HttpResult again = http.get(u"/patients/%1/medical-record"_s.arg(patient));
    QCOMPARE(again.at(u"data.health_problems"_s).toArray(), QJsonArray{diabetes});
    QCOMPARE(again.at(u"data.lifestyles"_s).toArray(), QJsonArray());
    QCOMPARE(again.at(u"data.record.medication_items"_s).toArray(), QJsonArray());
}

// Health problem types added by a clinic are trimmed and deduplicated, and they match a seeded
// type without regard to case. Other clinics can neither see nor use them.
void TestServerRecords::healthProblemTypesPerClinic()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    ServerFixture::Account other = m_fixture.registerAccount();
    const HttpResult added = account.http->post(u"/health-problem-types"_s,
                                                {{u"name_ar"_s, u" فقر الدم "_s}});
    QCOMPARE(added.status, 201);
    QCOMPARE(added.at(u"data.name_ar"_s).toString(), u"فقر الدم"_s);
    const qint64 id = added.at(u"data.id"_s).toInteger();

    // The same name again is answered with 200 and the existing id instead of a new 201 row.
    const HttpResult twin = account.http->post(u"/health-problem-types"_s,
                                               {{u"name_ar"_s, u"فقر الدم"_s}});
    QCOMPARE(twin.status, 200);
    QCOMPARE(twin.at(u"data.id"_s).toInteger(), id);
    // "ASTHMA" resolves to the seeded type whose English name is "Asthma", even though it was sent
    // as the Arabic name.
    QCOMPARE(account.http->post(u"/health-problem-types"_s, {{u"name_ar"_s, u"ASTHMA"_s}})
                 .at(u"data.name_en"_s)
                 .toString(),
             u"Asthma"_s);

    // Tells whether the new type's id appears in a session's list.
    const auto listed = [id](HttpSession &http) {
        for (const QJsonValue &row : http.get(u"/health-problem-types"_s).data().toArray()) {
            if (row[u"id"_s].toInteger() == id)
                return true;
        }
        return false;
    };
    QVERIFY(listed(*account.http));
    QVERIFY(!listed(*other.http));
    const qint64 patient = m_fixture.addPatient(*other.http);
    // Using the first clinic's type on the other clinic's patient is a validation failure.
    QCOMPARE(other.http
                 ->put(u"/patients/%1/medical-record"_s.arg(patient),
                       {{u"health_problem_ids"_s, QJsonArray{id}}})
                 .status,
             422);
}

// The medication check reads the saved record: an empty record gives low risk for ibuprofen, and
// late pregnancy makes it high. A recorded penicillin allergy produces an allergy finding for
// Augmentin. Checking leaves the record unchanged.
void TestServerRecords::medicationCheckReadsTheRecord()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    HttpSession &http = *account.http;
    const qint64 patient = m_fixture.addPatient(http, {{u"gender"_s, u"female"_s}, {u"age"_s, 30}});
    const QString path = u"/patients/%1/check-medication"_s.arg(patient);
    // Before any record is saved, the result is "low".
    QCOMPARE(http.post(path, {{u"medication"_s, u"ibuprofen"_s}}).at(u"data.risk"_s).toString(),
             u"low"_s);

    // This save's status is not checked; the following answers depend on it having taken effect.
    http.put(u"/patients/%1/medical-record"_s.arg(patient),
             {{u"allergies"_s, QJsonArray{u"Penicillin"_s}},
              {u"marital_status"_s, u"married"_s},
              {u"maternity_status"_s, u"pregnant"_s},
              {u"pregnancy_month"_s, 8}});
    // Month 8 is expected to appear in the message text, in the form "pregnant (month 8)".
    const HttpResult nsaid = http.post(path, {{u"medication"_s, u"ibuprofen"_s}});
    QCOMPARE(nsaid.at(u"data.risk"_s).toString(), u"high"_s);
    QVERIFY(nsaid.at(u"data.message"_s).toString().contains(u"pregnant (month 8)"_s));
    // The allergy finding is expected first in the findings list.
    QCOMPARE(http.post(path, {{u"medication"_s, u"Augmentin"_s}})
                 .at(u"data.findings[0].title"_s)
                 .toString(),
             u"Recorded allergy"_s);
    // Asking is no change: nothing of the record moved.
    QCOMPARE(http.get(u"/patients/%1/medical-record"_s.arg(patient))
                 .at(u"data.record.pregnancy_month"_s)
                 .toInteger(),
             8);
}

// Notifications are kept per user. A notification made with clinic 0 counts for the user as well.
// Marking one or all as read affects only the caller's own notifications.
void TestServerRecords::notificationsPerUser()
{
    ServerFixture::Account account = m_fixture.registerAccount();
    ServerFixture::Account other = m_fixture.registerAccount();
    // The third argument `true` is expected to mark that notification as already read: it is left
    // out of the unread count of 3 below.
    const qint64 first = m_fixture.addNotification(account.userId, account.clinicId);
    m_fixture.addNotification(account.userId, account.clinicId);
    m_fixture.addNotification(account.userId, account.clinicId, true);
    m_fixture.addNotification(account.userId, 0); // meant for every clinic of the user
    m_fixture.addNotification(other.userId, other.clinicId);

    const auto unread = [](HttpSession &http) {
        return http.get(u"/notifications/unread-count"_s).at(u"data.count"_s).toInteger();
    };
    // Two unread in the clinic plus the one made with clinic 0 gives 3; the other user's
    // notification is not counted.
    QCOMPARE(unread(*account.http), 3);
    QCOMPARE(unread(*other.http), 1);
    // `per_page` limits a page to 2, while the full list holds all 4, read and unread.
    QCOMPARE(account.http->get(u"/notifications?per_page=2"_s).data().toArray().size(), 2);
    QCOMPARE(account.http->get(u"/notifications"_s).data().toArray().size(), 4);

    // Reading one notification lowers the count by exactly one.
    QCOMPARE(account.http->post(u"/notifications/%1/read"_s.arg(first)).status, 200);
    QCOMPARE(unread(*account.http), 2);
    // Read-all from the other user leaves this user's count at 2.
    QCOMPARE(other.http->post(u"/notifications/read-all"_s).status, 200);
    QCOMPARE(unread(*account.http), 2);
    QCOMPARE(account.http->post(u"/notifications/read-all"_s).status, 200);
    QCOMPARE(unread(*account.http), 0);
    // After read-all, the newest row carries a `read_at` string.
    QVERIFY(account.http->get(u"/notifications"_s).at(u"data[0].read_at"_s).isString());
}

// A test main without a GUI application. The `.moc` include is needed because the class with
// `Q_OBJECT` is defined in this source file.
QTEST_GUILESS_MAIN(TestServerRecords)
#include "tst_server_records.moc"
