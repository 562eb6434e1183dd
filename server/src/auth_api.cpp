// Accounts: sign-in, registration, profile completion, the current user, password recovery,
// sign-out, account deletion, profile and password changes.
#include "api_groups.h"
#include "api_router.h"
#include "credentials.h"
#include "database.h"
#include "image_store.h"
#include "input_check.h"
#include "records.h"
#include "server_config.h"

#include <QStringList>

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;
using MessageLanguage::Message;
using MessageLanguage::text;

namespace {

// Accepted gender values, shared by registration and profile completion.
const QStringList genders = {u"male"_s, u"female"_s};

// Only a digest of the token is stored, so the plain token exists only in this reply; the created
// and last-used times start equal.
QString issueToken(const Database &db, qint64 userId)
{
    const QString token = Credentials::newToken();
    const QString now = Records::nowUtc();
    db.insert(u"INSERT INTO auth_tokens (user_id, token_digest, created_at, last_used_at) "
              "VALUES (?, ?, ?, ?)"_s,
              {userId, Credentials::tokenDigest(token), now, now});
    return token;
}

// Adds a field error when another user already holds the value, and skips an absent value.
// exceptUserId lets users keep their own email or phone; registration passes 0 because there is no
// row of the user's own to skip.
void checkUnique(const Database &db,
                 InputCheck &in,
                 const QString &column,
                 const std::optional<QString> &value,
                 qint64 exceptUserId)
{
    if (!value)
        return;
    // column is one of our own two names, never the caller's text
    const bool taken = db.scalar(u"SELECT 1 FROM users WHERE %1 = ? AND id <> ?"_s.arg(column),
                                 {*value, exceptUserId})
                           .isValid();
    if (taken) {
        // The column name doubles as the field name, so the error lands on "email" or "phone".
        in.fail(column, text(column == u"email" ? Message::EmailTaken : Message::PhoneTaken));
    }
}

// Password rules shared by registration and password change. Each rule runs only while the fields
// involved have no error yet, so a field gets a single message: a 5-character password reports
// only that it is too short and skips the confirmation comparison.
void checkNewPassword(InputCheck &in, const QString &password)
{
    const QString confirmation = in.rawText(u"password_confirmation"_s, 200);
    if (!in.failed(u"password"_s) && password.size() < 8)
        in.fail(u"password"_s, text(Message::PasswordTooShort));
    if (!in.failed(u"password"_s) && !in.failed(u"password_confirmation"_s)
        && confirmation != password)
        in.fail(u"password_confirmation"_s, text(Message::PasswordConfirmationMismatch));
}

// Reads the stored digest, salt and iteration count; an unknown user gives an empty digest.
Credentials::PasswordDigest storedDigest(const Database &db, qint64 userId)
{
    QSqlQuery q = db.exec(
        u"SELECT password_digest, password_salt, password_iterations FROM users WHERE id = ?"_s,
        {userId});
    if (!q.next())
        return {};
    return {q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(2).toInt()};
}

// A new clinic always gets its creator as the 'owner' member; both rows are written inside the
// caller's transaction.
qint64 createClinic(const Database &db, qint64 userId, const QString &name)
{
    const QString now = Records::nowUtc();
    const qint64 clinicId = db.insert(u"INSERT INTO clinics (name, created_at) VALUES (?, ?)"_s,
                                      {name, now});
    db.exec(
        u"INSERT INTO clinic_members (clinic_id, user_id, role, created_at) VALUES (?, ?, 'owner', ?)"_s,
        {clinicId, userId, now});
    return clinicId;
}

// Turns an absent optional text into a typed SQL NULL rather than an empty string.
QVariant nullable(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QMetaType(QMetaType::QString));
}

// A 429 whose wait goes out as Retry-After, e.g. 4 seconds left sends "Retry-After: 4".
ApiError tooManyAttempts(std::chrono::seconds wait)
{
    ApiError error{429, text(Message::TooManyAttempts), u"too_many_attempts"_s, {}};
    error.retryAfterSeconds = static_cast<int>(wait.count());
    return error;
}

// The throttle keys of an attempt: the identifier as typed (known or not, so an unknown
// account is slowed alike) and the client's address.
QStringList attemptKeys(const RequestContext &c, const QString &identifier)
{
    return {u"id:"_s + identifier, u"ip:"_s + c.http.remoteAddress.toString()};
}

// Refuses the attempt when either key is still blocked. The account key is asked first, so its
// wait is the one reported when both keys are blocked.
void checkThrottle(const AttemptThrottle &forAccount,
                   const AttemptThrottle &forAddress,
                   const QStringList &keys)
{
    for (const auto wait : {forAccount.waitFor(keys.at(0)), forAddress.waitFor(keys.at(1))}) {
        if (wait)
            throw tooManyAttempts(*wait);
    }
}

// Signs in with an email or a phone and a password. The throttle is checked before any lookup, so
// a blocked key costs no database or digest work.
ApiReply login(Services &s, RequestContext &c)
{
    InputCheck in(c.body);
    const QString password = in.rawText(u"password"_s, 200);
    const auto email = in.optionalText(u"email"_s, 190);
    const auto phone = in.optionalText(u"phone"_s, 20);
    if (!email && !phone)
        in.fail(u"email"_s, text(Message::IdentifierRequired));
    in.finish();

    // Emails are lower-cased for both the throttle key and the lookup, so spellings that differ
    // only in letter case count as one account; a phone is used as typed.
    const QStringList keys = attemptKeys(c, email ? email->toLower() : *phone);
    checkThrottle(s.signInThrottle, s.addressThrottle, keys);
    const QVariant userId = email
                                ? s.db.scalar(u"SELECT id FROM users WHERE email = ?"_s,
                                              {email->toLower()})
                                : s.db.scalar(u"SELECT id FROM users WHERE phone = ?"_s, {*phone});
    if (!userId.isValid()) {
        // An unknown account costs the same digest work as a wrong password.
        Credentials::verifyPassword(password,
                                    {QByteArray(32, '\0'),
                                     QByteArray(16, '\1'),
                                     s.config.passwordIterations});
    }
    // An unknown account and a wrong password give the same field error, so the reply does not
    // tell which it was; both keys record the failure.
    if (!userId.isValid()
        || !Credentials::verifyPassword(password, storedDigest(s.db, userId.toLongLong()))) {
        s.signInThrottle.fail(keys.at(0));
        s.addressThrottle.fail(keys.at(1));
        throw ApiError::invalidField(email ? u"email"_s : u"phone"_s,
                                     text(Message::CredentialsMismatch));
    }
    // Success clears only the account key. The address keeps its count, so failures spread over
    // many accounts from one address still add up.
    s.signInThrottle.succeed(keys.at(0));
    const QString token = issueToken(s.db, userId.toLongLong());
    return ApiReply::ok(
        QJsonObject{{u"token"_s, token}, {u"user"_s, Records::user(s.db, userId.toLongLong())}});
}

// Creates the user, the user's own clinic and a first token in one transaction; the profile counts
// as complete from the start.
ApiReply registerAccount(Services &s, RequestContext &c)
{
    InputCheck in(c.body);
    const QString name = in.requiredText(u"name"_s, 120);
    const auto phone = in.phone(u"phone"_s, true);
    const auto email = in.email(u"email"_s, true);
    const auto dateOfBirth = in.optionalDate(u"date_of_birth"_s);
    const auto gender = in.oneOf(u"gender"_s, genders, true);
    const QString password = in.rawText(u"password"_s, 200);
    checkNewPassword(in, password);
    const QString clinicName = in.requiredText(u"clinic_name"_s, 120);
    // These first checks report a taken email or phone before the slow digest work.
    checkUnique(s.db, in, u"email"_s, email, 0);
    checkUnique(s.db, in, u"phone"_s, phone, 0);
    in.finish();

    // The digest is worked out before the write lock is taken; the addresses are checked again
    // under it, since another registration may have taken one meanwhile.
    const auto digest = Credentials::hashPassword(password, s.config.passwordIterations);
    Transaction transaction(s.db);
    checkUnique(s.db, in, u"email"_s, email, 0);
    checkUnique(s.db, in, u"phone"_s, phone, 0);
    in.finish();
    const qint64 userId = s.db.insert(
        u"INSERT INTO users (name, email, phone, date_of_birth, gender, password_digest, "
        "password_salt, password_iterations, profile_completed, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"_s,
        {name,
         *email,
         *phone,
         nullable(dateOfBirth),
         *gender,
         digest.digest,
         digest.salt,
         digest.iterations,
         Records::nowUtc()});
    // The new user owns the new clinic, so the returned token works on clinic routes at once.
    createClinic(s.db, userId, clinicName);
    const QString token = issueToken(s.db, userId);
    transaction.commit();
    return ApiReply::created(
        QJsonObject{{u"token"_s, token}, {u"user"_s, Records::user(s.db, userId)}});
}

// Fills in the remaining profile fields and names the user's clinic. Of the user's memberships,
// the clinic with the lowest id is renamed, and a clinic is created only when the user has none.
ApiReply completeProfile(Services &s, RequestContext &c)
{
    InputCheck in(c.body);
    const QString name = in.requiredText(u"name"_s, 120);
    const auto phone = in.phone(u"phone"_s, true);
    const auto dateOfBirth = in.optionalDate(u"date_of_birth"_s);
    const auto gender = in.oneOf(u"gender"_s, genders, true);
    const QString clinicName = in.requiredText(u"clinic_name"_s, 120);
    checkUnique(s.db, in, u"phone"_s, phone, c.userId);
    in.finish();

    Transaction transaction(s.db);
    s.db.exec(u"UPDATE users SET name = ?, phone = ?, date_of_birth = ?, gender = ?, "
              "profile_completed = 1 WHERE id = ?"_s,
              {name, *phone, nullable(dateOfBirth), *gender, c.userId});
    const QVariant firstClinic = s.db.scalar(
        u"SELECT clinic_id FROM clinic_members WHERE user_id = ? ORDER BY clinic_id LIMIT 1"_s,
        {c.userId});
    if (firstClinic.isValid())
        s.db.exec(u"UPDATE clinics SET name = ? WHERE id = ?"_s, {clinicName, firstClinic});
    else
        createClinic(s.db, c.userId, clinicName);
    transaction.commit();
    return ApiReply::ok(QJsonObject{{u"user"_s, Records::user(s.db, c.userId)}});
}

ApiReply me(Services &s, RequestContext &c)
{
    return ApiReply::ok(Records::user(s.db, c.userId));
}

// Records a reset request for any identifier, known or not, storing a NULL user for an unknown
// one; this handler itself sends nothing to the user.
ApiReply forgotPassword(Services &s, RequestContext &c)
{
    InputCheck in(c.body);
    const auto email = in.optionalText(u"email"_s, 190);
    const auto phone = in.optionalText(u"phone"_s, 20);
    if (!email && !phone)
        in.fail(u"email"_s, text(Message::IdentifierRequired));
    in.finish();

    // Every request counts, whether or not it names an account.
    const QStringList keys = attemptKeys(c, email ? email->toLower() : *phone);
    // Both keys go to the reset throttle, the account key under "id:" and the address under "ip:",
    // so the two cannot collide in its one table.
    checkThrottle(s.resetThrottle, s.resetThrottle, keys);
    for (const QString &key : keys)
        s.resetThrottle.fail(key);
    const QVariant userId = email
                                ? s.db.scalar(u"SELECT id FROM users WHERE email = ?"_s,
                                              {email->toLower()})
                                : s.db.scalar(u"SELECT id FROM users WHERE phone = ?"_s, {*phone});
    s.db.insert(
        u"INSERT INTO password_reset_requests (identifier, user_id, created_at) VALUES (?, ?, ?)"_s,
        {email ? email->toLower() : *phone,
         userId.isValid() ? userId : QVariant(QMetaType(QMetaType::LongLong)),
         Records::nowUtc()});
    // The same answer either way, so the form cannot be used to find out who has an account.
    return ApiReply::message(text(Message::ResetRequested));
}

// Only the token of this request is removed; the user's other sessions stay signed in.
ApiReply logout(Services &s, RequestContext &c)
{
    s.db.exec(u"DELETE FROM auth_tokens WHERE id = ?"_s, {c.tokenId});
    return ApiReply::message(text(Message::SignedOut));
}

ApiReply deleteAccount(Services &s, RequestContext &c)
{
    // Clinics that no one else works in go with the account, with their records and pictures.
    Transaction transaction(s.db);
    // The inner query looks for a member of the same clinic with another user id; when none is
    // found, the account is the clinic's only member.
    QSqlQuery orphans = s.db.exec(
        u"SELECT clinic_id FROM clinic_members m WHERE user_id = ? AND NOT EXISTS "
        "(SELECT 1 FROM clinic_members o WHERE o.clinic_id = m.clinic_id AND o.user_id <> m.user_id)"_s,
        {c.userId});
    QVariantList clinicIds;
    while (orphans.next())
        clinicIds.append(orphans.value(0));
    QStringList files;
    // File names are read per clinic before that clinic's row is deleted; clinics shared with
    // other users are left in place.
    for (const QVariant &clinicId : clinicIds) {
        QSqlQuery q = s.db.exec(u"SELECT i.file_name FROM treatment_images i JOIN treatments t ON "
                                u"t.id = i.treatment_id "
                                "JOIN patients p ON p.id = t.patient_id WHERE p.clinic_id = ?"_s,
                                {clinicId});
        while (q.next())
            files.append(q.value(0).toString());
        s.db.exec(u"DELETE FROM clinics WHERE id = ?"_s, {clinicId});
    }
    s.db.exec(u"DELETE FROM users WHERE id = ?"_s, {c.userId});
    removeFilesAfterCommit(s, files);
    transaction.commit();
    return ApiReply::message(text(Message::AccountDeleted));
}

// Changes only the fields present in the body. Each accepted field adds a column name from a fixed
// list and its value in step, e.g. {"theme":"dark","name":"N"} yields "UPDATE users SET theme = ?,
// name = ? WHERE id = ?" with the values dark, N and the user id.
ApiReply updateProfile(Services &s, RequestContext &c)
{
    InputCheck in(c.body);
    QStringList columns;
    QVariantList values;
    if (in.has(u"theme"_s)) {
        if (const auto theme = in.oneOf(u"theme"_s, {u"light"_s, u"dark"_s}, true)) {
            columns.append(u"theme"_s);
            values.append(*theme);
        }
    }
    if (in.has(u"language"_s)) {
        if (const auto language = in.oneOf(u"language"_s, {u"ar"_s, u"en"_s}, true)) {
            columns.append(u"language"_s);
            values.append(*language);
        }
    }
    if (in.has(u"name"_s)) {
        const QString name = in.requiredText(u"name"_s, 120);
        columns.append(u"name"_s);
        values.append(name);
    }
    if (in.has(u"phone"_s)) {
        const auto phone = in.phone(u"phone"_s, true);
        checkUnique(s.db, in, u"phone"_s, phone, c.userId);
        columns.append(u"phone"_s);
        values.append(phone.value_or(QString()));
    }
    if (in.has(u"email"_s)) {
        const auto email = in.email(u"email"_s, true);
        checkUnique(s.db, in, u"email"_s, email, c.userId);
        columns.append(u"email"_s);
        values.append(email.value_or(QString()));
    }
    // The in.ok() check keeps "nothing to change" off a body whose only fields were invalid, such
    // as a theme of "blue", which already carries its own error.
    if (columns.isEmpty() && in.ok())
        in.fail(u"name"_s, text(Message::NothingToChange));
    in.finish();

    QStringList assignments;
    for (const QString &column : std::as_const(columns))
        assignments.append(column + u" = ?"_s); // fixed names from the list above
    // The user id goes last, filling the WHERE placeholder after all the SET values.
    values.append(c.userId);
    s.db.exec(u"UPDATE users SET "_s + assignments.join(u", "_s) + u" WHERE id = ?"_s, values);
    return ApiReply::ok(Records::user(s.db, c.userId));
}

// Changes the password after checking the current one; the new digest is worked out before the
// transaction opens.
ApiReply changePassword(Services &s, RequestContext &c)
{
    InputCheck in(c.body);
    const QString current = in.rawText(u"current_password"_s, 200);
    const QString password = in.rawText(u"password"_s, 200);
    checkNewPassword(in, password);
    // Wrong current passwords are slowed as wrong sign-ins are: a stolen session must not become
    // a way to guess the password itself.
    const QStringList keys = attemptKeys(c, u"user:"_s + QString::number(c.userId));
    // When current_password itself could not be read, neither the throttle nor the stored digest
    // is touched, since the field's error already stands.
    if (!in.failed(u"current_password"_s)) {
        checkThrottle(s.signInThrottle, s.addressThrottle, keys);
        if (Credentials::verifyPassword(current, storedDigest(s.db, c.userId))) {
            s.signInThrottle.succeed(keys.at(0));
        } else {
            s.signInThrottle.fail(keys.at(0));
            s.addressThrottle.fail(keys.at(1));
            in.fail(u"current_password"_s, text(Message::CurrentPasswordWrong));
        }
    }
    in.finish();

    const auto digest = Credentials::hashPassword(password, s.config.passwordIterations);
    Transaction transaction(s.db);
    s.db.exec(u"UPDATE users SET password_digest = ?, password_salt = ?, password_iterations = ? "
              "WHERE id = ?"_s,
              {digest.digest, digest.salt, digest.iterations, c.userId});
    // Whoever signed in with the old password elsewhere is signed out; this session stays.
    s.db.exec(u"DELETE FROM auth_tokens WHERE user_id = ? AND id <> ?"_s, {c.userId, c.tokenId});
    transaction.commit();
    return ApiReply::message(text(Message::PasswordChanged));
}

} // namespace

// Sign-in, registration and the password-reset request are public; the other routes need a user
// token but no clinic.
void addAuthRoutes(ApiRouter &router, Services &s)
{
    const auto bind = [&s](GroupHandler handler) { return withServices(s, handler); };
    // Sign-in, registration and a password change work out a digest first, without the lock.
    router.add(Method::Post, u"/auth/login"_s, Access::Public, bind(login), Locking::InHandler);
    router.add(Method::Post,
               u"/auth/register"_s,
               Access::Public,
               bind(registerAccount),
               Locking::InHandler);
    router.add(Method::Post, u"/auth/forgot-password"_s, Access::Public, bind(forgotPassword));
    router.add(Method::Post, u"/auth/complete-profile"_s, Access::User, bind(completeProfile));
    router.add(Method::Get, u"/auth/me"_s, Access::User, bind(me));
    router.add(Method::Post, u"/auth/logout"_s, Access::User, bind(logout));
    router.add(Method::Delete, u"/auth/account"_s, Access::User, bind(deleteAccount));
    router.add(Method::Put, u"/auth/profile"_s, Access::User, bind(updateProfile));
    router.add(Method::Put,
               u"/auth/password"_s,
               Access::User,
               bind(changePassword),
               Locking::InHandler);
}
