#pragma once

#include <QString>

// `text` led by the mark of the interface's direction, for the places that take a paragraph's
// direction from its first letter (a tooltip): "C — القناة الوحيدة 20.5 مم" then reads right to
// left in Arabic, its Latin code whole at its start and the unit after the number.
QString inInterfaceDirection(const QString &text, bool isAr);
