#pragma once

#include "core/api/api_exception.h"
#include "core/network/http_client.h"
#include "core/network/json_body.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <optional>

// The writes a page or a dialog makes, beside the reads of server_reads.h: one request, its
// failure handed back as a value, so no page writes its own try block.
//
//     Write write = Write::put(path, body);
//     const Submitted sent = co_await submit(m_api, std::move(write));
//     if (!guard)
//         co_return;
//     switch (reportWrite(this, sent, s)) { ... }      // core/widgets/page_writes.h

// One write to send. Not an aggregate: g++ 12 destroys a braced aggregate temporary that is an
// argument of a co_await expression twice; name it before the co_await, as above.
class Write final
{
public:
    // A POST with `body` as JSON; without one the request has no body.
    static Write post(QString path, std::optional<QJsonValue> body = std::nullopt);
    static Write put(QString path, QJsonValue body);
    // A PUT whose body keeps its keys in the order they were added.
    static Write putInOrder(QString path, JsonBody body);
    static Write remove(QString path);
    // A multipart POST of one picture file.
    static Write upload(QString path, QString filePath);

    QCoro::Task<QJsonValue> sendWith(HttpClient &api) const;

private:
    enum class Verb { Post, Put, Delete, Upload };
    Write(Verb verb, QString path);

    Verb m_verb = Verb::Post;
    QString m_path;
    std::optional<QJsonValue> m_body;
    std::optional<JsonBody> m_orderedBody;
    QString m_filePath;
};

// How a write ended, as the user is told it.
enum class WriteResult {
    Saved,
    // Refused or failed: nothing was changed, the user may try again.
    Failed,
    // The request left but no answer came: the change may have been made, so the page reloads
    // (with the spinner) before anything can be entered twice.
    MaybeSaved,
};

// What one write brought: the server's reply, or why there is none.
struct Submitted
{
    std::optional<QJsonValue> reply;
    std::optional<ApiException> failure;

    bool saved() const { return !failure; }
    WriteResult result() const;
};

// Sends `write`. Every failure comes back in `failure`, no server client as unreachable().
// Touches no widget: the caller checks its own guard when it resumes.
QCoro::Task<Submitted> submit(QPointer<HttpClient> api, Write write);
