#include "features/notifications/notifications_screen.h"

#include "core/api/start_task.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/reading_direction.h"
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

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Glyphs of the bundled icon font.
constexpr Glyph bellGlyph{0xF0F3, GlyphFont::Solid};
constexpr Glyph checkDoubleGlyph{0xF560, GlyphFont::Solid};
constexpr Glyph envelopeOpenGlyph{0xF2B6, GlyphFont::Solid};
constexpr int cardGlyphSize = 20;
constexpr QMargins listMargins(16, 12, 16, 28); // around the cards
constexpr int listSpacing = 8;                  // between two cards

// A card's glyph, as glyphLabel draws it.
QPixmap glyphOf(Glyph glyph, const QWidget *context)
{
    return glyphIcon(glyph, QColor::fromRgba(AppPalette::gold), cardGlyphSize)
        .pixmap(QSize(cardGlyphSize, cardGlyphSize), context->devicePixelRatioF());
}

// One notification's card: a bell while unread, an open envelope once read; the title over the
// body. Made empty and bound to a notification as the list scrolls to it. The card places its
// two paragraphs itself and paints its glyph: a layout would ask each paragraph for its size
// hint too, which lays its text out once more at its natural width, and every widget of a row
// is one more for the style to polish.
class NoteCard final : public SoftCard
{
public:
    // The two glyphs are drawn once for all the cards of a list (glyphOf).
    NoteCard(const QPixmap &unreadGlyph, const QPixmap &readGlyph, QWidget *parent)
        : SoftCard(parent)
        , m_unreadGlyph(unreadGlyph)
        , m_readGlyph(readGlyph)
    {
        setObjectName(u"noteCard"_s);
        setTappable(true);
        // Text from the server: plain, from the reading side of the interface whatever its script,
        // each paragraph in the direction of its own first letter.
        m_title = new ParagraphLabel(QString(), this);
        m_title->setObjectName(u"noteTitle"_s);
        m_title->setFont(titleFont());
        m_title->setLineHeight(titleLineHeight);
        m_title->setTextRole(TextRole::Heading);
        m_title->setDirectionFromText(true);
        m_body = new ParagraphLabel(QString(), this);
        m_body->setObjectName(u"noteBody"_s);
        m_body->setFont(bodyFont());
        m_body->setLineHeight(bodyLineHeight);
        m_body->setTextRole(TextRole::Muted);
        m_body->setDirectionFromText(true);
    }

    void bind(const AppNote &note)
    {
        m_id = note.id;
        setAccessibleName(note.title);
        setProperty("noteId", note.id);
        setProperty("read", note.isRead());
        if (note.isRead() != m_read) {
            m_read = note.isRead();
            update();
        }
        m_title->setText(note.title);
        m_body->setText(note.body);
        // A card not placed yet is placed once the list gives it its width.
        if (testAttribute(Qt::WA_Resized))
            place();
    }

    // The height of the card of `note` when `width` wide: the padding around the glyph or the
    // two paragraphs, whichever is taller, as the card places them.
    static int heightFor(const AppNote &note, int width, Qt::LayoutDirection direction)
    {
        const int textWidth = textWidthFor(width);
        const int texts
            = paragraphHeight(note.title, titleFont(), titleLineHeight, textWidth, direction)
              + textSpacing
              + paragraphHeight(note.body, bodyFont(), bodyLineHeight, textWidth, direction);
        return padding + std::max(cardGlyphSize, texts) + padding;
    }

    qint64 noteId() const { return m_id; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        SoftCard::paintEvent(event);
        QPainter p(this);
        p.drawPixmap(glyphRect().topLeft(), m_read ? m_readGlyph : m_unreadGlyph);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        SoftCard::resizeEvent(event);
        if (event->size().width() != event->oldSize().width())
            place();
    }

    void changeEvent(QEvent *event) override
    {
        SoftCard::changeEvent(event);
        if (event->type() == QEvent::LayoutDirectionChange)
            place();
    }

private:
    static constexpr int padding = 16;      // around the glyph and the paragraphs
    static constexpr int glyphSpacing = 12; // between the glyph and the paragraphs
    static constexpr int textSpacing = 4;   // between the title and the body
    static constexpr qreal titleLineHeight = 1.4;
    static constexpr qreal bodyLineHeight = 1.45;

    static QFont titleFont() { return AppFont::cairo(15, 700); }
    static QFont bodyFont() { return AppFont::cairo(13, 400); }
    static int textStart() { return padding + cardGlyphSize + glyphSpacing; }
    static int textWidthFor(int width) { return std::max(0, width - textStart() - padding); }

    // What ParagraphLabel::heightForWidth gives for `text` with the direction from the text.
    static int paragraphHeight(const QString &text,
                               const QFont &font,
                               qreal lineHeight,
                               int width,
                               Qt::LayoutDirection direction)
    {
        return qCeil(ParagraphLabel::paint(nullptr,
                                           text,
                                           font,
                                           QRectF(0, 0, width, 1e6),
                                           lineHeight,
                                           0,
                                           Qt::AlignLeading,
                                           direction,
                                           {},
                                           firstLetterDirection(text).value_or(direction)));
    }

    QRect glyphRect() const
    {
        return QStyle::visualRect(layoutDirection(),
                                  rect(),
                                  QRect(padding, padding, cardGlyphSize, cardGlyphSize));
    }

    // The glyph at the top of the leading side, the title and the body under it beside it.
    void place()
    {
        const Qt::LayoutDirection direction = layoutDirection();
        const int textWidth = textWidthFor(width());
        const int title = m_title->heightForWidth(textWidth);
        m_title->setGeometry(
            QStyle::visualRect(direction, rect(), QRect(textStart(), padding, textWidth, title)));
        const int bodyTop = padding + title + textSpacing;
        m_body->setGeometry(QStyle::visualRect(direction,
                                               rect(),
                                               QRect(textStart(),
                                                     bodyTop,
                                                     textWidth,
                                                     m_body->heightForWidth(textWidth))));
    }

    QPixmap m_unreadGlyph;
    QPixmap m_readGlyph;
    ParagraphLabel *m_title = nullptr;
    ParagraphLabel *m_body = nullptr;
    qint64 m_id = 0;
    bool m_read = false;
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
    return m_list->rowWidgets();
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
             connect(card, &SoftCard::tapped, this, [this, card] {
                 startTask(markRead(card->noteId()), "notifications screen markRead");
             });
             return card;
         }},
         .bind = [this](QWidget *row,
                        int index) { static_cast<NoteCard *>(row)->bind(m_notes.at(index)); },
         .height = [this](int index, int width) { return cardHeight(index, width); },
         // Measuring wrapped text is dear: the cards not yet shown count as one line each.
         .estimate = [this](int, int width) { return usualCardHeight(width); },
         .key = [this](int index) { return QString::number(m_notes.at(index).id); }},
        this);
    m_list->setObjectName(u"notificationsList"_s);
    // The page's own background, painted by the list: a scroll step then paints only what comes
    // into view.
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_list->viewport()->setAutoFillBackground(true);
    m_list->setMargins(listMargins);
    m_list->setSpacing(listSpacing);
}

int NotificationsScreen::usualCardHeight(int width)
{
    if (width != m_usualWidth) {
        AppNote usual;
        usual.title = u"A"_s;
        usual.body = u"A"_s;
        m_usualHeight = NoteCard::heightFor(usual, width, layoutDirection());
        m_usualWidth = width;
    }
    return m_usualHeight;
}

int NotificationsScreen::cardHeight(int index, int width)
{
    if (width != m_heightsWidth || layoutDirection() != m_heightsDirection) {
        m_heights.clear();
        m_heightsBefore.clear();
        m_heightsWidth = width;
        m_heightsDirection = layoutDirection();
    }
    const AppNote &note = m_notes.at(index);
    const auto sameTexts = [&note](const MeasuredCard &card) {
        return card.title == note.title && card.body == note.body;
    };
    if (const auto kept = m_heights.constFind(note.id);
        kept != m_heights.cend() && sameTexts(*kept)) {
        return kept->height;
    }
    MeasuredCard measured;
    if (const auto before = m_heightsBefore.constFind(note.id);
        before != m_heightsBefore.cend() && sameTexts(*before)) {
        measured = *before;
    } else {
        measured = {note.title, note.body, NoteCard::heightFor(note, width, layoutDirection())};
    }
    m_heights.insert(note.id, measured);
    return measured.height;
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
    const quint64 ticket = ++m_loads;
    // Notes on screen stay there, in use, while they are read again: the cards of the notes that
    // come back are bound again where they are. Only a page with none shows the spinner.
    if (m_status->shown() != LoadStatus::Shown::Content) {
        m_loading = true;
        refreshStatus();
    }
    Loaded<AppNote> loaded = co_await NotificationList::fetch(m_api, std::nullopt);
    if (!guard || ticket != m_loads)
        co_return;
    const bool replaced = loaded.value.has_value();
    if (const std::optional<ApiException> flash = takeOutcome(std::move(loaded), m_notes, m_error))
        showAppFlash(this, *flash);
    m_loading = false;
    if (replaced) {
        m_heightsBefore = std::exchange(m_heights, {});
        if (m_list->count() == 0)
            setFirstNotes();
        else
            m_list->setCount(int(m_notes.size()));
        m_heightsBefore.clear();
    }
    refreshStatus();
    Q_EMIT loadFinished();
}

void NotificationsScreen::setFirstNotes()
{
    // The list is shown before it takes its rows, and with its scroll bar when they would
    // overflow it even as cards of one line of title and one of body: a scroll area shows its bar
    // only on a queued call after its range grew, and every card in view would then be measured
    // and laid out again at the narrower width.
    refreshStatus();
    const QWidget *view = m_list->viewport();
    const int width = view->width() - listMargins.left() - listMargins.right();
    const qint64 least = qint64(m_notes.size()) * (usualCardHeight(width) + listSpacing)
                         + listMargins.top() + listMargins.bottom();
    const bool overflows = m_list->isVisible() && least > view->height();
    if (overflows)
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setCount(int(m_notes.size()));
    // Laid out again at once for the rows' true heights.
    if (overflows)
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
