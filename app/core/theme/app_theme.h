#pragma once

#include "core/models/theme_mode.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringView>

class QWidget;

// The colour scheme of one theme: the few colours everything else is derived from.
struct ColorScheme
{
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor background;
};

// One complete look of the program: the scheme and the twelve component settings, as a value.
// AppTheme::apply() puts a theme in force for the whole application, in place: it sets the
// application palette and style sheet, so every existing widget repaints in the new colours and
// no page is rebuilt. Custom-painted components read AppTheme::current() (or AppColors) when they
// paint; widgets that cache a colour listen to ThemeNotifier::themeChanged.
//
// Labels take their colour from a text role rather than a colour, so a theme switch recolours
// them too: setTextRole(label, TextRole::Muted).
struct AppTheme
{
    struct Text
    {
        QColor body; // body and display styles
        QColor display;
        QColor icon; // plain and primary icons
    };
    struct AppBar
    {
        QColor background;
        QColor foreground; // and icons
        QColor title;
        int titlePx = 18;
        int titleWeight = 700;
        bool centredTitle = true;
    };
    struct Tabs
    {
        QColor indicator;
        QColor divider;
        QColor selectedLabel;
        QColor unselectedLabel;
    };
    struct NavigationBar
    {
        QColor background;
        QColor indicator;     // gold at 28 %
        QColor selectedLabel; // the heading colour
        QColor unselectedLabel;
        QColor selectedIcon;
        QColor unselectedIcon;
        int labelPx = 12;
        int selectedWeight = 800;
        int unselectedWeight = 600;
    };
    struct ListTile
    {
        QColor icon;
        QColor text;
        QColor title;
        QColor subtitle;
        int titlePx = 15;
        int titleWeight = 700;
        int subtitlePx = 13;
    };
    struct Segmented
    {
        QColor selectedBackground;
        QColor background;
        QColor selectedForeground;
        QColor foreground;
        QColor border;
        int textPx = 13;
        int textWeight = 700;
    };
    struct Chips
    {
        QColor background;
        QColor selectedBackground;
        QColor border;
        QColor label;
        QColor secondaryLabel;
        int labelWeight = 600;
    };
    struct Dialogs
    {
        QColor background;
        QColor title;
        QColor content;
        int titlePx = 18;
        int titleWeight = 800;
        int contentPx = 14;
        qreal contentLineHeight = 1.45;
    };
    struct Cards
    {
        QColor background;
        qreal radius = 18;
    };
    struct Fields
    {
        QColor fill;
        QColor label;
        QColor floatingLabel; // the label above the text of a filled field
        QColor hint;
        QColor border;
        QColor focusedBorder;
        QColor errorBorder; // also with the focus
        qreal radius = 12;
        qreal borderWidth = 1.5;
        int height = 56; // every single-line field
        int minAffixSize = 40;
        int labelWeight = 600;
    };
    struct Dividers
    {
        QColor color;
    };
    struct SnackBars
    {
        QColor background = Qt::transparent; // the flash draws its own card
    };

    ThemeMode mode = ThemeMode::Light;
    ColorScheme scheme;
    Text text;
    AppBar appBar;
    Tabs tabs;
    NavigationBar navigationBar;
    ListTile listTile;
    Segmented segmented;
    Chips chips;
    Dialogs dialogs;
    Cards cards;
    Fields fields;
    Dividers dividers;
    SnackBars snackBars;

    bool isDark() const { return scheme.dark; }
    QColor fg() const;
    QColor fgMuted() const;
    QColor heading() const;

    static AppTheme light();
    static AppTheme dark();
    static AppTheme forMode(ThemeMode mode);

    // The palette and the style sheet that carry this theme to the stock Qt widgets.
    QPalette palette() const;
    QString styleSheet() const;

    // The theme in force for the application (light until apply() is called).
    static const AppTheme &current();
    // Puts the theme of `mode` in force: Fusion style (once), application font, palette and style
    // sheet; then ThemeNotifier::themeChanged. Needs a QApplication.
    static void apply(ThemeMode mode);
};

// Announces a theme switch to widgets that keep a colour of their own.
class ThemeNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeNotifier)

public:
    static ThemeNotifier *instance();

Q_SIGNALS:
    void themeChanged();

private:
    ThemeNotifier() = default;
};

// The colour role of a label's text; the application style sheet gives each role its colour.
enum class TextRole { Body, Muted, Heading, Error, OnPrimary };
void setTextRole(QWidget *widget, TextRole role);

// Cairo (everything) and Poppins (the avatar's initials) at a size in logical pixels and a
// weight from 100 to 900.
//
// Qt loads a font at whole pixels only: a fractional size is rounded when the font is loaded,
// whether it is asked for in pixels or in points. A fractional size is therefore kept in the
// font's request (as points at the screen's resolution); a label or painter that uses the font
// directly draws it at the nearest whole size, and ParagraphLabel draws it at its exact size.
namespace AppFont {
inline constexpr QStringView cairoFamily = u"Cairo";
inline constexpr QStringView poppinsFamily = u"Poppins";
QFont cairo(qreal pixelSize, int weight = 400);
QFont poppins(qreal pixelSize, int weight = 400);
// The size in logical pixels `font` asks for, fractional ones included.
qreal pixelSize(const QFont &font);
} // namespace AppFont
