#pragma once

// Pieces the splash, update and sign-in pages share: the brand's picture and name, and icons
// drawn from the bundled icon font.

#include "core/widgets/glyph_icon.h"

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QString>

class QWidget;

namespace AuthWidgets {

// Glyphs of the bundled icon font the pages use (drawn with glyphIcon).
inline constexpr Glyph downloadGlyph{0xF019, GlyphFont::Solid};
inline constexpr Glyph phoneGlyph{0xF095, GlyphFont::Solid};
inline constexpr Glyph signInGlyph{0xF2F6, GlyphFont::Solid};
inline constexpr Glyph userPlusGlyph{0xF234, GlyphFont::Solid};

// The logo ("assets/images/logo.png") cropped to cover `side` by `side`, corners rounded.
class LogoLabel final : public QLabel
{
public:
    LogoLabel(int side, qreal radius, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_side = 0;
    qreal m_radius = 0;
};

// The product's name in the brand's italic type.
QLabel *brandTitle(qreal pixelSize, QWidget *parent);

} // namespace AuthWidgets
