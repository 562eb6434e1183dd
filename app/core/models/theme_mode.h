#pragma once

#include <QString>
#include <QStringView>

// The two looks of the program; the session keeps the user's choice and the theme applies it.
enum class ThemeMode { Light, Dark };

// "dark" gives Dark; anything else (the preference is "light" or missing) gives Light.
ThemeMode themeModeFromString(QStringView mode);
// The preference's and the server's text: "dark" or "light".
QString themeModeToString(ThemeMode mode);
