#pragma once

// Pieces the profile, settings, clinics and support pages share.

#include "core/theme/app_theme.h"
#include "core/widgets/glyph_icon.h"

#include <QLabel>
#include <QString>

class ParagraphLabel;
class QHBoxLayout;
class QScrollArea;
class QWidget;

namespace MoreWidgets {

// Glyphs of the bundled icon font (solid style), drawn with glyphIcon() and glyphLabel().
inline constexpr Glyph checkCircleGlyph{0xF058, GlyphFont::Solid};
inline constexpr Glyph chevronLeftGlyph{0xF053, GlyphFont::Solid};
inline constexpr Glyph chevronRightGlyph{0xF054, GlyphFont::Solid};
inline constexpr Glyph floppyGlyph{0xF0C7, GlyphFont::Solid};
inline constexpr Glyph hospitalGlyph{0xF0F8, GlyphFont::Solid};
inline constexpr Glyph keyGlyph{0xF084, GlyphFont::Solid};
inline constexpr Glyph languageGlyph{0xF1AB, GlyphFont::Solid};
inline constexpr Glyph moonGlyph{0xF186, GlyphFont::Solid};
inline constexpr Glyph paperPlaneGlyph{0xF1D8, GlyphFont::Solid};
inline constexpr Glyph phoneGlyph{0xF095, GlyphFont::Solid};
inline constexpr Glyph plusGlyph{0x2B, GlyphFont::Solid};
inline constexpr Glyph sunGlyph{0xF185, GlyphFont::Solid};
inline constexpr Glyph userMinusGlyph{0xF503, GlyphFont::Solid};

// A plain-text label in Cairo, for the interface's own texts.
QLabel *textLabel(const QString &text, int size, int weight, QWidget *parent);

// Text from the server (a clinic's name, a notification's title): plain text that starts at the
// reading side of the interface whatever its own script.
ParagraphLabel *serverText(const QString &text, int size, int weight, TextRole role, QWidget *parent);

// The scrolling body of a form page: `column` held to `maxWidth` on windows wider than 700
// (FormWidth), on the page background.
QScrollArea *formScroll(QWidget *column, int maxWidth, QWidget *parent);

} // namespace MoreWidgets
