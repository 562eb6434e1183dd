#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/treatment_image.h"
#include "data/server_writes.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class HttpClient;
class QWidget;

// A treatment's write and its new pictures, sent one request after another by an object of
// their own rather than by the page that asked: the dentist may leave the treatment form or the
// patient file while the pictures go up (the back arrow, Esc, the side bar, a reload of the file
// from another tab), and what was picked must not be dropped half-way. The upload lives beside
// the server client, so it ends with the program, not with the page.
//
//     TreatmentUpload *upload = TreatmentUpload::make(m_api, std::move(job), this, s);
//     connect(upload, &TreatmentUpload::finished, this, ...);   // told only while the page lives
//     upload->start();
//
// The page that started it reports the outcome while it lives; once it is gone, a failure is
// flashed over the window it was in, so nothing is lost without a word. A failure stops the
// rest; what went up stays on the server and was announced through pictureUploaded.
class TreatmentUpload final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreatmentUpload)

public:
    struct Job
    {
        // The treatment's own write, sent first; the pictures go to the id its reply names.
        std::optional<Write> treatment;
        // That write makes the treatment: a reply without an id may still have made one.
        bool creates = false;
        // Where the pictures go when there is no write, and the id a PUT is checked against.
        qint64 treatmentId = 0;
        QStringList pictures;
    };

    struct Outcome
    {
        // The last write sent: saved when every request succeeded.
        Submitted sent;
        // The treatment's POST was answered without an id: it may exist, and its pictures were
        // not sent.
        bool createdWithoutId = false;
        // The treatment's own write did not succeed: no picture was sent.
        bool inTreatmentWrite = false;

        bool done() const { return sent.saved() && !createdWithoutId; }
    };

    // An upload of `job`, not started yet. `page` is the page that reports the outcome while it
    // lives; `s` words the failure flashed once it has gone.
    static TreatmentUpload *make(QPointer<HttpClient> api, Job job, QWidget *page, S s);
    // Sends the requests. The outcome may come before this returns (no server client).
    void start();
    // The upload that is sending pictures of `treatmentId` now, if any.
    static TreatmentUpload *running(const HttpClient *api, qint64 treatmentId);

    // 0 until the treatment's write has named its id.
    qint64 treatmentId() const { return m_job.treatmentId; }
    // The pictures not sent yet, in order.
    const QStringList &remaining() const { return m_job.pictures; }
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    // The treatment's write succeeded; the pictures go to `treatmentId`.
    void written(qint64 treatmentId);
    // `path` went up; `image` is the stored picture when the reply names it.
    void pictureUploaded(const QString &path, const std::optional<TreatmentImage> &image);
    void finished(const TreatmentUpload::Outcome &outcome);

private:
    TreatmentUpload(QPointer<HttpClient> api, Job job, QWidget *page, S s, QObject *parent);
    QCoro::Task<> run();
    QCoro::Task<std::optional<Outcome>> writeTreatment();
    void reportUnwatched(const Outcome &outcome) const;
    void finish(const Outcome &outcome);

    QPointer<HttpClient> m_api;
    Job m_job;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_window;
    S m_s;
    bool m_finished = false;
};
