/*
 * Answers each theme-dependent colour from the theme currently applied to the application, read
 * through AppTheme::current() at every call.
 */
#include "core/theme/app_colors.h"

#include "core/theme/app_theme.h"

namespace AppColors {

bool isDark(const QWidget *)
{
    return AppTheme::current().isDark();
}

QColor fg(const QWidget *)
{
    return AppTheme::current().fg();
}

QColor fgMuted(const QWidget *)
{
    return AppTheme::current().fgMuted();
}

QColor heading(const QWidget *)
{
    return AppTheme::current().heading();
}

} // namespace AppColors
