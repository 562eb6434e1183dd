#pragma once

#include "core/widgets/glyph_icon.h"

// Glyphs of the toolkit's icon set (Material Icons Outlined) that the home dashboard, the
// analytics page and the account boards draw with glyphIcon() and glyphLabel().
namespace DashboardGlyph {
inline constexpr Glyph people{0xE7FB};
inline constexpr Glyph medical{0xF109};
inline constexpr Glyph event{0xE878};
inline constexpr Glyph personAdd{0xE7FE};
inline constexpr Glyph coins{0xEB70}; // currency exchange
inline constexpr Glyph newspaper{0xEB81};
inline constexpr Glyph calendar{0xE935};
inline constexpr Glyph arrowDown{0xE5C5};
inline constexpr Glyph income{0xE8E5};   // trending up
inline constexpr Glyph expenses{0xE8E3}; // trending down
inline constexpr Glyph lab{0xEA4B};      // science
inline constexpr Glyph debts{0xEF6E};    // receipt
inline constexpr Glyph net{0xE850};      // wallet
inline constexpr Glyph refresh{0xE5D5};
} // namespace DashboardGlyph
