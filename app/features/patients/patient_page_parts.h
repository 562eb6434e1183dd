#pragma once

#include "core/l10n/app_strings.h"

#include <QColor>
#include <QIcon>
#include <QString>

class SessionView;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// Small pieces the patient file, its tabs and the patient form share.
namespace PatientPageParts {

// Glyphs of the bundled icon fonts.
namespace Glyph {
inline constexpr char32_t edit = 0xE3C9;     // the toolkit's pen
inline constexpr char32_t more = 0xE5D4;     // vertical ellipsis
inline constexpr char32_t remove = 0xE872;   // bin
inline constexpr char32_t filter = 0xEF4F;   // funnel
inline constexpr char32_t calendar = 0xE935; // calendar
inline constexpr char32_t phone = 0xE0B0;    // handset
inline constexpr char32_t contacts = 0xE0BA; // address book
inline constexpr char32_t save = 0xE161;     // floppy disk
inline constexpr char32_t back = 0xE5C4;     // arrow towards the start (mirrored in Arabic)
} // namespace Glyph

enum class GlyphFont { Toolkit, SolidSymbols };
// The tooth and the flask of the solid symbol font.
inline constexpr char32_t toothSymbol = 0xF5C9;
inline constexpr char32_t flaskSymbol = 0xF0C3;

// A glyph of the toolkit's icon font (or the solid symbols) as an icon of `size` logical pixels.
QIcon glyphIcon(char32_t glyph,
                const QColor &color,
                int size,
                GlyphFont font = GlyphFont::Toolkit,
                bool mirrored = false);

// A flat round icon button at least 44 by 44 whose tooltip is its accessible name.
QToolButton *iconButton(const QString &objectName,
                        const QIcon &icon,
                        const QString &tip,
                        QWidget *parent);

// A flat dark-gold text button ("Clear").
QPushButton *textButton(const QString &objectName, const QString &label, QWidget *parent);

// The session's language; Arabic when no session is published.
S stringsOf(const SessionView *session);

} // namespace PatientPageParts
