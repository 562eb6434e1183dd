/*
 * Builds the settings page from two cards, language and theme, each holding a pair of choice
 * buttons in a wrapping row. A tap only asks the session to change the locale or the theme. Which
 * button shows as selected is then set by refresh, which runs on the session's changed signal and
 * on every theme change, and which also retranslates the title, headings and labels. Without a
 * session, taps do nothing and the page shows Arabic and the light theme.
 */
#include "features/more/settings_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/page_title_bar.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "features/common/shell_layout.h"
#include "features/more/more_widgets_p.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Widest the scrolled card column may grow, passed to formScroll; two 148-pixel buttons plus the
// 8-pixel gap need 304 of it.
constexpr int maxWidth = 440;

// 148 x 44, rounded; gold with a dark-gold border and dark-green label when selected, otherwise
// the card colour with a light border and the theme's text colour.
class ChoiceButton final : public QAbstractButton
{
public:
    ChoiceButton(const QString &label, std::optional<Glyph> glyph, QWidget *parent)
        : QAbstractButton(parent)
        , m_glyph(glyph)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        // One of each pair (the pair shares a row): a radio button to screen readers.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(148, 44);
        setFont(AppFont::cairo(13, 800));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = AppTheme::current().isDark();
        const bool selected = isChecked();
        const QColor fill = QColor::fromRgba(selected ? AppPalette::gold
                                             : dark   ? AppPalette::darkField
                                                      : AppPalette::white);
        const QColor border = QColor::fromRgba(selected ? AppPalette::darkGold
                                               : dark   ? AppPalette::darkLine
                                                        : AppPalette::lightLine);
        const QColor ink = selected ? QColor::fromRgba(AppPalette::darkestGreen)
                                    : AppTheme::current().fg();
        // Insets by half the 1.5-pixel pen so the whole border stroke stays inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        // Focus shows as a gold border in place of the usual one, whether or not the button is
        // selected.
        p.setPen(QPen(hasFocus() ? QColor::fromRgba(AppPalette::gold) : border, 1.5));
        p.setBrush(fill);
        p.drawRoundedRect(r, 12, 12);

        const QFontMetricsF fm(font());
        const qreal textWidth = fm.horizontalAdvance(text());
        // The glyph takes 13 pixels plus an 8-pixel gap, and icon and text are centred as one
        // block: with 60 pixels of text, total is 81 and x = 74 - 40.5 = 33.5.
        const qreal total = textWidth + (m_glyph ? 13 + 8 : 0);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const qreal x = r.center().x() - total / 2;
        if (m_glyph) {
            // Left to right, the icon leads at x and the text starts 21 further on (54.5 in the
            // example); right to left, the text stays at x and the icon moves to the block's far
            // end, x + total - 13.
            const QRectF icon(rtl ? x + total - 13 : x, r.center().y() - 6.5, 13, 13);
            glyphIcon(*m_glyph, ink, 13).paint(&p, icon.toAlignedRect());
        }
        const QRectF label(rtl || !m_glyph ? x : x + 21, r.top(), textWidth, r.height());
        p.setPen(ink);
        p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    std::optional<Glyph> m_glyph;
};

} // namespace

SettingsScreen::SettingsScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"SettingsScreen"_s);
    m_session = SessionView::of(parent);
    const S s(!m_session || m_session->isAr());

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    if (!ShellLayout::inShellOf(parent ? parent : this)) {
        // The title bar is only built outside the shell, so m_bar stays null inside it and refresh
        // skips it.
        m_bar = new PageTitleBar(s(u"settings"), this);
        page->addWidget(m_bar);
    }

    // Both setters drop the tap when the session is gone, since m_session is a guarded pointer and
    // may be null.
    const auto setLocale = [this](const QString &code) {
        if (m_session)
            m_session->setLocale(code);
    };
    const auto setTheme = [this](ThemeMode mode) {
        if (m_session)
            m_session->setTheme(mode);
    };
    // Each language is named in its own script, whatever the interface language.
    m_arabic = choice(
        u"العربية"_s, [setLocale] { setLocale(u"ar"_s); }, false, {}, this);
    m_english = choice(
        u"English"_s, [setLocale] { setLocale(u"en"_s); }, false, {}, this);
    // Theme labels come from the strings table and are retranslated in refresh; every button
    // starts unchecked and refresh marks the current ones.
    m_light = choice(
        s(u"light"), [setTheme] { setTheme(ThemeMode::Light); }, false, MoreWidgets::sunGlyph, this);
    m_dark = choice(
        s(u"dark"), [setTheme] { setTheme(ThemeMode::Dark); }, false, MoreWidgets::moonGlyph, this);

    auto *column = new QWidget;
    auto *cards = new QVBoxLayout(column);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(14);
    // Each card reparents its pair into its own row, so auto-exclusivity only links the two
    // buttons of one pair rather than all four children of this screen.
    cards->addWidget(card(MoreWidgets::languageGlyph, &m_languageHeading, {m_arabic, m_english}));
    cards->addWidget(card(MoreWidgets::moonGlyph, &m_themeHeading, {m_light, m_dark}));
    cards->addStretch(1);
    page->addWidget(MoreWidgets::formScroll(column, maxWidth, this), 1);

    if (m_session)
        connect(m_session, &SessionView::changed, this, &SettingsScreen::refresh);
    // Refresh also runs on theme changes and ends with update(), because ChoiceButton reads its
    // colours from the current theme when it paints.
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, &SettingsScreen::refresh);
    // Sets the initial headings and marks the checked buttons, which choice left all unchecked.
    refresh();
}

SettingsScreen::~SettingsScreen() = default;

QAbstractButton *SettingsScreen::choice(const QString &label,
                                        std::function<void()> onTap,
                                        bool selected,
                                        std::optional<Glyph> glyph,
                                        QWidget *parent)
{
    auto *button = new ChoiceButton(label, glyph, parent);
    button->setChecked(selected);
    // Tapping the selected choice sets the same value again; the session decides what shows.
    connect(button, &QAbstractButton::clicked, button, [button, onTap = std::move(onTap)] {
        // Flips back the check state the click just toggled, so the marked button is left for
        // refresh to set once the session reports the new value.
        button->setChecked(!button->isChecked());
        onTap();
    });
    return button;
}

QWidget *SettingsScreen::card(Glyph glyph, QLabel **heading, const QList<QAbstractButton *> &choices)
{
    auto *card = new SoftCard;
    QVBoxLayout *inside = card->contentLayout();
    inside->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(glyphLabel(glyph, QColor::fromRgba(AppPalette::gold), 16, card));
    *heading = MoreWidgets::textLabel(QString(), 15, 800, card);
    setTextRole(*heading, TextRole::Heading);
    head->addWidget(*heading, 1);
    inside->addLayout(head);
    auto *row = new QWidget(card);
    // Wraps the buttons onto a second row when the card is too narrow for both side by side.
    auto *flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QAbstractButton *button : choices) {
        button->setParent(row);
        flow->addWidget(button);
    }
    inside->addWidget(row);
    return card;
}

QAbstractButton *SettingsScreen::choiceButton(const QString &value) const
{
    if (value == u"ar")
        return m_arabic;
    if (value == u"en")
        return m_english;
    // Anything other than "ar", "en" or "dark", including "light" or an unknown value, returns the
    // light button.
    return value == u"dark" ? m_dark : m_light;
}

void SettingsScreen::refresh()
{
    // Without a session the page shows Arabic and light, matching the constructor's default
    // wording.
    const bool ar = !m_session || m_session->isAr();
    const S s(ar);
    const bool dark = m_session && m_session->themeMode() == ThemeMode::Dark;
    if (m_bar)
        m_bar->setTitle(s(u"settings"));
    m_languageHeading->setText(s(u"language"));
    m_themeHeading->setText(s(u"theme"));
    m_light->setText(s(u"light"));
    m_light->setAccessibleName(s(u"light"));
    m_dark->setText(s(u"dark"));
    m_dark->setAccessibleName(s(u"dark"));
    // Each pair is set explicitly both ways, so exactly one button of each pair ends up checked.
    m_arabic->setChecked(ar);
    m_english->setChecked(!ar);
    m_light->setChecked(!dark);
    m_dark->setChecked(dark);
    update();
}
