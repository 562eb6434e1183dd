#pragma once

#include <QImage>

// Our own drawings of the 32 permanent teeth, light grey on black, for the chart's pictures.
namespace ToothDrawing {

inline constexpr int occlusalSide = 256;
inline constexpr int lateralHeight = 340;
inline constexpr int lateralFrontWidth = 120; // front : molar = 10 : 13, the cell weights
inline constexpr int lateralMolarWidth = 156;

// The tooth seen from its biting surface, turned so that the chart's angle rules put its cheek
// or lip side outwards. Quadrants 2 and 3 are the mirror images of 1 and 4.
QImage occlusal(int number);
// The tooth seen from the cheek side, crown at the bottom, its front side towards the middle of
// the row (right for quadrants 1 and 4).
QImage lateral(int number);

} // namespace ToothDrawing
