#pragma once

// The two looks of the program; the session keeps the user's choice and the theme applies it.
enum class ThemeMode { Light, Dark };
