/*
 * Builds the page that holds the user while a newer program is required: a centred column with
 * logo, brand title, heading, hint, a note with the current and required versions, and one gold
 * action button. refresh() fills every text from the session's update info and picks the button's
 * label and icon; it runs at construction, on each theme change and on each session change. A
 * click goes through open(), which asks launchTarget() for a target built afresh from the session
 * and hands it to the external-link opener, or does nothing when there is none.
 */
#include "features/auth/force_update_screen.h"

#include "core/l10n/app_strings.h"
#include "core/network/external_link.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/session_view.h"
#include "core/widgets/state_blocks.h"
#include "features/auth/auth_widgets_p.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ForceUpdateScreen::ForceUpdateScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"ForceUpdateScreen"_s);
    auto *page = new QHBoxLayout(this);
    page->setContentsMargins(24, 36, 24, 24);
    // On a desktop-wide window the column keeps a readable width in the middle.
    auto *content = new QWidget(this);
    content->setMaximumWidth(maxContentWidth);
    page->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This stretch and the one after the note share the free height, so the text block sits in the
    // middle while the button, added below the second stretch, stays at the bottom.
    column->addStretch(1);

    column->addWidget(new AuthWidgets::LogoLabel(96, 28, this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_title = AuthWidgets::brandTitle(34, this);
    setTextRole(m_title, TextRole::Heading);
    column->addWidget(m_title);
    column->addSpacing(20);

    m_heading = new QLabel(this);
    m_heading->setObjectName(u"updateRequired"_s);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setWordWrap(true);
    m_heading->setFont(AppFont::cairo(22, 800));
    setTextRole(m_heading, TextRole::Heading);
    column->addWidget(m_heading);
    column->addSpacing(12);

    m_hint = new ParagraphLabel(QString(), this);
    m_hint->setObjectName(u"updateHint"_s);
    m_hint->setFont(AppFont::cairo(14, 500));
    m_hint->setLineHeight(1.6);
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setTextRole(TextRole::Muted);
    column->addWidget(m_hint);
    column->addSpacing(16);

    m_note = new NoteBox(QString(), this);
    m_note->setObjectName(u"versionNote"_s);
    column->addWidget(m_note);
    column->addStretch(1);

    m_button = new GoldButton(QString(), this);
    m_button->setObjectName(u"updateButton"_s);
    column->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] { open(); });
    connect(ThemeNotifier::instance(),
            &ThemeNotifier::themeChanged,
            this,
            &ForceUpdateScreen::refresh);

    // Only when a session view is found here is the page refilled on session changes; otherwise
    // only theme changes re-run refresh().
    if (SessionView *session = SessionView::of(this))
        connect(session, &SessionView::changed, this, &ForceUpdateScreen::refresh);
    refresh();
}

ForceUpdateScreen::~ForceUpdateScreen() = default;

void ForceUpdateScreen::refresh()
{
    const SessionView *session = SessionView::of(this);
    // With no session the strings take the Arabic setting and the update info is empty, so both
    // versions and the update address are blank.
    const S s(!session || session->isAr());
    const SessionView::UpdateInfo info = session ? session->updateInfo()
                                                 : SessionView::UpdateInfo{};
    m_heading->setText(s(u"updateRequired"));
    m_hint->setText(s(u"updateHint"));
    // With appVersion "1.2" and requiredVersion "1.4" the note reads the current-version label, ":
    // 1.2", a line break, then the required-version label and ": 1.4".
    m_note->setText(s(u"currentVersion") + u": "_s + info.appVersion + u"\n"_s
                    + s(u"requiredVersion") + u": "_s + info.requiredVersion);
    // m_updates turns on for any non-empty update address; the address itself is checked only in
    // launchTarget().
    m_updates = !info.updateUrl.isEmpty();
    const QString label = m_updates ? s(u"updateNow") : s(u"callSupport");
    m_button->setText(label);
    m_button->setAccessibleName(label);
    // The icon is drawn in the theme's onPrimary colour, so the theme-change connection is what
    // keeps it matching the button.
    m_button->setIcon(glyphIcon(m_updates ? AuthWidgets::downloadGlyph : AuthWidgets::phoneGlyph,
                                AppTheme::current().scheme.onPrimary,
                                16));
}

std::optional<QString> ForceUpdateScreen::launchTarget() const
{
    const SessionView *session = SessionView::of(this);
    const SessionView::UpdateInfo info = session ? session->updateInfo()
                                                 : SessionView::UpdateInfo{};
    // A non-empty update address decides alone: if it fails the check below the result is empty,
    // and the support number is not tried.
    if (!info.updateUrl.isEmpty()) {
        // Only a web address is opened: anything else could start another program.
        const QUrl url(info.updateUrl, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // An address with the ftp scheme fails here, and so does an https address with no host;
        // the scheme is compared in lower case.
        if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
            return std::nullopt;
        return url.toString(QUrl::FullyEncoded);
    }
    QString number = info.supportPhone;
    // Every whitespace character is dropped, so "12 34" becomes "tel:1234"; a number made only of
    // blanks gives nothing.
    number.removeIf([](QChar c) { return c.isSpace(); });
    if (number.isEmpty())
        return std::nullopt;
    return u"tel:"_s + number;
}

void ForceUpdateScreen::open()
{
    if (const std::optional<QString> target = launchTarget())
        openExternalLink(*target, this);
}
