#pragma once

#include <QStringView>

// Names of the channels the four native plugins answer, and of their methods. The application
// code reaches native services only through these; it never calls a plugin directly.
namespace Channels {

// Network connectivity.
//   method "check"         -> QStringList of the active interfaces' kinds (see ConnectivityKind),
//                             ["none"] when nothing is connected
//   event stream events    -> the same list, sent whenever it changes
namespace Connectivity {
inline constexpr QStringView method = u"quillara/connectivity";
inline constexpr QStringView events = u"quillara/connectivity_status";
inline constexpr QStringView check = u"check";
} // namespace Connectivity

namespace ConnectivityKind {
inline constexpr QStringView wifi = u"wifi";
inline constexpr QStringView ethernet = u"ethernet";
inline constexpr QStringView mobile = u"mobile";
inline constexpr QStringView vpn = u"vpn";
inline constexpr QStringView other = u"other";
inline constexpr QStringView none = u"none";
} // namespace ConnectivityKind

// The system's file-open dialog.
//   method "openFiles" {"acceptedTypeGroups": [{"label": text, "extensions": ["png", ...],
//                       "mimeTypes": [...]}], "initialDirectory": path, "confirmButtonText": text,
//                       "multiple": bool}
//                      -> QStringList of chosen local paths; empty when the user cancelled
namespace FileSelector {
inline constexpr QStringView method = u"quillara/file_selector";
inline constexpr QStringView openFiles = u"openFiles";
} // namespace FileSelector

// The Firebase core layer: records the initialisation of apps, sends nothing anywhere.
//   method "initializeCore"              -> QVariantList of the initialised apps
//   method "initializeApp" {"appName": name (default "[DEFAULT]"), "options": {...}}
//                                        -> {"name": name, "options": {...}}
namespace FirebaseCore {
inline constexpr QStringView method = u"quillara/firebase_core";
inline constexpr QStringView initializeCore = u"initializeCore";
inline constexpr QStringView initializeApp = u"initializeApp";
inline constexpr QStringView defaultAppName = u"[DEFAULT]";
} // namespace FirebaseCore

// Links handed to the system: only tel:, http: and https: are launched.
//   method "canLaunch" {"url": text} -> bool
//   method "launch"    {"url": text} -> bool (false when refused or the system could not open it)
namespace UrlLauncher {
inline constexpr QStringView method = u"quillara/url_launcher";
inline constexpr QStringView canLaunch = u"canLaunch";
inline constexpr QStringView launch = u"launch";
} // namespace UrlLauncher

} // namespace Channels
