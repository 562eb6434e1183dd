#pragma once

// The shell's navigation items and the rules that pick the current one; internal to the shell
// (and its tests).

#include "core/widgets/glyph_icon.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

class SessionView;

// One navigation item. Exactly one of the three pictures is set: an SVG asset, an icon of the
// toolkit's icon set (Material Icons Outlined) or a glyph of the icon font.
struct NavItem
{
    QStringView labelKey;
    QStringView path;
    std::optional<QString> svgAsset;
    std::optional<Glyph> toolkitIcon;
    std::optional<Glyph> fontGlyph; // of the icon font, solid or regular
};

namespace ShellNavigation {

inline constexpr Glyph notificationsGlyph{0xF0F3, GlyphFont::Regular}; // bell
inline constexpr Glyph logoutGlyph{0xF2F5, GlyphFont::Solid};          // sign-out
inline constexpr Glyph profileGlyph{0xF007, GlyphFont::Regular};       // user
inline constexpr Glyph menuIcon{0xE5D2};                               // the toolkit's menu icon
inline constexpr Glyph bellOutlineIcon{0xE7F4};                        // the toolkit's outline bell
inline constexpr Glyph arrowDownIcon{0xE5CF};                          // the toolkit's down arrow

// The side bar's and the drawer's items, in their order (made anew on every build).
QList<NavItem> sidebarItems(const SessionView *session);

// The dock's items: the first four of the side bar's, whose positions are the router's four tab
// branches.
const QList<NavItem> &dockItems();

// Whether the item of itemPath is the current one for the location's path: "/home" for exactly
// "/home" or "/"; any other item for its own path or a path below it ("/patients/12"), never for
// a path that merely starts with the same letters ("/patientsx").
bool pathSelected(QStringView currentPath, QStringView itemPath);

// The string-table key of the page title for a path: a plain prefix test in a fixed order.
QStringView titleKeyFor(QStringView path);

} // namespace ShellNavigation
