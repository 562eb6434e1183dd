/*
 * Builds the support page: a single kind tile, a subject, a five-line message, an optional phone
 * field prefilled from the signed-in user, and a send button. Outside the shell it also has its
 * own title bar, with a call button when the public settings hold a support number. send checks
 * the input, posts the kind, subject, message and E.164 phone to /support/messages, and on success
 * shows a notice and leaves the page: it goes home inside the shell or pops the route outside it.
 * m_sending and the button's busy state stop a second send while one runs, and an owner guard is
 * tested after the request before the screen is touched.
 */
#include "features/more/support_screen.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/l10n/app_strings.h"
#include "core/models/json_read.h"
#include "core/network/external_link.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_form.h"
#include "core/widgets/page_title_bar.h"
#include "core/widgets/phone_field.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "features/common/shell_layout.h"
#include "features/more/more_requests.h"
#include "features/more/more_widgets_p.h"

#include "lookup/lookup.h"
#include "router/router.h"

#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int maxWidth = 440;
// Route taken after a successful send when the page sits inside the shell.
const QString homePath = u"/home"_s;

// A selectable kind: a radio mark (dark gold when selected, muted otherwise), the title and a
// muted hint under it.
class KindTile final : public QAbstractButton
{
public:
    KindTile(const QString &kind, const QString &title, const QString &hint, QWidget *parent)
        : QAbstractButton(parent)
        , m_hint(hint)
    {
        setObjectName(u"kindTile_"_s + kind);
        setProperty("kind", kind);
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(hint);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Stretches across the card width while keeping the 52-pixel height from sizeHint.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {240, 52}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme &theme = AppTheme::current();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor mark = isChecked() ? QColor::fromRgba(AppPalette::darkGold) : theme.fgMuted();
        // The 20-pixel ring sits at the leading edge: 2 pixels in from the left, or at width - 22
        // when right to left.
        const QRectF ring(rtl ? width() - 22 : 2, height() / 2.0 - 10, 20, 20);
        p.setPen(QPen(hasFocus() ? QColor::fromRgba(AppPalette::gold) : mark, 2));
        p.setBrush(Qt::NoBrush);
        // Inset by one pixel so the 2-pixel pen is not clipped by the ring's box.
        p.drawEllipse(ring.adjusted(1, 1, -1, -1));
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
            // A 10-pixel dot, inset 5 on each side of the ring, marks the selected kind.
            p.drawEllipse(ring.adjusted(5, 5, -5, -5));
        }
        // The 34 pixels reserved on the ring's side leave a gap between the mark and the text.
        const QRectF texts = rtl ? QRectF(0, 0, width() - 34, height())
                                 : QRectF(34, 0, width() - 34, height());
        // AlignAbsolute keeps Right meaning the right edge; without it Qt would mirror the
        // alignment again in right-to-left layouts.
        const Qt::Alignment side = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        p.setFont(AppFont::cairo(14, 700));
        p.setPen(theme.fg());
        // The title is bottom-aligned in the upper half and the hint top-aligned in the lower
        // half, so the two lines meet at the middle, each kept 4 pixels from the outer edge.
        p.drawText(texts.adjusted(0, 4, 0, -height() / 2.0), side | Qt::AlignBottom, text());
        p.setFont(AppFont::cairo(12, 400));
        p.setPen(theme.fgMuted());
        p.drawText(texts.adjusted(0, height() / 2.0, 0, -4), side | Qt::AlignTop, m_hint);
    }

private:
    QString m_hint;
};

} // namespace

SupportScreen::SupportScreen(const QString &kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_form(new AppForm(this))
    , m_phone(new PhoneEditingController(std::nullopt, this))
{
    setObjectName(u"SupportScreen"_s);
    m_api = published<ApiClient>(parent);
    m_session = SessionView::of(parent);
    // Arabic is the default wording when there is no session.
    const S s(!m_session || m_session->isAr());
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // Inside the shell its top bar shows the title, and there is no call button.
    if (!ShellLayout::inShellOf(parent ? parent : this))
        page->addWidget(buildTitleBar(s));
    page->addWidget(MoreWidgets::formScroll(buildForm(s), maxWidth, this), 1);
    // A kind with no tile leaves every tile unchecked, but m_kind still keeps it and send posts
    // it.
    selectKind(m_kind);
    // Runs once control returns to the event loop, after construction; it writes the phone only
    // when the user has a non-empty one.
    QTimer::singleShot(0, this, &SupportScreen::takeUsersPhone);
}

PageTitleBar *SupportScreen::buildTitleBar(const S &s)
{
    m_bar = new PageTitleBar(s(u"support"), this);
    // The number is read once here and captured by value; with no session, or no text under
    // support_phone, no call button is added.
    const QString number = m_session ? JsonRead::asText(
                                           m_session->publicSettings().value(u"support_phone"_s))
                                           .value_or(QString())
                                     : QString();
    if (!number.isEmpty()) {
        m_call = m_bar->addAction(glyphIcon(MoreWidgets::phoneGlyph,
                                            AppTheme::current().appBar.foreground,
                                            18),
                                  s(u"callSupport"),
                                  u"callSupportButton"_s);
        connect(m_call, &QToolButton::clicked, this, [this, number] { call(number); });
    }
    return m_bar;
}

QWidget *SupportScreen::buildForm(const S &s)
{
    auto *column = new QWidget;
    auto *fields = new QVBoxLayout(column);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    auto *kinds = new SoftCard;
    kinds->setObjectName(u"kindCard"_s);
    kinds->contentLayout()->addWidget(
        kindTile(u"support"_s, s(u"supportKind"), s(u"supportKindHint")));
    fields->addWidget(kinds);

    // Only the phone field joins m_form; the subject has no check, and the message's emptiness is
    // checked by hand in send.
    m_subject = new AppField(s(u"subject"), {.hint = s(u"subjectHint")}, column);
    m_subject->setObjectName(u"subjectField"_s);
    fields->addWidget(m_subject);
    m_message = new AppField(s(u"message"),
                             {.hint = s(u"messageHint"), .maxLines = 5, .minLines = 5},
                             column);
    m_message->setObjectName(u"messageField"_s);
    fields->addWidget(m_message);
    // Marked as not required, and it is the only field m_form validates.
    m_phoneField = new PhoneField(s.isAr(), m_phone, s, {.isRequired = false}, column);
    m_phoneField->setObjectName(u"phoneField"_s);
    fields->addWidget(m_phoneField);
    m_form->addField(m_phoneField);

    m_send = new GoldButton(s(u"sendMessage"), column);
    m_send->setObjectName(u"sendMessageButton"_s);
    m_send->setAccessibleName(s(u"sendMessage"));
    // Re-run on each theme change so that the icon follows the theme's onPrimary colour.
    const auto paintSendIcon = [this] {
        m_send->setIcon(
            glyphIcon(MoreWidgets::paperPlaneGlyph, AppTheme::current().scheme.onPrimary, 16));
    };
    paintSendIcon();
    fields->addSpacing(4);
    fields->addWidget(m_send);
    fields->addStretch(1);
    connect(m_send, &QAbstractButton::clicked, this, [this] {
        startTask(send(), "support screen send");
    });
    connect(ThemeNotifier::instance(), &ThemeNotifier::themeChanged, this, paintSendIcon);
    return column;
}

SupportScreen::~SupportScreen() = default;

QAbstractButton *SupportScreen::kindTile(const QString &kind,
                                         const QString &title,
                                         const QString &hint)
{
    auto *tile = new KindTile(kind, title, hint, this);
    // The kind is captured by value so that each tile selects its own kind.
    connect(tile, &QAbstractButton::clicked, this, [this, kind] { selectKind(kind); });
    m_kindTiles.append(tile);
    return tile;
}

QAbstractButton *SupportScreen::kindButton(const QString &kind) const
{
    for (QAbstractButton *tile : m_kindTiles) {
        if (tile->property("kind").toString() == kind)
            return tile;
    }
    // Returns nullptr when no tile carries that kind.
    return nullptr;
}

void SupportScreen::selectKind(const QString &kind)
{
    m_kind = kind;
    for (QAbstractButton *tile : std::as_const(m_kindTiles))
        tile->setChecked(tile->property("kind").toString() == kind);
}

void SupportScreen::takeUsersPhone()
{
    const std::optional<AppUser> user = m_session ? m_session->user() : std::nullopt;
    if (user && user->phone && !user->phone->isEmpty())
        m_phone->setValue(*user->phone);
}

void SupportScreen::call(const QString &number)
{
    // Nothing opens when telLink yields no link for the number.
    if (const std::optional<QString> link = MoreRequests::telLink(number))
        openExternalLink(*link, this);
}

void SupportScreen::setSending(bool sending)
{
    m_sending = sending;
    m_send->setBusy(sending);
}

QCoro::Task<> SupportScreen::send()
{
    // A press while a send runs returns at once, before any check or flash.
    if (m_sending)
        co_return;
    const S s(SessionView::isArOf(this));
    // The message is checked by hand because it is not in m_form; whitespace alone counts as
    // empty.
    if (m_message->text().trimmed().isEmpty()) {
        showAppFlash(this, s(u"required"));
        co_return;
    }
    if (!m_form->validate())
        co_return;
    // With the client gone, the press does nothing and shows nothing.
    if (!m_api)
        co_return;
    ApiClient *api = m_api;
    // Taken before the await and tested after it; when it fails, the screen is left untouched,
    // with neither the error flash nor the busy reset.
    const OwnerGuard guard(this);
    setSending(true);
    JsonBody body = MoreRequests::supportBody(m_kind,
                                              m_subject->text(),
                                              m_message->text(),
                                              m_phone->e164());
    bool sent = false;
    try {
        co_await api->postBody(u"/support/messages"_s, std::move(body));
        sent = true;
    } catch (const ApiException &error) {
        if (guard)
            showAppFlash(this, error);
    }
    if (!guard)
        co_return;
    // Runs on failure too, so the button becomes usable again for a retry.
    setSending(false);
    if (!sent)
        co_return;
    showAppSuccess(this, s(u"supportSent"));
    // Inside the shell the page goes home; outside it the route is popped only when there is one
    // to pop, and otherwise the page stays.
    if (Router *router = Router::of(this)) {
        if (ShellLayout::inShellOf(this))
            router->go(homePath);
        else if (router->canPop())
            router->pop();
    }
}
