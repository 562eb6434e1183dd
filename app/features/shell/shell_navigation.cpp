/*
 * Lists the navigation items, takes the dock's four from them, and decides which item is current
 * for a path and which title key a path gets.
 */
#include "features/shell/shell_navigation_p.h"

using namespace Qt::StringLiterals;

namespace ShellNavigation {

// The session argument is not read; the list is built anew on every call, always in this order.
QList<NavItem> sidebarItems(const SessionView *)
{
    // Every signed-in user sees every item; the clinics item in particular is always listed.
    return {
        {u"home", u"/home", u"assets/svg/home.svg"_s, {}, {}},
        {u"patients", u"/patients", {}, Glyph{0xE7FB}, {}},
        {u"appointments", u"/appointments", u"assets/svg/calendar.svg"_s, {}, {}},
        {u"accounts", u"/accounts", u"assets/svg/accounting.svg"_s, {}, {}},
        {u"analytics", u"/analytics", {}, {}, Glyph{0xF200, GlyphFont::Solid}},
        {u"settings", u"/settings", {}, {}, Glyph{0xF013, GlyphFont::Solid}},
        {u"support", u"/support", {}, {}, Glyph{0xF590, GlyphFont::Solid}},
        {u"clinics", u"/clinics", {}, {}, Glyph{0xF0F8, GlyphFont::Regular}},
        {u"profile", u"/profile", {}, {}, Glyph{0xF007, GlyphFont::Regular}},
    };
}

const QList<NavItem> &dockItems()
{
    // Built on the first call from the first four side-bar items (home, patients, appointments,
    // accounts) and kept for the rest of the program.
    static const QList<NavItem> items = sidebarItems(nullptr).mid(0, 4);
    return items;
}

bool pathSelected(QStringView currentPath, QStringView itemPath)
{
    if (itemPath == u"/home")
        return currentPath == u"/home" || currentPath == u"/";
    if (currentPath == itemPath)
        return true;
    return currentPath.size() > itemPath.size() && currentPath.startsWith(itemPath)
           && currentPath.at(itemPath.size()) == u'/';
}

QStringView titleKeyFor(QStringView path)
{
    struct Rule
    {
        QStringView prefix;
        QStringView key;
    };
    // Unlike pathSelected this is a bare prefix test, so "/patientsx" also gets "patients"; the
    // first matching rule wins, and "/expenses" shares the accounts title.
    static constexpr Rule rules[] = {
        {u"/patients", u"patients"},
        {u"/appointments", u"appointments"},
        {u"/accounts", u"accounts"},
        {u"/expenses", u"accounts"},
        {u"/analytics", u"analytics"},
        {u"/settings", u"settings"},
        {u"/profile", u"profile"},
        {u"/support", u"support"},
        {u"/clinics", u"clinics"},
        {u"/notifications", u"notifications"},
    };
    for (const Rule &rule : rules) {
        if (path.startsWith(rule.prefix))
            return rule.key;
    }
    // Any path that no rule starts, including "/" and "/home", gets the home title.
    return u"home";
}

} // namespace ShellNavigation
