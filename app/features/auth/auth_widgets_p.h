#pragma once

// Pieces the splash, update and sign-in pages share: the brand's picture and name, and icons
// drawn from the bundled icon font.

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QString>

class QWidget;

namespace AuthWidgets {

// Glyphs of the bundled icon font (solid style) the pages use.
inline constexpr char32_t downloadGlyph = 0xF019;
inline constexpr char32_t phoneGlyph = 0xF095;
inline constexpr char32_t signInGlyph = 0xF2F6;
inline constexpr char32_t userPlusGlyph = 0xF234;

// A glyph of the icon font as an icon of `size` logical pixels in one colour.
QIcon glyphIcon(char32_t glyph, const QColor &color, int size);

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
