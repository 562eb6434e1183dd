#pragma once

#include <QColor>
#include <QIcon>

// Icons of the toolkit's icon font (Material Icons Outlined) for the appointment pages, drawn at
// `size` logical pixels and at twice that for high-density screens.
namespace Glyph {
inline constexpr char32_t filter = 0xEF4F;
inline constexpr char32_t more = 0xE5D4;
inline constexpr char32_t edit = 0xE3C9;
inline constexpr char32_t remove = 0xE872;
inline constexpr char32_t calendar = 0xE935;
inline constexpr char32_t save = 0xE161;
inline constexpr char32_t expandLess = 0xE5CE;
inline constexpr char32_t expandMore = 0xE5CF;
inline constexpr char32_t chevronLeft = 0xE5CB;
inline constexpr char32_t chevronRight = 0xE5CC;
inline constexpr char32_t schedule = 0xE8B5;

QIcon icon(char32_t glyph, const QColor &color, int size);
} // namespace Glyph
