// Treatments of a patient with their teeth and pictures.
#include "api_groups.h"
#include "api_router.h"
#include "database.h"
#include "image_store.h"
#include "input_check.h"
#include "records.h"
#include "server_config.h"

#include <QHttpServerRequest>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;
using MessageLanguage::Message;
using MessageLanguage::text;

namespace {

// Two ASCII digits only: another script's digits would name the same tooth a second time.
bool isFdiTooth(const QString &text)
{
    const auto ascii = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (text.size() != 2 || !ascii(text.at(0)) || !ascii(text.at(1)))
        return false;
    // Subtracting u'0' turns each checked digit into 0–9; the first is the quadrant and the second
    // the tooth within it.
    const int quadrant = text.at(0).unicode() - u'0';
    const int tooth = text.at(1).unicode() - u'0';
    // In FDI notation quadrants 1–4 hold eight permanent teeth each and 5–8 five primary teeth
    // each: "18" passes, while "58" and "10" fail, and quadrants 0 and 9 never pass.
    if (quadrant >= 1 && quadrant <= 4)
        return tooth >= 1 && tooth <= 8;
    if (quadrant >= 5 && quadrant <= 8)
        return tooth >= 1 && tooth <= 5;
    return false;
}

// One checked tooth: its two-digit number as text, and the canal length as text or as a null of
// string type.
struct ToothInput
{
    QString number;
    QVariant canalLength;
};

// Fields read from a request body; typeId falls back to 0 and status to an empty text when their
// checks did not yield a value.
struct TreatmentInput
{
    qint64 typeId = 0;
    QString status;
    QString date;
    QVariant notes;
    QList<ToothInput> teeth;
};

// Reads and checks a create or update body with InputCheck, which records each bad field through
// fail. The type id is also looked up in the database, so an unknown type is reported as a field
// error. finish is called only after every field, teeth included, has been read.
TreatmentInput readTreatment(const Database &db, const QJsonObject &body)
{
    InputCheck in(body);
    TreatmentInput input;
    const auto typeId = in.requiredId(u"treatment_type_id"_s);
    // The lookup runs only when an id was read, so a missing id gives one error rather than two.
    if (typeId && !db.scalar(u"SELECT 1 FROM treatment_types WHERE id = ?"_s, {*typeId}).isValid())
        in.fail(u"treatment_type_id"_s, text(Message::TreatmentTypeMissing));
    input.typeId = typeId.value_or(0);
    // Only in_progress and completed are accepted.
    input.status = in.oneOf(u"status"_s, {u"in_progress"_s, u"completed"_s}, true)
                       .value_or(QString());
    input.date = in.requiredDate(u"date"_s);
    const auto notes = in.optionalText(u"notes"_s, 5000);
    // An absent note becomes a null of string type, so the column gets SQL NULL rather than an
    // empty text.
    input.notes = notes ? QVariant(*notes) : QVariant(QMetaType(QMetaType::QString));

    // 52 is every tooth the check below allows: 4 quadrants × 8 plus 4 × 5 is 32 + 20. Duplicates
    // are refused, so a longer list could never pass.
    const QJsonArray teeth = in.objectList(u"teeth"_s, 52);
    for (const QJsonValue &value : teeth) {
        const QJsonObject tooth = value.toObject();
        const QJsonValue number = tooth.value(u"tooth_number"_s);
        // A JSON number is accepted only when it is whole: 21 gives "21", while 21.5 gives an
        // empty text that fails the FDI check. A string is trimmed, so " 21 " passes.
        const bool whole = number.isDouble() && number.toDouble() == number.toInt();
        const QString text = number.isDouble()
                                 ? (whole ? QString::number(number.toInt()) : QString())
                                 : number.toString().trimmed();
        // Each tooth error breaks out of the loop, so at most one teeth error is recorded.
        if (!isFdiTooth(text)) {
            in.fail(u"teeth"_s, MessageLanguage::text(Message::ToothNotFdi));
            break;
        }
        // A linear scan of the teeth already accepted, at most 52. Because numbers are turned into
        // text first, 21 and "21" count as the same tooth.
        if (std::any_of(input.teeth.cbegin(), input.teeth.cend(), [&text](const ToothInput &t) {
                return t.number == text;
            })) {
            in.fail(u"teeth"_s, MessageLanguage::text(Message::ToothTwice, {text}));
            break;
        }
        const QJsonValue canal = tooth.value(u"canal_length"_s);
        // A missing or null canal length is allowed; any other non-string, such as a number, is
        // refused.
        if (!canal.isNull() && !canal.isUndefined() && !canal.isString()) {
            in.fail(u"teeth"_s, MessageLanguage::text(Message::CanalNotText));
            break;
        }
        // toString on a null or missing value gives an empty text. That, like a blank text after
        // trimming, is stored as NULL below.
        const QString canalText = canal.toString().trimmed();
        if (canalText.size() > 2000) {
            in.fail(u"teeth"_s, MessageLanguage::text(Message::CanalTooLong));
            break;
        }
        input.teeth.append(
            {text,
             canalText.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(canalText)});
    }
    in.finish();
    return input;
}

// Replaces a treatment's whole tooth list. The old rows are deleted, and each tooth is inserted
// with its index as position, so the request order is kept. Both callers run it inside their
// transaction.
void writeTeeth(const Database &db, qint64 treatmentId, const QList<ToothInput> &teeth)
{
    db.exec(u"DELETE FROM treatment_teeth WHERE treatment_id = ?"_s, {treatmentId});
    for (qsizetype i = 0; i < teeth.size(); ++i) {
        db.exec(u"INSERT INTO treatment_teeth (treatment_id, tooth_number, canal_length, position) "
                "VALUES (?, ?, ?, ?)"_s,
                {treatmentId, teeth.at(i).number, teeth.at(i).canalLength, static_cast<int>(i)});
    }
}

// The patient is checked against the caller's clinic before the body is read, so a foreign or
// missing patient fails before any validation. The row and its teeth are written in one
// transaction, and the reply is read back after commit; created_at and updated_at share one
// timestamp.
ApiReply createTreatment(Services &s, RequestContext &c)
{
    Scope::requirePatient(s.db, c.clinic(), c.id());
    const TreatmentInput input = readTreatment(s.db, c.body);
    const QString now = Records::nowUtc();
    Transaction transaction(s.db);
    const qint64 id = s.db.insert(
        u"INSERT INTO treatments (patient_id, treatment_type_id, status, date, notes, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
        {c.id(), input.typeId, input.status, input.date, input.notes, now, now});
    writeTeeth(s.db, id, input.teeth);
    transaction.commit();
    return ApiReply::created(Records::treatment(s.db, id));
}

// Follows the same body rules as create. The row is overwritten and its teeth replaced as a whole,
// so a tooth left out of the body is removed.
ApiReply updateTreatment(Services &s, RequestContext &c)
{
    Scope::requireTreatment(s.db, c.clinic(), c.id());
    const TreatmentInput input = readTreatment(s.db, c.body);
    Transaction transaction(s.db);
    s.db.exec(u"UPDATE treatments SET treatment_type_id = ?, status = ?, date = ?, notes = ?, "
              "updated_at = ? WHERE id = ?"_s,
              {input.typeId, input.status, input.date, input.notes, Records::nowUtc(), c.id()});
    writeTeeth(s.db, c.id(), input.teeth);
    transaction.commit();
    return ApiReply::ok(Records::treatment(s.db, c.id()));
}

// File names are read before the delete, so they are in hand whatever the delete does to the image
// rows. The files themselves are removed only once the database commits.
ApiReply deleteTreatment(Services &s, RequestContext &c)
{
    Scope::requireTreatment(s.db, c.clinic(), c.id());
    QStringList files;
    QSqlQuery q = s.db.exec(u"SELECT file_name FROM treatment_images WHERE treatment_id = ?"_s,
                            {c.id()});
    while (q.next())
        files.append(q.value(0).toString());
    // finish releases the SELECT before the next statement runs on the same database.
    q.finish();
    s.db.exec(u"DELETE FROM treatments WHERE id = ?"_s, {c.id()});
    removeFilesAfterCommit(s, files);
    return ApiReply::message(text(Message::TreatmentDeleted));
}

// Every check, the decode included, runs before the transaction opens. The file is then stored,
// and only afterwards is the row inserted. If the renewed scope check or the insert throws, the
// stored file is removed and the error rethrown, so no file is left without a row.
ApiReply uploadImage(Services &s, RequestContext &c)
{
    Scope::requireTreatment(s.db, c.clinic(), c.id());
    const auto parts = parseMultipart(requestHeader(c.http, "Content-Type"), c.http.body);
    if (!parts)
        throw ApiError::invalidField(u"image"_s,
                                     text(Message::NotMultipart, {u"multipart/form-data"_s}));
    const FormPart *image = nullptr;
    for (const FormPart &part : *parts) {
        // The first part named image is taken, and any later parts are ignored.
        if (part.name == "image") {
            image = &part;
            break;
        }
    }
    if (!image || image->data.isEmpty())
        throw ApiError::invalidField(u"image"_s,
                                     text(Message::FieldRequired,
                                          {MessageLanguage::fieldName(u"image"_s)}));
    // The message gives the limit in MiB: a maxImageBytes of 10485760 shifted right by 20 reads
    // 10.
    if (image->data.size() > s.config.maxImageBytes) {
        throw ApiError::invalidField(u"image"_s,
                                     text(Message::ImageTooLarge,
                                          {QString::number(s.config.maxImageBytes >> 20)}));
    }
    // The content decides, never the file name or the declared type.
    const auto kind = ImageStore::sniff(image->data);
    if (!kind)
        throw ApiError::invalidField(u"image"_s, text(Message::ImageKind));
    // decodes is given maxImagePixels, and the message shows that limit in millions: 40000000
    // reads as 40.
    if (!ImageStore::decodes(image->data, *kind, s.config.maxImagePixels))
        throw ApiError::invalidField(u"image"_s,
                                     text(Message::PictureUnreadable,
                                          {QString::number(s.config.maxImagePixels / 1'000'000)}));

    // The file is written before the transaction opens, so the database is not held while it is
    // written.
    const ImageStore::Stored stored = s.images.store(Records::imageFolder(), image->data, *kind);
    qint64 id = 0;
    try {
        // The treatment may have gone while the picture was read.
        Transaction transaction(s.db);
        Scope::requireTreatment(s.db, c.clinic(), c.id());
        id = s.db.insert(
            u"INSERT INTO treatment_images (treatment_id, file_name, mime_type, byte_size, "
            "created_at) VALUES (?, ?, ?, ?, ?)"_s,
            {c.id(), stored.fileName, stored.mimeType, stored.size, Records::nowUtc()});
        transaction.commit();
    } catch (...) {
        s.images.remove(Records::imageFolder(), stored.fileName);
        throw;
    }
    return ApiReply::created(
        QJsonObject{{u"id"_s, id},
                    {u"url"_s, ImageStore::urlPath(Records::imageFolder(), stored.fileName)}});
}

// The joins tie the image to a patient of the caller's clinic who is not marked deleted. An image
// outside that answers not found, exactly like one that does not exist.
ApiReply deleteImage(Services &s, RequestContext &c)
{
    QSqlQuery q = s.db.exec(
        u"SELECT i.file_name FROM treatment_images i JOIN treatments t ON t.id = i.treatment_id "
        "JOIN patients p ON p.id = t.patient_id WHERE i.id = ? AND p.clinic_id = ? "
        "AND p.deleted_at IS NULL"_s,
        {c.id(), c.clinic()});
    if (!q.next())
        throw ApiError::notFound();
    const QStringList files{q.value(0).toString()};
    q.finish();
    s.db.exec(u"DELETE FROM treatment_images WHERE id = ?"_s, {c.id()});
    removeFilesAfterCommit(s, files);
    return ApiReply::message(text(Message::PictureDeleted));
}

} // namespace

// Hands file removal to the database's after-commit hook rather than deleting at once. The list is
// copied into the callback, while the image store is held by reference. An empty list registers
// nothing.
void removeFilesAfterCommit(Services &services, const QStringList &files)
{
    if (files.isEmpty())
        return;
    const ImageStore &images = services.images;
    services.db.afterCommit([&images, files] {
        for (const QString &file : files)
            images.remove(Records::imageFolder(), file);
    });
}

// Every route requires clinic access, and bind wraps each handler with the shared services.
void addTreatmentRoutes(ApiRouter &router, Services &s)
{
    const auto bind = [&s](GroupHandler handler) { return withServices(s, handler); };
    router.add(Method::Post, u"/patients/{id}/treatments"_s, Access::Clinic, bind(createTreatment));
    router.add(Method::Put, u"/treatments/{id}"_s, Access::Clinic, bind(updateTreatment));
    router.add(Method::Delete, u"/treatments/{id}"_s, Access::Clinic, bind(deleteTreatment));
    // A picture is decoded whole before the lock is taken.
    router.add(Method::Post,
               u"/treatments/{id}/images"_s,
               Access::Clinic,
               bind(uploadImage),
               Locking::InHandler);
    router.add(Method::Delete, u"/treatment-images/{id}"_s, Access::Clinic, bind(deleteImage));
}
