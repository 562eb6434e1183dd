#pragma once

#include "core/widgets/glyph_icon.h"

// Glyphs the patient file, its tabs, the patient form and the treatment pages draw with
// glyphIcon(): the toolkit's icon set (Material Icons Outlined) and two symbols of the icon
// font's solid style.
namespace PatientGlyph {
inline constexpr Glyph edit{0xE3C9};     // the toolkit's pen
inline constexpr Glyph more{0xE5D4};     // vertical ellipsis
inline constexpr Glyph remove{0xE872};   // bin
inline constexpr Glyph filter{0xEF4F};   // funnel
inline constexpr Glyph calendar{0xE935}; // calendar
inline constexpr Glyph phone{0xE0B0};    // handset
inline constexpr Glyph contacts{0xE0BA}; // address book
inline constexpr Glyph save{0xE161};     // floppy disk
inline constexpr Glyph back{0xE5C4};     // arrow towards the start (mirrored in Arabic)

inline constexpr Glyph tooth{0xF5C9, GlyphFont::Solid};
inline constexpr Glyph flask{0xF0C3, GlyphFont::Solid};

// A solid symbol as an icon of `size`: drawn a little smaller than the icon, since the shapes
// of the solid style fill the whole em box.
inline QIcon symbolIcon(Glyph symbol, const QColor &color, int size)
{
    return glyphIcon(symbol, color, size, {.pixelSize = qRound(size * 0.86)});
}
} // namespace PatientGlyph
