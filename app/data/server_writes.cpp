/*
 * A Write is built only through its named factories, each setting the verb and the one body field
 * it needs. sendWith maps the verb onto the matching HttpClient call. submit turns a missing
 * client or a thrown ApiException into a Submitted value.
 */
#include "data/server_writes.h"

#include "data/server_reads.h"

#include <utility>

Write::Write(Verb verb, QString path)
    : m_verb(verb)
    , m_path(std::move(path))
{}

Write Write::post(QString path, std::optional<QJsonValue> body)
{
    Write write(Verb::Post, std::move(path));
    write.m_body = std::move(body);
    return write;
}

Write Write::put(QString path, QJsonValue body)
{
    Write write(Verb::Put, std::move(path));
    write.m_body = std::move(body);
    return write;
}

Write Write::putInOrder(QString path, JsonBody body)
{
    Write write(Verb::Put, std::move(path));
    write.m_orderedBody = std::move(body);
    return write;
}

Write Write::remove(QString path)
{
    return Write(Verb::Delete, std::move(path));
}

Write Write::upload(QString path, QString filePath)
{
    Write write(Verb::Upload, std::move(path));
    write.m_filePath = std::move(filePath);
    return write;
}

QCoro::Task<QJsonValue> Write::sendWith(HttpClient &api) const
{
    switch (m_verb) {
    case Verb::Put:
        // putInOrder fills m_orderedBody and put fills m_body; the ordered body is checked first.
        if (m_orderedBody)
            return api.putBody(m_path, *m_orderedBody);
        return api.put(m_path, m_body.value_or(QJsonValue()));
    case Verb::Delete:
        return api.deleteResource(m_path);
    case Verb::Upload:
        return api.upload(m_path, m_filePath);
    case Verb::Post:
        // Post leaves the switch for the shared return below, passing the optional body so an
        // absent one sends none.
        break;
    }
    return api.post(m_path, m_body);
}

WriteResult Submitted::result() const
{
    if (!failure)
        return WriteResult::Saved;
    // A failure that may have reached the server becomes MaybeSaved; any other failure is Failed.
    return failure->mayHaveBeenSaved() ? WriteResult::MaybeSaved : WriteResult::Failed;
}

QCoro::Task<Submitted> submit(QPointer<HttpClient> api, Write write)
{
    Submitted sent;
    try {
        if (!api)
            throw unreachable();
        sent.reply = co_await write.sendWith(*api);
    } catch (const ApiException &error) {
        sent.failure = error;
    }
    co_return sent;
}
