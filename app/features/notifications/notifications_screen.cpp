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
#include "core/widgets/recycled_list.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "data/server_reads.h"
#include "features/notifications/notification_list.h"
#include "lookup/lookup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Glyphs of the bundled icon font.
constexpr Glyph bellGlyph{0xF0F3, GlyphFont::Solid};
constexpr Glyph checkDoubleGlyph{0xF560, GlyphFont::Solid};
constexpr Glyph envelopeOpenGlyph{0xF2B6, GlyphFont::Solid};
constexpr int cardGlyphSize = 20;

// A card's glyph, as glyphLabel draws it.
QPixmap glyphOf(Glyph glyph, const QWidget *context)
{
    return glyphIcon(glyph, QColor::fromRgba(AppPalette::gold), cardGlyphSize)
        .pixmap(QSize(cardGlyphSize, cardGlyphSize), context->devicePixelRatioF());
}

// One notification's card: a bell while unread, an open envelope once read; the title over the
// body. Made empty and bound to a notification as the list scrolls to it.
class NoteCard final : public QWidget
{
public:
    // The two glyphs are drawn once for all the cards of a list (glyphOf).
    NoteCard(const QPixmap &unreadGlyph, const QPixmap &readGlyph, QWidget *parent)
        : QWidget(parent)
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        m_card = new SoftCard(this);
        m_card->setObjectName(u"noteCard"_s);
        m_card->setTappable(true);
        outer->addWidget(m_card);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        m_unreadGlyph = pictureLabel(unreadGlyph);
        m_readGlyph = pictureLabel(readGlyph);
        row->addWidget(m_unreadGlyph, 0, Qt::AlignTop);
        row->addWidget(m_readGlyph, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        // Text from the server: plain, from the reading side of the interface whatever its script,
        // each paragraph in the direction of its own first letter.
        m_title = new ParagraphLabel(QString(), m_card);
        m_title->setObjectName(u"noteTitle"_s);
        m_title->setFont(AppFont::cairo(15, 700));
        m_title->setLineHeight(1.4);
        m_title->setTextRole(TextRole::Heading);
        m_title->setDirectionFromText(true);
        texts->addWidget(m_title);
        m_body = new ParagraphLabel(QString(), m_card);
        m_body->setObjectName(u"noteBody"_s);
        m_body->setFont(AppFont::cairo(13, 400));
        m_body->setLineHeight(1.45);
        m_body->setTextRole(TextRole::Muted);
        m_body->setDirectionFromText(true);
        texts->addWidget(m_body);
        row->addLayout(texts, 1);
        m_card->contentLayout()->addLayout(row);
        // Not hidden, so that the layout counts them also in the card that only measures and is
        // never shown.
        for (QWidget *part : std::initializer_list<QWidget *>{m_card, m_title, m_body})
            part->setVisible(true);
    }

    void bind(const AppNote &note)
    {
        m_id = note.id;
        m_card->setAccessibleName(note.title);
        m_card->setProperty("noteId", note.id);
        m_card->setProperty("read", note.isRead());
        showTexts(note);
    }

    // What decides the card's height; the card that only measures shows no more.
    void showTexts(const AppNote &note)
    {
        m_unreadGlyph->setVisible(!note.isRead());
        m_readGlyph->setVisible(note.isRead());
        m_title->setText(note.title);
        m_body->setText(note.body);
    }

    // The height the card takes `width` wide, as it shows now.
    int heightFor(int width)
    {
        for (QLayout *layout : findChildren<QLayout *>())
            layout->invalidate();
        layout()->invalidate();
        return heightForWidth(width);
    }

    SoftCard *card() const { return m_card; }
    qint64 noteId() const { return m_id; }

private:
    QLabel *pictureLabel(const QPixmap &pixmap)
    {
        auto *label = new QLabel(m_card);
        label->setFixedSize(cardGlyphSize, cardGlyphSize);
        label->setPixmap(pixmap);
        return label;
    }

    SoftCard *m_card = nullptr;
    QLabel *m_unreadGlyph = nullptr;
    QLabel *m_readGlyph = nullptr;
    ParagraphLabel *m_title = nullptr;
    ParagraphLabel *m_body = nullptr;
    qint64 m_id = 0;
};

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

    buildList();

    m_status = new LoadStatus(m_list, this);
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
    QList<QWidget *> cards;
    for (QWidget *row : m_list->rowWidgets())
        cards.append(static_cast<NoteCard *>(row)->card());
    return cards;
}

void NotificationsScreen::buildList()
{
    m_list = new RecycledList(
        {.make = {[this](QWidget *parent) -> QWidget * {
             if (m_unreadGlyph.isNull()) {
                 m_unreadGlyph = glyphOf(bellGlyph, this);
                 m_readGlyph = glyphOf(envelopeOpenGlyph, this);
             }
             auto *card = new NoteCard(m_unreadGlyph, m_readGlyph, parent);
             connect(card->card(), &SoftCard::tapped, this, [this, card] {
                 startTask(markRead(card->noteId()), "notifications screen markRead");
             });
             return card;
         }},
         .bind = [this](QWidget *row,
                        int index) { static_cast<NoteCard *>(row)->bind(m_notes.at(index)); },
         .height =
             [this](int index, int width) {
                 auto *measure = static_cast<NoteCard *>(m_measure);
                 measure->showTexts(m_notes.at(index));
                 return measure->heightFor(width);
             },
         // Measuring wrapped text is dear: the cards not yet shown count as one line each.
         .estimate = [this](int, int width) { return usualCardHeight(width); },
         .key = [this](int index) { return QString::number(m_notes.at(index).id); }},
        this);
    m_list->setObjectName(u"notificationsList"_s);
    // The page's own background, painted by the list: a scroll step then paints only what comes
    // into view.
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_list->viewport()->setAutoFillBackground(true);
    m_list->setMargins(QMargins(16, 12, 16, 28));
    m_list->setSpacing(8);
    m_measure = new NoteCard({}, {}, this);
    m_measure->hide();
}

int NotificationsScreen::usualCardHeight(int width)
{
    if (width != m_usualWidth) {
        auto *measure = static_cast<NoteCard *>(m_measure);
        AppNote usual;
        usual.title = u"A"_s;
        usual.body = u"A"_s;
        measure->showTexts(usual);
        m_usualHeight = measure->heightFor(width);
        m_usualWidth = width;
    }
    return m_usualHeight;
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
    // The spinner takes the focus from a card; the card of the same note gets it back.
    if (const int row = m_list->rowOf(QApplication::focusWidget()); row >= 0)
        m_focused = m_notes.at(row).id;
    m_loading = true;
    refreshStatus();
    Loaded<AppNote> loaded = co_await NotificationList::fetch(m_api, std::nullopt);
    if (!guard)
        co_return;
    const bool replaced = loaded.value.has_value();
    if (const std::optional<ApiException> flash = takeOutcome(std::move(loaded), m_notes, m_error))
        showAppFlash(this, *flash);
    if (replaced)
        m_list->setCount(int(m_notes.size()));
    m_loading = false;
    refreshStatus();
    showNotes();
    Q_EMIT loadFinished();
}

void NotificationsScreen::showNotes()
{
    const std::optional<qint64> focused = std::exchange(m_focused, std::nullopt);
    if (!focused || m_status->shown() != LoadStatus::Shown::Content)
        return;
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        if (m_notes.at(i).id != *focused)
            continue;
        m_list->scrollToRow(int(i));
        if (auto *card = static_cast<NoteCard *>(m_list->rowWidget(int(i))))
            card->card()->setFocus(Qt::OtherFocusReason);
        return;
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
