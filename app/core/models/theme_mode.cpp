/*
 * Maps theme preference text to ThemeMode and back; only exact "dark" is Dark, everything else
 * Light.
 */
#include "core/models/theme_mode.h"

using namespace Qt::StringLiterals;

ThemeMode themeModeFromString(QStringView mode)
{
    return mode == u"dark" ? ThemeMode::Dark : ThemeMode::Light;
}

QString themeModeToString(ThemeMode mode)
{
    return mode == ThemeMode::Dark ? u"dark"_s : u"light"_s;
}
