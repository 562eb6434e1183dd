#pragma once

#include <QColor>

class QWidget;

// The few colours that depend on the theme in force, for components that paint or colour text
// themselves. They answer from the theme applied to the application at the moment of the call
// (AppTheme::current()), never from the saved preference, so asking again after a switch gives
// the new colour. `context` is the widget asking; every widget of the program shares the
// application's theme.
namespace AppColors {
bool isDark(const QWidget *context = nullptr);
QColor fg(const QWidget *context = nullptr);      // white / 0xFF10241D
QColor fgMuted(const QWidget *context = nullptr); // 0xFFF2F5F3 / 0xFF4B5E56
QColor heading(const QWidget *context = nullptr); // 0xFFF0D890 / 0xFF0B3D2E
} // namespace AppColors
