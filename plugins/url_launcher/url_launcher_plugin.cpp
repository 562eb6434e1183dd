/*
 * Decides which links may be opened and passes accepted ones to a replaceable opener. urlArgument
 * reads the link from the call. handle answers canLaunch with the check alone, and launch with the
 * check followed by the opener's result.
 */
#include "plugins/url_launcher_plugin.h"

#include "engine/channels.h"
#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include <QDesktopServices>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

bool urlLauncherAccepts(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A web link needs a host: "https:/page" parses but has an empty host, so it is refused.
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"tel") {
        // Example: "tel:+12 (345) 678-90" has the path "+12 (345) 678-90", which matches;
        // "tel:abc" does not.
        static const QRegularExpression number(u"^\\+?[0-9][0-9 ()./-]*$"_s);
        return number.match(url.path()).hasMatch();
    }
    return false;
}

namespace {
QUrl urlArgument(const MethodCall &call)
{
    const QVariant args = call.arguments;
    // The link comes either from the "url" entry of a map argument or from the whole argument read
    // as a string.
    const QString text = args.typeId() == QMetaType::QVariantMap
                             ? args.toMap().value(u"url"_s).toString()
                             : args.toString();
    // Strict parsing turns malformed text into an invalid URL, which urlLauncherAccepts refuses at
    // its first check.
    return QUrl(text, QUrl::StrictMode);
}
} // namespace

UrlLauncherPlugin::UrlLauncherPlugin(PluginRegistrar *registrar)
    : QObject(registrar)
    , m_opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    registrar->setMethodHandler(Channels::UrlLauncher::method.toString(),
                                [this](const MethodCall &call, MethodResponder responder) {
                                    handle(call, responder);
                                });
}

void UrlLauncherPlugin::handle(const MethodCall &call, MethodResponder responder)
{
    if (call.method == Channels::UrlLauncher::canLaunch) {
        responder.success(urlLauncherAccepts(urlArgument(call)));
    } else if (call.method == Channels::UrlLauncher::launch) {
        const QUrl url = urlArgument(call);
        // The && means the opener is never called for a refused link; the reply is false if either
        // the check or the opener fails.
        responder.success(urlLauncherAccepts(url) && m_opener(url));
    } else {
        responder.notImplemented();
    }
}

UrlLauncherPlugin::~UrlLauncherPlugin() = default;

void UrlLauncherPlugin::setOpener(Opener opener)
{
    // An empty opener is ignored, so m_opener always holds a callable.
    if (opener)
        m_opener = std::move(opener);
}

void quillara_url_launcher_plugin_register(PluginRegistrar *registrar)
{
    if (registrar)
        new UrlLauncherPlugin(registrar);
}
