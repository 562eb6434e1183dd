/*
 * Sends a treatment's own write and then its picked pictures, one request at a time, from an
 * object that can outlive the page that asked. make chooses the parent, start launches run, and
 * run awaits writeTreatment when there is a write before uploading each path from the front of the
 * list until one fails. finish marks the object done, emits finished, flashes a failure over the
 * remembered window when the page is gone, and schedules deletion. running looks among the
 * client's direct children for an unfinished upload of a given treatment.
 */
#include "features/treatments/treatment_upload.h"

#include "core/api/start_task.h"
#include "core/models/model_format_error.h"
#include "core/network/http_client.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_flash.h"
#include "features/treatments/treatment_form_rules.h"

#include <QJsonObject>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// A missing or non-object reply gives nullopt, and so does one that fromJson rejects with
// ModelFormatError.
std::optional<TreatmentImage> storedImage(const std::optional<QJsonValue> &reply)
{
    if (!reply || !reply->isObject())
        return std::nullopt;
    try {
        return TreatmentImage::fromJson(reply->toObject());
    } catch (const ModelFormatError &) {
        // The picture is on the server all the same; the patient file shows it once read again.
        return std::nullopt;
    }
}

} // namespace

TreatmentUpload *TreatmentUpload::make(QPointer<HttpClient> api, Job job, QWidget *page, S s)
{
    // Beside the server client: the upload outlives the page. Without one it fails at once.
    QObject *parent = api ? static_cast<QObject *>(api.data()) : page;
    return new TreatmentUpload(std::move(api), std::move(job), page, std::move(s), parent);
}

void TreatmentUpload::start()
{
    startTask(run(), "treatment upload");
}

TreatmentUpload *TreatmentUpload::running(const HttpClient *api, qint64 treatmentId)
{
    // An id of 0 means no treatment has been named yet, so nothing can match.
    if (!api || treatmentId == 0)
        return nullptr;
    const auto uploads = api->findChildren<TreatmentUpload *>(Qt::FindDirectChildrenOnly);
    for (TreatmentUpload *upload : uploads) {
        if (!upload->isFinished() && upload->treatmentId() == treatmentId)
            return upload;
    }
    return nullptr;
}

TreatmentUpload::TreatmentUpload(
    QPointer<HttpClient> api, Job job, QWidget *page, S s, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_job(std::move(job))
    , m_page(page)
    , m_window(page ? page->window() : nullptr)
    , m_s(std::move(s))
{}

QCoro::Task<> TreatmentUpload::run()
{
    // Every resumption after an await checks the guard before touching members.
    const OwnerGuard guard(this);
    if (m_job.treatment) {
        const std::optional<Outcome> stopped = co_await writeTreatment();
        if (!guard)
            co_return;
        if (stopped) {
            finish(*stopped);
            co_return;
        }
    }
    Outcome outcome;
    const QString target = u"/treatments/"_s + QString::number(m_job.treatmentId) + u"/images"_s;
    // A path is removed only after it saves, so remaining() always lists what is unsent. For
    // example, with 3 pictures where the second fails, the first is announced, 2 remain, and
    // outcome.sent carries the failure.
    while (!m_job.pictures.isEmpty()) {
        const QString path = m_job.pictures.first();
        Write write = Write::upload(target, path);
        outcome.sent = co_await submit(m_api, std::move(write));
        if (!guard)
            co_return;
        if (!outcome.sent.saved())
            break;
        m_job.pictures.removeFirst();
        Q_EMIT pictureUploaded(path, storedImage(outcome.sent.reply));
    }
    finish(outcome);
}

// The treatment's write; an outcome when it ends the upload there.
QCoro::Task<std::optional<TreatmentUpload::Outcome>> TreatmentUpload::writeTreatment()
{
    const OwnerGuard guard(this);
    Write write = *m_job.treatment;
    Outcome outcome;
    outcome.sent = co_await submit(m_api, std::move(write));
    // A falsy guard also returns here; run checks the guard again and stops.
    if (!guard || !outcome.sent.saved()) {
        outcome.inTreatmentWrite = true;
        co_return outcome;
    }
    const std::optional<qint64> id = TreatmentFormRules::replyId(
        outcome.sent.reply.value_or(QJsonValue()));
    if (!id) {
        outcome.inTreatmentWrite = true;
        if (m_job.creates) {
            outcome.createdWithoutId = true;
        } else {
            // An edit whose reply names no treatment: the pictures would have nowhere to go.
            outcome.sent = Submitted();
            outcome.sent.failure = ApiException(ApiText::unexpectedReply.toString(),
                                                std::nullopt,
                                                ApiText::formatCode.toString());
        }
        co_return outcome;
    }
    // From here on, run sends the pictures to the id the reply named.
    m_job.treatmentId = *id;
    m_job.treatment.reset();
    Q_EMIT written(*id);
    co_return std::nullopt;
}

void TreatmentUpload::finish(const Outcome &outcome)
{
    // Set before the signal, so running() already skips this upload while finished is handled.
    m_finished = true;
    Q_EMIT finished(outcome);
    if (!m_page)
        reportUnwatched(outcome);
    deleteLater();
}

// The page that asked has gone: a failure is told over the window it was in.
void TreatmentUpload::reportUnwatched(const Outcome &outcome) const
{
    // Nothing is flashed after success, or when the window has gone too.
    if (outcome.done() || !m_window)
        return;
    if (outcome.createdWithoutId || outcome.sent.result() == WriteResult::MaybeSaved) {
        showAppFlash(m_window, m_s(u"treatmentMaybeSaved"), FlashKind::Warning);
        return;
    }
    const QString headline = m_s(outcome.inTreatmentWrite ? u"treatmentNotSaved"
                                                          : u"picturesNotUploaded");
    showAppFlash(m_window,
                 headline + u' ' + appErrorMessage(*outcome.sent.failure),
                 FlashKind::Error);
}
