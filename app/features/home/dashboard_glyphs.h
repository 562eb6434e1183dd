#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QLabel;
class QPainter;
class QWidget;

// The glyphs of the toolkit's icon set (Material Icons Outlined) that the home dashboard and the
// analytics page show.
namespace DashboardGlyph {
inline constexpr char32_t people = 0xE7FB;
inline constexpr char32_t medical = 0xF109;
inline constexpr char32_t event = 0xE878;
inline constexpr char32_t personAdd = 0xE7FE;
inline constexpr char32_t coins = 0xEB70; // currency exchange
inline constexpr char32_t newspaper = 0xEB81;
inline constexpr char32_t calendar = 0xE935;
inline constexpr char32_t arrowDown = 0xE5C5;
inline constexpr char32_t income = 0xE8E5;   // trending up
inline constexpr char32_t expenses = 0xE8E3; // trending down
inline constexpr char32_t lab = 0xEA4B;      // science
inline constexpr char32_t debts = 0xEF6E;    // receipt
inline constexpr char32_t net = 0xE850;      // wallet
inline constexpr char32_t refresh = 0xE5D5;

void paint(QPainter &painter, char32_t glyph, const QRectF &rect, const QColor &color);
// The glyph at `size` logical pixels (and twice that for dense screens).
QIcon icon(char32_t glyph, const QColor &color, int size);
// A label showing the glyph, `size` square.
QLabel *label(char32_t glyph, const QColor &color, int size, QWidget *parent);
} // namespace DashboardGlyph
