#pragma once

#include <QString>

#include <optional>

// `text` led by the mark of the interface's direction, for the places that take a paragraph's
// direction from its first letter (a tooltip): "C — القناة الوحيدة 20.5 مم" then reads right to
// left in Arabic, its Latin code whole at its start and the unit after the number.
QString inInterfaceDirection(const QString &text, bool isAr);

// The direction of a paragraph of text typed by a user (a note), as its first letter of either
// script gives it; nothing when it has no letter (digits, signs), which then read in the page's.
std::optional<Qt::LayoutDirection> firstLetterDirection(const QString &text);
