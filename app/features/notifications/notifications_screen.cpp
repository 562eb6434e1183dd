#include "features/notifications/notifications_screen.h"

#include "core/api/start_task.h"
#include "core/l10n/app_strings.h"
#include "core/network/http_client.h"
#include "core/state/notification_inbox.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/load_status.h"
#include "core/widgets/page_title_bar.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "data/server_reads.h"
#include "features/notifications/notification_list.h"
#include "lookup/lookup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Glyphs of the bundled icon font.
constexpr Glyph bellGlyph{0xF0F3, GlyphFont::Solid};
constexpr Glyph checkDoubleGlyph{0xF560, GlyphFont::Solid};
constexpr Glyph envelopeOpenGlyph{0xF2B6, GlyphFont::Solid};

// One notification's card: a bell while unread, an open envelope once read; the title over the
// body. Every row of the list is built here.
SoftCard *noteCard(const AppNote &note, QWidget *parent)
{
    auto *card = new SoftCard(parent);
    card->setObjectName(u"noteCard"_s);
    card->setTappable(true);
    card->setAccessibleName(note.title);
    card->setProperty("noteId", note.id);
    card->setProperty("read", note.isRead());
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    const Glyph glyph = note.isRead() ? envelopeOpenGlyph : bellGlyph;
    row->addWidget(glyphLabel(glyph, QColor::fromRgba(AppPalette::gold), 20, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // Text from the server: plain, from the reading side of the interface whatever its script.
    auto *title = new ParagraphLabel(note.title, card);
    title->setObjectName(u"noteTitle"_s);
    title->setFont(AppFont::cairo(15, 700));
    title->setLineHeight(1.4);
    title->setTextRole(TextRole::Heading);
    texts->addWidget(title);
    auto *body = new ParagraphLabel(note.body, card);
    body->setObjectName(u"noteBody"_s);
    body->setFont(AppFont::cairo(13, 400));
    body->setLineHeight(1.45);
    body->setTextRole(TextRole::Muted);
    texts->addWidget(body);
    row->addLayout(texts, 1);
    card->contentLayout()->addLayout(row);
    return card;
}

} // namespace

NotificationsScreen::NotificationsScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"NotificationsScreen"_s);
    if (Lookup *found = Lookup::of(parent)) {
        if (found->has<HttpClient>())
            m_api = found->get<HttpClient>();
        if (found->has<NotificationInbox>())
            m_inbox = found->get<NotificationInbox>();
    }
    const S s(SessionView::isArOf(this));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    m_bar = new PageTitleBar(s(u"notifications"), this);
    m_markAll = m_bar->addAction(glyphIcon(checkDoubleGlyph,
                                           AppTheme::current().appBar.foreground,
                                           18),
                                 s(u"markAllRead"),
                                 u"markAllReadButton"_s);
    connect(m_markAll, &QToolButton::clicked, this, [this] {
        startTask(markAllRead(), "notifications screen markAllRead");
    });
    page->addWidget(m_bar);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"notificationsScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(u"notificationsList"_s);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(16, 12, 16, 28);
    m_rows->setSpacing(8);
    m_rows->addStretch(1);
    scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    m_status = new LoadStatus(scroll, this);
    m_status->setEmptyMessage(s(u"empty"));
    m_status->setEmptyIcon(AppIconKind::Bell);
    m_status->setRetryLabel(s(u"retry"));
    connect(m_status, &LoadStatus::retry, this, [this] {
        startTask(load(), "notifications screen load");
    });
    page->addWidget(m_status, 1);
    refreshStatus();
    startTask(open(), "notifications screen open");
}

NotificationsScreen::~NotificationsScreen()
{
    // Leaving the page, by going back or by any other navigation.
    if (m_inbox)
        m_inbox->markInboxClosed();
}

QList<QWidget *> NotificationsScreen::cards() const
{
    return m_list->findChildren<QWidget *>(u"noteCard"_s, Qt::FindDirectChildrenOnly);
}

QCoro::Task<> NotificationsScreen::open()
{
    const OwnerGuard guard(this);
    if (QPointer<NotificationInbox> inbox = m_inbox) {
        co_await inbox->acknowledge();
        if (!guard)
            co_return;
    }
    co_await load();
}

QCoro::Task<> NotificationsScreen::load()
{
    const OwnerGuard guard(this);
    m_loading = true;
    refreshStatus();
    Loaded<AppNote> loaded = co_await NotificationList::fetch(m_api, std::nullopt);
    if (!guard)
        co_return;
    const bool replaced = loaded.value.has_value();
    if (const std::optional<ApiException> flash = takeOutcome(std::move(loaded), m_notes, m_error))
        showAppFlash(this, *flash);
    if (replaced)
        rebuildCards();
    m_loading = false;
    refreshStatus();
    Q_EMIT loadFinished();
}

void NotificationsScreen::rebuildCards()
{
    // Later, not now: a rebuild can come from within a card's own tap.
    for (QWidget *card : cards()) {
        card->setObjectName(QString());
        card->hide();
        card->deleteLater();
    }
    int row = 0;
    for (const AppNote &note : std::as_const(m_notes)) {
        SoftCard *card = noteCard(note, m_list);
        const qint64 id = note.id;
        connect(card, &SoftCard::tapped, this, [this, id] {
            startTask(markRead(id), "notifications screen markRead");
        });
        m_rows->insertWidget(row++, card);
    }
}

void NotificationsScreen::refreshStatus()
{
    // A failure with notifications listed is a flash; the error panel only stands in for nothing.
    std::optional<QString> error;
    if (m_error && m_notes.isEmpty())
        error = appErrorMessage(*m_error);
    m_status->setState(m_loading, error, m_notes.isEmpty());
}

QCoro::Task<> NotificationsScreen::markRead(qint64 id)
{
    const OwnerGuard guard(this);
    const std::optional<ApiException> failure = co_await NotificationList::markRead(m_api, id);
    if (guard)
        co_await reloadAfterMarking(failure);
}

QCoro::Task<> NotificationsScreen::markAllRead()
{
    const OwnerGuard guard(this);
    const QPointer<NotificationInbox> inbox = m_inbox;
    if (!inbox)
        co_return;
    const std::optional<ApiException> failure = co_await inbox->markAllRead();
    if (guard)
        co_await reloadAfterMarking(failure);
}

QCoro::Task<> NotificationsScreen::reloadAfterMarking(std::optional<ApiException> failure)
{
    if (failure) {
        // The list stays as it was.
        showAppFlash(this, *failure);
        co_return;
    }
    co_await load();
}
