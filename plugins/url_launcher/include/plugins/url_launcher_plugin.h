#pragma once

#include "plugin_export.h"

#include "engine/messenger.h"

#include <QObject>
#include <QUrl>

#include <functional>

class PluginRegistrar;

extern "C" QUILLARA_PLUGIN_EXPORT void quillara_url_launcher_plugin_register(
    PluginRegistrar *registrar);

// Whether a link may be handed to the system: tel: with a number, http: and https: with a host.
// Everything else (file:, javascript:, custom schemes) is refused.
QUILLARA_PLUGIN_EXPORT bool urlLauncherAccepts(const QUrl &url);

// Answers "canLaunch" and "launch" for telephone, chat and web links; hands accepted links to the
// system's application for them.
class QUILLARA_PLUGIN_EXPORT UrlLauncherPlugin final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UrlLauncherPlugin)

public:
    using Opener = std::function<bool(const QUrl &url)>;

    explicit UrlLauncherPlugin(PluginRegistrar *registrar);
    ~UrlLauncherPlugin() override;

    // The system's opener by default; tests put a recorder in its place.
    void setOpener(Opener opener);

private:
    void handle(const MethodCall &call, MethodResponder responder);

    Opener m_opener;
};
