#pragma once

#include "core/theme/app_theme.h"

#include <QPalette>
#include <QString>

class QWidget;

// The dark look of the sign-in pages' form pane, kept inside the app's light or dark theme:
// white text, gold accents, fields filled 0xFF14362C with round ends, pale-gold text buttons.
// The pane carries the dynamic property "authDarkPane" (true); the components that paint their
// own colours (buttons, fields, the telephone field) ask contains() and take fields().
namespace DarkPane {

// Gives `pane` the look: the palette, the style sheet and the property.
void mark(QWidget *pane);

QPalette palette();
QString styleSheet();
// Whether `widget` sits inside such a pane (it or one of its ancestors carries the property).
bool contains(const QWidget *widget);
// The outline, fill and label colours of the painted fields on the pane.
AppTheme::Fields fields();

} // namespace DarkPane
