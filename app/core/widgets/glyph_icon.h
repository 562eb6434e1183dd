#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>

#include <functional>

class QLabel;
class QPainter;
class QWidget;

// The two bundled icon fonts: the toolkit's icon set and the solid and regular styles of the
// icon font. Pictures the shared components draw as paths are in app_icons.h instead. Every
// glyph of the program is drawn by the helpers below; a feature keeps its glyphs as named
// `Glyph` values (see features/appointments/appointment_glyphs.h).
enum class GlyphFont {
    Toolkit, // Material Icons Outlined, by code point
    Solid,   // Font Awesome 7 Free, solid
    Regular, // Font Awesome 7 Free, regular
};

struct Glyph
{
    char32_t codePoint = 0;
    GlyphFont font = GlyphFont::Toolkit;
};

// How glyphIcon() places the glyph in its square.
struct GlyphPlacement
{
    int pixelSize = 0;     // the glyph's pixel size; 0: the size of the icon
    bool mirrored = false; // flipped horizontally, for arrows in a right-to-left layout
};

// The font that draws glyphs of `font` at `pixelSize`, without falling back to other fonts.
QFont glyphFont(GlyphFont font, int pixelSize);

// Draws the glyph centred in `box` at `pixelSize` (rounded) in one colour; the painter's state
// is kept.
//
//     paintGlyph(p, {0xE5D2, GlyphFont::Toolkit}, QRectF(0, 0, 24, 24), 22, AppColors::fg(this));
void paintGlyph(QPainter &p, Glyph glyph, const QRectF &box, qreal pixelSize, const QColor &color);

// A square icon of `size` logical pixels, also drawn at twice that for dense screens; `paint`
// draws into the square with antialiasing on.
QIcon paintedIcon(int size, const std::function<void(QPainter &, const QRectF &)> &paint);

// The glyph centred in an icon of `size` logical pixels, filling it unless `placement` says
// otherwise.
//
//     button->setIcon(glyphIcon(AppointmentGlyph::save, AppColors::fg(this), 18));
//     back->setIcon(glyphIcon(PatientGlyph::back, color, 22, {.mirrored = s.isAr()}));
QIcon glyphIcon(Glyph glyph, const QColor &color, int size, GlyphPlacement placement = {});

// A label `size` square that shows the glyph filling it, drawn for the label's screen.
QLabel *glyphLabel(Glyph glyph, const QColor &color, int size, QWidget *parent);
