#pragma once

#include "core/widgets/glyph_icon.h"

// Glyphs of the toolkit's icon set (Material Icons Outlined) the appointment pages draw with
// glyphIcon().
namespace AppointmentGlyph {
inline constexpr Glyph more{0xE5D4};
inline constexpr Glyph calendar{0xE935};
inline constexpr Glyph save{0xE161};
inline constexpr Glyph expandLess{0xE5CE};
inline constexpr Glyph expandMore{0xE5CF};
inline constexpr Glyph chevronLeft{0xE5CB};
inline constexpr Glyph chevronRight{0xE5CC};
inline constexpr Glyph schedule{0xE8B5};
} // namespace AppointmentGlyph
