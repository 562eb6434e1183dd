#pragma once

// Pieces the splash, update and sign-in pages share: the brand's picture and name, and the glyphs
// of the bundled icon font they show.

#include "core/widgets/glyph_icon.h"

#include <QLabel>
#include <QPixmap>
#include <QString>

class QPushButton;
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
    QPixmap m_picture; // made at the first paint, again only when the screen's scale changes
};

// The product's name in the brand's italic type.
QLabel *brandTitle(qreal pixelSize, QWidget *parent);

// A plain-text label of the sign-in forms, word-wrapped.
QLabel *formLabel(const QString &text, const QString &objectName, QWidget *parent);

// The looks that differ between the dark pane (wide) and the page background (narrow). Font and
// colour go into the label's own style sheet together: a style sheet on the label would
// otherwise put the inherited font back over one set in code.
// The greeting: white when wide, the heading colour when narrow; weight 800.
void setWelcomeLook(QLabel *label, bool wide, int wideSize, int narrowSize);
// A line under it: white at `whiteOpacity` when wide, the muted colour when narrow.
void setPaneTextLook(QLabel *label, bool wide, qreal whiteOpacity, int size, int weight);
// A text button: pale gold when wide, dark gold when narrow; weight 700.
void setPaneLinkLook(QPushButton *button, bool wide);

} // namespace AuthWidgets
