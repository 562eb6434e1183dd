#pragma once

// Pieces the profile, settings, clinics, notifications and support pages share.

#include "core/theme/app_theme.h"

#include <QIcon>
#include <QLabel>
#include <QString>

class ParagraphLabel;
class QHBoxLayout;
class QScrollArea;
class QWidget;

namespace MoreWidgets {

// Glyphs of the bundled icon font (solid style).
inline constexpr char32_t bellGlyph = 0xF0F3;
inline constexpr char32_t checkCircleGlyph = 0xF058;
inline constexpr char32_t checkDoubleGlyph = 0xF560;
inline constexpr char32_t chevronLeftGlyph = 0xF053;
inline constexpr char32_t chevronRightGlyph = 0xF054;
inline constexpr char32_t envelopeOpenGlyph = 0xF2B6;
inline constexpr char32_t floppyGlyph = 0xF0C7;
inline constexpr char32_t hospitalGlyph = 0xF0F8;
inline constexpr char32_t keyGlyph = 0xF084;
inline constexpr char32_t languageGlyph = 0xF1AB;
inline constexpr char32_t moonGlyph = 0xF186;
inline constexpr char32_t paperPlaneGlyph = 0xF1D8;
inline constexpr char32_t phoneGlyph = 0xF095;
inline constexpr char32_t plusGlyph = 0x2B;
inline constexpr char32_t sunGlyph = 0xF185;
inline constexpr char32_t userMinusGlyph = 0xF503;

QIcon glyphIcon(char32_t glyph, const QColor &color, int size);

// A glyph drawn in one colour as a fixed-size label.
QLabel *glyphLabel(char32_t glyph, const QColor &color, int size, QWidget *parent);

// A plain-text label in Cairo, for the interface's own texts.
QLabel *textLabel(const QString &text, int size, int weight, QWidget *parent);

// Text from the server (a clinic's name, a notification's title): plain text that starts at the
// reading side of the interface whatever its own script.
ParagraphLabel *serverText(const QString &text, int size, int weight, TextRole role, QWidget *parent);

// The scrolling body of a form page: `column` held to `maxWidth` on windows wider than 700
// (FormWidth), on the page background.
QScrollArea *formScroll(QWidget *column, int maxWidth, QWidget *parent);

} // namespace MoreWidgets
