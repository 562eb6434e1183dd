/*
 * Builds the light and dark AppTheme values from the AppPalette constants and carries the one in
 * force to the stock Qt widgets. build() fills the scheme first and then derives every component
 * colour from it and from fg(), fgMuted() and heading(). palette() and styleSheet() turn a theme
 * into a QPalette and an application style sheet. apply() overwrites the single shared theme that
 * current() returns, installs AppStyle once, resets font, palette and style sheet, and only then
 * emits themeChanged. setTextRole() ties labels to the role rules of the style sheet, and AppFont
 * builds Cairo and Poppins fonts at fractional pixel sizes.
 */
#include "core/theme/app_theme.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace AppPalette;

namespace {

QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Every colour is picked by the one flag; mode and scheme.dark are set first because fg(),
// fgMuted() and heading(), called further down, read scheme.dark through isDark().
AppTheme build(bool dark)
{
    AppTheme t;
    t.mode = dark ? ThemeMode::Dark : ThemeMode::Light;

    ColorScheme &s = t.scheme;
    s.dark = dark;
    s.primary = rgb(dark ? gold : deepGreen);
    s.onPrimary = rgb(dark ? darkestGreen : white);
    s.secondary = rgb(dark ? green : gold);
    s.onSecondary = rgb(black);
    s.error = rgb(red);
    s.onError = rgb(dark ? black : white);
    s.surface = rgb(dark ? darkSurface : white);
    s.onSurface = rgb(dark ? white : ink);
    s.onSurfaceVariant = rgb(dark ? paleGrey : greyGreen);
    s.background = rgb(dark ? darkestGreen : sand);

    const QColor fg = t.fg();
    const QColor muted = t.fgMuted();

    t.text = {fg, fg, fg};

    t.appBar.background = rgb(dark ? darkestGreen : sand);
    t.appBar.foreground = fg;
    t.appBar.title = rgb(dark ? white : deepGreen);

    // Aggregate order of Tabs is indicator, divider, selectedLabel, unselectedLabel, so the
    // indicator is gold in both themes.
    t.tabs = {rgb(gold), rgb(dark ? darkLine : lightLine), rgb(dark ? paleGold : darkGold), muted};

    t.navigationBar.background = rgb(dark ? darkSurface : white);
    // The same gold at 28 % in both themes; the chips' selection below uses the identical value.
    t.navigationBar.indicator = withOpacity(gold, 0.28);
    t.navigationBar.selectedLabel = t.heading();
    t.navigationBar.unselectedLabel = muted;
    t.navigationBar.selectedIcon = rgb(dark ? gold : deepGreen);
    t.navigationBar.unselectedIcon = muted;

    t.listTile.icon = rgb(gold);
    t.listTile.text = fg;
    t.listTile.title = fg;
    t.listTile.subtitle = muted;

    t.segmented.selectedBackground = rgb(gold);
    t.segmented.background = rgb(dark ? darkField : white);
    t.segmented.selectedForeground = rgb(darkestGreen);
    t.segmented.foreground = fg;
    t.segmented.border = dark ? withOpacity(gold, 0.45) : rgb(lightLine);

    t.chips.background = rgb(dark ? darkField : white);
    t.chips.selectedBackground = withOpacity(gold, 0.28);
    t.chips.border = rgb(dark ? darkLine : lightLine);
    t.chips.label = fg;
    t.chips.secondaryLabel = fg;

    t.dialogs.background = rgb(dark ? darkSurface : white);
    t.dialogs.title = fg;
    t.dialogs.content = muted;

    t.cards.background = rgb(dark ? darkSurface : white);

    t.fields.fill = rgb(dark ? darkField : white);
    t.fields.label = muted;
    t.fields.floatingLabel = rgb(dark ? paleGold : darkGold);
    t.fields.hint = muted;
    t.fields.border = rgb(dark ? darkFieldLine : lightLine);
    t.fields.focusedBorder = rgb(gold);
    t.fields.errorBorder = rgb(red);

    t.dividers.color = rgb(dark ? darkLine : lightLine);
    return t;
}

// Opaque colours become #rrggbb; any other becomes rgba() with the alpha as an integer 0..255,
// e.g. the primary at 0.08 opacity gives an alpha of about 20.
QString css(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Takes the colour by value and replaces its alpha instead of scaling it, so the result has the
// given opacity whatever the input's alpha was.
QColor alpha(QColor c, qreal opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// The one theme shared by current() and apply(); a function-local static built light on first use,
// so current() before any apply() answers the light theme.
AppTheme &currentTheme()
{
    static AppTheme theme = AppTheme::light();
    return theme;
}

// These strings must match the textRole selectors written by styleSheet(); the return after the
// switch covers a value outside the enum.
QStringView roleName(TextRole role)
{
    switch (role) {
    case TextRole::Body:
        return u"body";
    case TextRole::Muted:
        return u"muted";
    case TextRole::Heading:
        return u"heading";
    case TextRole::Error:
        return u"error";
    case TextRole::OnPrimary:
        return u"onPrimary";
    }
    return u"body";
}

} // namespace

// These three read only scheme.dark, which is why build() may call them as soon as that flag is
// set.
QColor AppTheme::fg() const
{
    return rgb(isDark() ? white : ink);
}

QColor AppTheme::fgMuted() const
{
    return rgb(isDark() ? paleGrey : greyGreen);
}

QColor AppTheme::heading() const
{
    return rgb(isDark() ? paleGold : deepGreen);
}

AppTheme AppTheme::light()
{
    return build(false);
}

AppTheme AppTheme::dark()
{
    return build(true);
}

// Any mode other than Dark gives the light theme.
AppTheme AppTheme::forMode(ThemeMode mode)
{
    return build(mode == ThemeMode::Dark);
}

QPalette AppTheme::palette() const
{
    QPalette p;
    const QColor fgColor = fg();
    const QColor muted = fgMuted();
    // Active and Inactive get identical colours, so a window that loses focus keeps its look.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, scheme.background);
        p.setColor(group, QPalette::WindowText, fgColor);
        p.setColor(group, QPalette::Base, fields.fill);
        p.setColor(group, QPalette::AlternateBase, scheme.surface);
        p.setColor(group, QPalette::Text, fgColor);
        p.setColor(group, QPalette::PlaceholderText, muted);
        p.setColor(group, QPalette::Button, scheme.surface);
        p.setColor(group, QPalette::ButtonText, fgColor);
        p.setColor(group, QPalette::BrightText, scheme.onError);
        p.setColor(group, QPalette::Highlight, rgb(gold));
        p.setColor(group, QPalette::HighlightedText, rgb(darkestGreen));
        p.setColor(group, QPalette::Link, scheme.primary);
        p.setColor(group, QPalette::LinkVisited, scheme.primary);
        p.setColor(group, QPalette::ToolTipBase, isDark() ? rgb(paleGrey) : rgb(ink));
        p.setColor(group, QPalette::ToolTipText, isDark() ? rgb(darkestGreen) : rgb(white));
        p.setColor(group, QPalette::Light, scheme.surface);
        p.setColor(group, QPalette::Midlight, dividers.color);
        p.setColor(group, QPalette::Mid, dividers.color);
        p.setColor(group, QPalette::Dark, fields.border);
        p.setColor(group, QPalette::Shadow, rgb(black));
    }
    // Disabled keeps the backgrounds of the other groups and dims the text roles to fg() at 38 %,
    // the same opacity the disabled push button uses in styleSheet().
    p.setColor(QPalette::Disabled, QPalette::Window, scheme.background);
    p.setColor(QPalette::Disabled, QPalette::Base, fields.fill);
    p.setColor(QPalette::Disabled, QPalette::Button, scheme.surface);
    for (const auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, alpha(fgColor, 0.38));
    p.setColor(QPalette::Disabled, QPalette::Highlight, alpha(rgb(gold), 0.38));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, rgb(darkestGreen));
    return p;
}

// Each block fills its %1, %2, ... placeholders from the arg() list in order; the colours are
// turned into CSS strings once up front.
QString AppTheme::styleSheet() const
{
    const QString fgC = css(fg());
    const QString mutedC = css(fgMuted());
    const QString primaryC = css(scheme.primary);
    const QString hover = css(alpha(scheme.primary, 0.08));
    const QString pressed = css(alpha(scheme.primary, 0.14));
    const QString divider = css(dividers.color);
    const QString surface = css(scheme.surface);
    const QString border = css(fields.border);
    const QString gold = css(fields.focusedBorder);
    const QString red = css(fields.errorBorder);
    const QString fill = css(fields.fill);

    // Fields: the outline counts into the 56 px of a single-line field (style sheets round its
    // 1.5 px up to 2 on each side), which QLineEdit's own size hint would make about 30. AppField paints its own outline and
    // marks its editor so these rules stay off it.
    QString sheet;
    // Placeholders here: %1 fill, %2 text, %3 border, %4 gold for focus and selection, %5 red for
    // a field marked fieldError; the last rule strips the frame from editors inside spin boxes,
    // combo boxes and AppField.
    sheet += uR"(
QToolTip { border: none; padding: 6px 10px; border-radius: 8px; }
QLineEdit, QPlainTextEdit, QTextEdit {
    background: %1; color: %2; border: 1.5px solid %3; border-radius: 12px;
    selection-background-color: %4; selection-color: #06251C; }
QLineEdit { padding: 0px 12px; min-height: 52px; max-height: 52px; }
QPlainTextEdit, QTextEdit { padding: 8px 8px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: %4; }
QLineEdit[fieldError="true"], QPlainTextEdit[fieldError="true"], QTextEdit[fieldError="true"] {
    border-color: %5; }
QAbstractSpinBox QLineEdit, QComboBox QLineEdit,
QLineEdit[appFieldEditor="true"], QPlainTextEdit[appFieldEditor="true"] {
    background: transparent; border: none; border-radius: 0px; padding: 0px;
    min-height: 0px; max-height: 16777215px; }
)"_s.arg(fill, fgC, border, gold, red);

    // Flat text buttons in the primary colour; hover and press tint the background with the
    // primary at 8 % and 14 %, and disabled text is fg() at 38 %.
    sheet += uR"(
QPushButton { background: transparent; color: %1; border: none; border-radius: 20px;
    padding: 0px 14px; min-height: 40px; }
QPushButton:hover { background: %2; }
QPushButton:pressed { background: %3; }
QPushButton:disabled { color: %4; }
)"_s.arg(primaryC, hover, pressed, css(alpha(fg(), 0.38)));

    // A tab shows only a 3 px bottom border as its indicator; drawBase is turned off so the pane's
    // top border alone draws the divider.
    sheet += uR"(
QTabWidget::pane { border: none; border-top: 1px solid %1; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab { background: transparent; color: %2; border: none;
    border-bottom: 3px solid transparent; padding: 10px 18px; min-height: 26px; }
QTabBar::tab:selected { color: %3; border-bottom-color: %4; }
QTabBar::tab:hover:!selected { color: %5; }
)"_s.arg(divider, css(tabs.unselectedLabel), css(tabs.selectedLabel), css(tabs.indicator), fgC);

    // add-line and sub-line get zero size, so scroll bars have no arrow buttons; frameShape 4 and
    // 5 are QFrame::HLine and QFrame::VLine, so separator lines take the divider colour.
    sheet += uR"(
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 32px; }
QScrollBar::handle:hover { background: %2; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QMenu { background: %3; color: %4; border: 1px solid %1; border-radius: 12px; padding: 6px; }
QMenu::item { padding: 8px 18px; border-radius: 8px; }
QMenu::item:selected { background: %5; }
QMenu::separator { height: 1px; background: %1; margin: 4px 8px; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { color: %1; }
)"_s.arg(divider, mutedC, surface, fgC, hover);

    // Matches the property set by setTextRole(); the error role takes fields.errorBorder, which is
    // red in both themes.
    sheet += uR"(
QLabel[textRole="body"] { color: %1; }
QLabel[textRole="muted"] { color: %2; }
QLabel[textRole="heading"] { color: %3; }
QLabel[textRole="error"] { color: %4; }
QLabel[textRole="onPrimary"] { color: %5; }
)"_s.arg(fgC, mutedC, css(heading()), red, css(scheme.onPrimary));
    return sheet;
}

const AppTheme &AppTheme::current()
{
    return currentTheme();
}

// The shared theme is overwritten in place, so a reference obtained from current() earlier sees
// the new values.
void AppTheme::apply(ThemeMode mode)
{
    currentTheme() = forMode(mode);
    const AppTheme &theme = currentTheme();

    // Without a QApplication only the shared theme changes; the signal below is still emitted.
    if (qApp) {
        // Once per application: the style sheet wraps the style, so the application's style is
        // not ours to recognise later.
        static QPointer<AppStyle> style;
        // The QPointer turns null once the application deletes the style it owns, and the next
        // apply() then creates and installs a new one.
        if (!style) {
            style = new AppStyle;
            QApplication::setStyle(style);
        }
        // The application font is reset on every apply, to 14 px Cairo at weight 400.
        QFont font = AppFont::cairo(14);
        QApplication::setFont(font);
        QApplication::setPalette(theme.palette());
        qApp->setStyleSheet(theme.styleSheet());
    }
    // Emitted last, after palette and style sheet are in place, so a listener reading current() or
    // the palette gets the new theme.
    Q_EMIT ThemeNotifier::instance()->themeChanged();
}

// A function-local static without a parent, created on the first call and alive until exit.
ThemeNotifier *ThemeNotifier::instance()
{
    static ThemeNotifier notifier;
    return &notifier;
}

// widget must not be null; it is dereferenced without a check.
void setTextRole(QWidget *widget, TextRole role)
{
    widget->setProperty("textRole", roleName(role).toString());
    // A property selector is matched at polish time only. A widget not polished yet matches it
    // when it is (before it is first shown or measured): polishing it now would be done twice.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    // Unpolish and polish again re-evaluate the property selector, so an already shown label takes
    // the new role's colour at once.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

namespace AppFont {

namespace {

// The resolution Qt turns a point size into pixels with, when a font is not drawn on a device of
// its own.
qreal logicalDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Rounded to whole dots, e.g. a screen reporting 96.2 gives 96; with no screen 96 is used.
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

QFont sized(QStringView family, qreal pixelSize, int weight)
{
    QFont f(family.toString());
    // Sizes within 0.01 of a whole number, and sizes up to 1, are set in pixels (at least 1); any
    // other becomes points, e.g. 13.5 px at 96 dpi is 13.5 × 72 / 96 = 10.125 pt.
    if (pixelSize <= 1 || qAbs(pixelSize - qRound(pixelSize)) < 0.01)
        f.setPixelSize(qMax(1, qRound(pixelSize)));
    else
        f.setPointSizeF(pixelSize * 72 / logicalDpi());
    // Weights outside 100..900 are clamped, e.g. 1000 gives 900.
    f.setWeight(QFont::Weight(qBound(100, weight, 900)));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace

QFont cairo(qreal pixelSize, int weight)
{
    return sized(cairoFamily, pixelSize, weight);
}

QFont poppins(qreal pixelSize, int weight)
{
    return sized(poppinsFamily, pixelSize, weight);
}

// The inverse of sized(): a pixel-sized font answers its pixel size, and a point-sized one
// converts back, e.g. 10.125 pt at 96 dpi gives 10.125 × 96 / 72 = 13.5.
qreal pixelSize(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * logicalDpi() / 72;
}

} // namespace AppFont
