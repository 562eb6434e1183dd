#pragma once

#include <QColor>

// Every colour the two themes are made of, as 0xAARRGGBB. Components that need a colour of the
// theme in force ask AppColors or AppTheme::current(); these constants are for the few places that
// use one fixed colour in both themes (the flash cards, the badges, the avatar).
namespace AppPalette {
inline constexpr QRgb deepGreen = 0xFF0B3D2E;
inline constexpr QRgb darkestGreen = 0xFF06251C;
inline constexpr QRgb gold = 0xFFD4AF37;
inline constexpr QRgb paleGold = 0xFFF0D890;
inline constexpr QRgb darkGold = 0xFF8B6914;
inline constexpr QRgb red = 0xFFC24545;
inline constexpr QRgb sand = 0xFFF7F5EF;
inline constexpr QRgb ink = 0xFF10241D;
inline constexpr QRgb greyGreen = 0xFF4B5E56;
inline constexpr QRgb paleGrey = 0xFFF2F5F3;
inline constexpr QRgb lightLine = 0xFFE0E2DF;
inline constexpr QRgb darkLine = 0xFF2A4A40;
inline constexpr QRgb darkFieldLine = 0xFF22403A;
inline constexpr QRgb darkSurface = 0xFF122822;
inline constexpr QRgb darkField = 0xFF0E211B;
inline constexpr QRgb green = 0xFF0F5C45;
inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;

// A palette colour at a given opacity (0..1), e.g. the gold chip selection at 28 %.
inline QColor withOpacity(QRgb rgb, qreal opacity)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(opacity));
    return c;
}
} // namespace AppPalette
