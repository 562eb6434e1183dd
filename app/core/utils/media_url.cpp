#include "core/utils/media_url.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QString serverRoot(QStringView apiBase)
{
    QStringView base = apiBase;
    if (base.endsWith(u"/api/"))
        base.chop(5);
    else if (base.endsWith(u"/api"))
        base.chop(4);
    // A base written with a trailing slash would otherwise give "//" before the path.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base.toString();
}

bool isLoopback(const QString &host)
{
    return host == u"127.0.0.1" || host.compare(u"localhost", Qt::CaseInsensitive) == 0;
}

bool isWebScheme(const QString &scheme)
{
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0
           || scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

} // namespace

QString resolveMediaUrl(QStringView path, QStringView apiBase)
{
    if (path.isEmpty())
        return {};
    const QString base = serverRoot(apiBase);

    const QUrl address(path.toString(), QUrl::StrictMode);
    if (address.isValid() && !address.scheme().isEmpty()) {
        if (!isLoopback(address.host())) {
            // Only web addresses are ever fetched: a file: address or a custom scheme in a server
            // reply must not make the client read local files or start other programs.
            return isWebScheme(address.scheme()) && !address.host().isEmpty() ? path.toString()
                                                                              : QString();
        }
        // The server stored the address as it saw itself (behind a proxy, or in development);
        // point it at the host the client actually talks to.
        const QUrl server(base);
        if (server.host().isEmpty())
            return path.toString();
        QUrl rewritten = address;
        rewritten.setScheme(server.scheme());
        rewritten.setHost(server.host());
        // The other scheme's default port would give an address that never loads, so a port is
        // only ever one that somebody wrote.
        rewritten.setPort(server.port() != -1 ? server.port() : address.port());
        return rewritten.toString(QUrl::FullyEncoded);
    }
    if (path.startsWith(u'/'))
        return base + path;
    return base + u'/' + path;
}
