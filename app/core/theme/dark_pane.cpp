/*
 * Gives one pane a fixed dark look whatever theme is in force. mark() sets the pane's own palette
 * and style sheet and tags it with a dynamic property; contains() looks for that tag on a widget
 * or any of its parents. fields() supplies the matching field colours and shape for fields that
 * paint themselves, such as AppField. The palette starts from the dark AppTheme and overrides only
 * the Active and Inactive groups.
 */
#include "core/theme/dark_pane.h"

#include "core/theme/app_palette.h"

#include <QWidget>

using namespace Qt::StringLiterals;
using namespace AppPalette;

namespace {

// Set by mark() and read by contains().
constexpr const char *propertyName = "authDarkPane";

QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// Always rgba() with the alpha as a fraction to three decimals, e.g. white at 0.10 gives rgba(255,
// 255, 255, 0.100).
QString css(const QColor &color)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

} // namespace

namespace DarkPane {

void mark(QWidget *pane)
{
    // The pane's own palette and sheet apply to it and its children over the application's; the
    // property is what contains() later tests.
    pane->setPalette(palette());
    pane->setStyleSheet(styleSheet());
    pane->setProperty(propertyName, true);
}

QPalette palette()
{
    // Based on the dark theme's palette, so the Disabled group and every role not overridden below
    // keep the dark theme's values.
    QPalette p = AppTheme::dark().palette();
    const QColor textWhite = rgba(white);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, rgba(darkestGreen));
        p.setColor(group, QPalette::WindowText, textWhite);
        p.setColor(group, QPalette::Text, textWhite);
        p.setColor(group, QPalette::Base, rgba(0xFF14362C));
        p.setColor(group, QPalette::AlternateBase, rgba(0xFF14362C));
        p.setColor(group, QPalette::Button, rgba(darkField));
        p.setColor(group, QPalette::ButtonText, rgba(paleGold));
        p.setColor(group, QPalette::Highlight, rgba(gold));
        p.setColor(group, QPalette::HighlightedText, rgba(darkestGreen));
        p.setColor(group, QPalette::PlaceholderText, withOpacity(white, 0.45));
        p.setColor(group, QPalette::Light, rgba(darkField));
        p.setColor(group, QPalette::Mid, withOpacity(white, 0.24));
        p.setColor(group, QPalette::Midlight, withOpacity(white, 0.24));
        p.setColor(group, QPalette::Link, rgba(paleGold));
    }
    return p;
}

QString styleSheet()
{
    // The pane keeps its own look inside the app's light or dark one: white text, gold accents,
    // fields filled 0xFF14362C with round ends, pale-gold text buttons. The app's painted fields
    // (AppField, the telephone field) draw that look themselves behind a bare editor.
    return uR"(
QWidget#desktopAuthFormPane { background: #06251C; }
QLabel { color: #FFFFFF; }
QLineEdit, QPlainTextEdit, QTextEdit {
    background: #14362C; color: #FFFFFF; border: 1px solid %1; border-radius: 22px;
    selection-background-color: #D4AF37; selection-color: #06251C; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid #D4AF37; }
QLineEdit[fieldError="true"], QPlainTextEdit[fieldError="true"], QTextEdit[fieldError="true"] {
    border: 1px solid #C24545; }
QLineEdit[fieldError="true"]:focus, QPlainTextEdit[fieldError="true"]:focus { border: 2px solid #C24545; }
QLineEdit[appFieldEditor="true"], QPlainTextEdit[appFieldEditor="true"] {
    background: transparent; border: none; border-radius: 0px; padding: 0px; }
QLabel#fieldError { color: #C24545; }
QPushButton { color: #F0D890; }
QCheckBox, QRadioButton { color: #FFFFFF; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { color: %2; }
)"_s.arg(css(withOpacity(white, 0.10)), css(withOpacity(white, 0.24)));
}

bool contains(const QWidget *widget)
{
    // Walks from the widget through every parent, so any widget inside a marked pane answers true;
    // a null widget gives false.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(propertyName).toBool())
            return true;
    }
    return false;
}

// Mirrors the field rules of styleSheet(): fill 0xFF14362C, border white at 10 %, radius 22;
// members not set here, such as the 56 px height, keep the Fields defaults.
AppTheme::Fields fields()
{
    AppTheme::Fields f;
    f.fill = QColor::fromRgba(0xFF14362C);
    f.label = withOpacity(white, 0.72);
    f.floatingLabel = QColor::fromRgba(paleGold);
    f.hint = withOpacity(white, 0.45);
    f.border = withOpacity(white, 0.10);
    f.focusedBorder = QColor::fromRgba(gold);
    f.errorBorder = QColor::fromRgba(red);
    f.radius = 22;
    f.borderWidth = 1; // 1.6 with the focus
    return f;
}

} // namespace DarkPane
