#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// The tooth pictures are light-grey teeth drawn on black. Before one is shown its black turns
// transparent, it takes the tooth's colour and, in the lower row of the side view, it is turned
// upside down; in that order. Pure image functions, plus a cache of the results.
namespace ToothPixels {

inline constexpr QRgb defaultSelectColor = 0xFFD4AF37; // gold
inline constexpr qreal selectedOpacity = 0.92;
inline constexpr qreal colorOpacity = 0.48;

// Alpha becomes R + G + B - 40 (held to 0..255); the colour channels stay as they are. Black
// turns transparent, the bright tooth stays opaque and its edge fades out with the drawing.
QImage removeBackground(const QImage &picture);

// The opaque colour a picture is multiplied by: the tint at its opacity laid over white.
// A selected tooth takes the selection colour, else its own, else gold, at 0.92; an unselected
// one its own colour at 0.48; an unselected tooth without a colour is not tinted.
std::optional<QColor> modulateColor(bool selected,
                                    const std::optional<QColor> &color,
                                    const std::optional<QColor> &selectColor);

// Multiplies every channel but alpha by `color` (a modulate blend with an opaque colour).
QImage modulate(const QImage &picture, const QColor &color);

// The whole pipeline on a loaded picture: background removed, tinted, flipped top to bottom.
QImage process(const QImage &picture, const std::optional<QColor> &tint, bool flipped);

// The processed picture of an asset ("assets/up/16.png"), made once per picture, tint and flip
// and kept for the run. A missing file gives a null image.
QImage cached(const QString &assetName, const std::optional<QColor> &tint, bool flipped);
void clearCache();

// One picture a tooth is about to paint.
struct Wanted
{
    QString assetName;
    std::optional<QColor> tint;
    bool flipped = false;
};
// Makes the pictures of `wanted` that are not in the cache yet side by side on the thread pool,
// and waits for them: a chart's first paint reads all its teeth at once. cached() then finds them.
void prepare(const QList<Wanted> &wanted);
// The cached picture of `wanted` smoothly scaled to `size`, made once per picture and size: the
// charts of one patient file after another paint the same teeth at the same size.
QImage scaled(const Wanted &wanted, QSize size);

} // namespace ToothPixels
