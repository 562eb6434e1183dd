#include "features/notifications/notification_bell.h"

#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/reading_direction.h"
#include "core/models/app_note.h"
#include "core/network/http_client.h"
#include "core/state/notification_inbox.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/state_blocks.h"
#include "features/notifications/notification_list.h"
#include "lookup/lookup.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <vector>

using namespace Qt::StringLiterals;
using namespace AppPalette;

namespace {

QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

bool isArabicAt(const QWidget *context)
{
    return (context ? context->layoutDirection() : QGuiApplication::layoutDirection())
           == Qt::RightToLeft;
}

// Where each line of a laid-out text starts in it and how long it is.
using TextLines = QList<std::pair<int, int>>;

// Wrapped plain text from the start of the line, at most maxLines lines with an ellipsis on the
// last; the height used. With a null painter it only measures. The lines are those in `kept`
// when it holds some (the same text laid out at the same width earlier); when it holds none,
// they are laid out and kept there.
qreal paintParagraph(QPainter *p,
                     const QString &text,
                     const QFont &font,
                     const QRectF &rect,
                     qreal lineHeight,
                     int maxLines,
                     Qt::LayoutDirection direction,
                     const QColor &color,
                     TextLines *kept = nullptr)
{
    if (text.isEmpty() || rect.width() <= 0)
        return 0;
    const QFontMetricsF fm(font);
    const qreal step = std::ceil(font.pixelSize() * lineHeight);
    // A paragraph from the server reads in the direction of its own first letter (a Latin one
    // on an Arabic page ends with its full stop on the right), aligned to the page's side.
    const Qt::LayoutDirection reading = firstLetterDirection(text).value_or(direction);
    QTextOption option;
    option.setTextDirection(reading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    TextLines lines;
    if (kept && !kept->isEmpty()) {
        lines = *kept;
    } else {
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(rect.width());
            lines.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        if (kept)
            *kept = lines;
    }
    const bool cut = lines.size() > maxLines;
    if (cut)
        lines.resize(maxLines);
    if (!p)
        return step * lines.size();
    p->save();
    p->setFont(font);
    p->setPen(color);
    p->setLayoutDirection(reading);
    // Absolute alignment: the painter would otherwise mirror it once more in a right-to-left
    // layout.
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignAbsolute
                      | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString part = text.mid(lines[i].first, lines[i].second).trimmed();
        if (cut && i == lines.size() - 1)
            part = fm.elidedText(text.mid(lines[i].first).simplified(),
                                 Qt::ElideRight,
                                 rect.width());
        p->drawText(QRectF(rect.left(), rect.top() + i * step, rect.width(), step), flags, part);
    }
    p->restore();
    return step * lines.size();
}

constexpr Glyph outlineBell{0xE7F4};                      // the toolkit's outline bell
constexpr Glyph doubleCheck{0xE877};                      // the toolkit's "all done"
constexpr Glyph bellGlyph{0xF0F3, GlyphFont::Solid};      // icon font: bell
constexpr Glyph envelopeOpen{0xF2B6, GlyphFont::Regular}; // icon font: open envelope

// The dialog shows the most recent notifications only.
constexpr int dialogLength = 12;
constexpr int rowSpacing = 8;

// The dialog's width: 420 on windows wider than 520, else the window's width less 40.
int dialogWidthFor(int windowWidth)
{
    return windowWidth > 520 ? 420 : std::max(0, windowWidth - 40);
}

// One notification: unread ones on a gold tint with a bell and a dot, read ones plain with an
// open envelope; the title over the body (three lines at most).
class NoteRow final : public QAbstractButton
{
public:
    explicit NoteRow(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setNote(AppNote note)
    {
        // A row bound again to the note it shows (a reload that brought it back unchanged)
        // changes nothing and is not painted again.
        if (note == m_note)
            return;
        m_note = std::move(note);
        m_linesWidth = -1;
        setObjectName(u"notificationRow:"_s + QString::number(m_note.id));
        setProperty("noteId", m_note.id);
        setProperty("read", m_note.isRead());
        setAccessibleName(m_note.title);
        setAccessibleDescription(m_note.body);
        update();
    }

    // The row's height for `note` when `width` wide.
    static int heightFor(const AppNote &note, int width, Qt::LayoutDirection direction)
    {
        const qreal textWidth = width - textStart() - 14 - (note.isRead() ? 0 : 20);
        const qreal title = paintParagraph(nullptr,
                                           note.title,
                                           titleFont(),
                                           QRectF(0, 0, textWidth, 1e6),
                                           1.35,
                                           2,
                                           direction,
                                           {});
        const qreal body = paintParagraph(nullptr,
                                          note.body,
                                          bodyFont(),
                                          QRectF(0, 0, textWidth, 1e6),
                                          1.35,
                                          3,
                                          direction,
                                          {});
        return qCeil(std::max<qreal>(12 + title + (body > 0 ? 2 + body : 0) + 12, 56));
    }

    const AppNote &note() const { return m_note; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return heightFor(m_note, width, layoutDirection());
    }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter marks the row read, as Space and a click do.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const bool dark = AppColors::isDark(this);
        const bool unread = !m_note.isRead();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = unread ? withOpacity(gold, 0.12) : rgba(dark ? darkField : sand);
        if (underMouse() || isDown())
            fill = fill.darker(dark ? 90 : 104);
        p.setPen(hasFocus() ? QPen(rgba(gold), 1.2) : Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

        const Qt::LayoutDirection dir = layoutDirection();
        const QRect icon = QStyle::visualRect(dir, rect(), QRect(14, 14, 22, 22));
        paintGlyph(p, unread ? bellGlyph : envelopeOpen, icon, 17, rgba(gold));

        const int dotSpace = unread ? 20 : 0;
        const qreal textWidth = width() - textStart() - 14 - dotSpace;
        const QRect titleLogical(textStart(), 12, int(textWidth), height());
        const QRect titleRect = QStyle::visualRect(dir, rect(), titleLogical);
        // A row is painted again on every hover, press and focus change: its texts are laid out
        // once for the width and direction they are painted at.
        if (textWidth != m_linesWidth || dir != m_linesDirection) {
            m_titleLines.clear();
            m_bodyLines.clear();
            m_linesWidth = textWidth;
            m_linesDirection = dir;
        }
        const qreal titleHeight = paintParagraph(&p,
                                                 m_note.title,
                                                 titleFont(),
                                                 QRectF(titleRect.x(), 12, textWidth, height()),
                                                 1.35,
                                                 2,
                                                 dir,
                                                 AppColors::fg(this),
                                                 &m_titleLines);
        paintParagraph(&p,
                       m_note.body,
                       bodyFont(),
                       QRectF(titleRect.x(), 12 + titleHeight + 2, textWidth, height()),
                       1.35,
                       3,
                       dir,
                       AppColors::fgMuted(this),
                       &m_bodyLines);
        if (unread) {
            const QRect dot = QStyle::visualRect(dir,
                                                 rect(),
                                                 QRect(width() - 14 - 8, height() / 2 - 4, 8, 8));
            p.setPen(Qt::NoPen);
            p.setBrush(rgba(gold));
            p.drawEllipse(dot);
        }
    }

private:
    static int textStart() { return 14 + 22 + 12; }
    static QFont titleFont() { return AppFont::cairo(14, 800); }
    static QFont bodyFont() { return AppFont::cairo(13, 400); }

    AppNote m_note;
    // The lines of the title and the body as last painted, and the width and direction they
    // were laid out for (none: -1).
    TextLines m_titleLines;
    TextLines m_bodyLines;
    qreal m_linesWidth = -1;
    Qt::LayoutDirection m_linesDirection = Qt::LeftToRight;
};

class NotificationsDialog final : public ModalDialog
{
public:
    NotificationsDialog(QWidget *anchor, NotificationInbox *inbox, HttpClient *api)
        : ModalDialog(anchor,
                      {.outsideTap = OutsideTap::Cancel,
                       .placement = ModalPlacement::Centre,
                       .maxWidth = dialogWidthFor(anchor->window()->width())})
        , m_inbox(inbox)
        , m_api(api)
        , m_s(isArabicAt(anchor))
    {
        setObjectName(u"notificationsDialog"_s);
        setAccessibleName(m_s(u"notifications"));
        // The barrier behind this dialog is lighter than the modal layer's default.
        if (QWidget *barrier = parentWidget())
            barrier->installEventFilter(this);

        auto *header = new QHBoxLayout;
        header->setSpacing(10);
        auto *bar = new QWidget(this);
        bar->setFixedSize(4, 22);
        bar->setStyleSheet(u"background: #D4AF37; border-radius: 2px;"_s);
        header->addWidget(bar);
        auto *title = new QLabel(m_s(u"notifications"), this);
        title->setObjectName(u"notificationsTitle"_s);
        title->setTextFormat(Qt::PlainText);
        title->setFont(AppFont::cairo(17, 800));
        m_title = title;
        header->addWidget(title, 1);

        m_markAll = new QToolButton(this);
        m_markAll->setObjectName(u"markAllRead"_s);
        m_markAll->setAutoRaise(true);
        m_markAll->setFixedSize(36, 36);
        m_markAll->setIcon(glyphIcon(doubleCheck, rgba(darkGold), 19, {.pixelSize = 15}));
        m_markAll->setToolTip(m_s(u"notifications"));
        // Named for what it does; the tooltip keeps the page's name.
        m_markAll->setAccessibleName(m_s(u"markAllRead"));
        m_markAll->setCursor(Qt::PointingHandCursor);
        connect(m_markAll, &QToolButton::clicked, this, [this] {
            startTask(markAll(), "marking the notifications read");
        });
        header->addWidget(m_markAll);

        auto *close = new QToolButton(this);
        close->setObjectName(u"closeNotifications"_s);
        close->setAutoRaise(true);
        close->setFixedSize(36, 36);
        m_close = close;
        const QString closeText = QCoreApplication::translate("QPlatformTheme", "Close");
        close->setToolTip(closeText);
        close->setAccessibleName(closeText);
        close->setCursor(Qt::PointingHandCursor);
        connect(close, &QToolButton::clicked, this, [this] { done(Rejected); });
        header->addWidget(close);
        contentLayout()->addLayout(header);

        auto *divider = new QWidget(this);
        divider->setObjectName(u"notificationsDivider"_s);
        divider->setFixedHeight(1);
        m_divider = divider;
        contentLayout()->addWidget(divider);
        applyLook();
        connect(ThemeNotifier::instance(),
                &ThemeNotifier::themeChanged,
                this,
                &NotificationsDialog::applyLook);

        buildList();

        m_status = new LoadStatus(m_list, this);
        m_status->setObjectName(u"notificationsStatus"_s);
        m_status->setEmptyMessage(m_s(u"empty"));
        m_status->setEmptyIcon(AppIconKind::Bell);
        m_status->setRetryLabel(m_s(u"retry"));
        connect(m_status, &LoadStatus::retry, this, [this] {
            startTask(load(false), "notifications load");
        });
        contentLayout()->addWidget(m_status);
        showState();
    }

    const QList<AppNote> &notes() const { return m_notes; }
    bool isLoading() const { return m_loading; }

    // Opening: the inbox counts as open and everything is marked read on the server; then the
    // list is read.
    QCoro::Task<> start()
    {
        const OwnerGuard guard(this);
        if (m_inbox)
            co_await m_inbox->acknowledge();
        if (!guard)
            co_return;
        co_await load(false);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Paint) {
            QPainter p(parentWidget());
            p.fillRect(parentWidget()->rect(), withOpacity(black, 0.35));
            return true;
        }
        return ModalDialog::eventFilter(watched, event);
    }

    int panelWidth(int windowWidth) const override { return dialogWidthFor(windowWidth); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(rgba(AppColors::isDark(this) ? darkSurface : white));
        p.drawRoundedRect(QRectF(rect()), 20, 20);
    }

private:
    // The colours of the current theme; run again on every theme switch.
    void applyLook()
    {
        const bool dark = AppColors::isDark(this);
        m_title->setStyleSheet(u"color: %1;"_s.arg(rgba(dark ? white : deepGreen).name()));
        m_divider->setStyleSheet(u"background: %1;"_s.arg(rgba(dark ? darkLine : lightLine).name()));
        m_close->setIcon(appIcon(AppIconKind::Close, AppColors::fgMuted(this), 18));
        update();
    }

    QCoro::Task<> load(bool silent)
    {
        const OwnerGuard guard(this);
        if (!(silent && !m_notes.isEmpty())) {
            m_loading = true;
            showState();
        }
        Loaded<AppNote> loaded = co_await NotificationList::fetch(m_api, dialogLength);
        if (!guard)
            co_return;
        const bool replaced = loaded.value.has_value();
        // A failure with rows shown keeps them and says nothing.
        takeOutcome(std::move(loaded), m_notes, m_error);
        m_loading = false;
        if (replaced) {
            m_measured.clear();
            if (m_list->count() == 0) {
                // A list that shows its first rows is given its width before them: hidden behind
                // the spinner it has none yet, and the rows would be measured at that one, then
                // again at the width the list is shown at.
                showState();
                layout()->activate();
            }
            m_list->setCount(int(m_notes.size()));
        }
        showState();
    }

    // The height of row `index` when `width` wide, measured once for each width in a load: the
    // list and the dialog's own height ask for the same rows.
    int rowHeight(int index, int width)
    {
        const Qt::LayoutDirection direction = layoutDirection();
        auto found = std::find_if(m_measured.begin(), m_measured.end(), [&](const Measured &m) {
            return m.width == width && m.direction == direction;
        });
        if (found == m_measured.end()) {
            m_measured.push_back({width, direction, std::vector<int>(m_notes.size(), -1)});
            found = std::prev(m_measured.end());
        }
        int &height = found->heights[size_t(index)];
        if (height < 0)
            height = NoteRow::heightFor(m_notes.at(index), width, direction);
        return height;
    }

    // Marking is a convenience: a failure leaves the list as it is, and the next load shows what
    // the server says.
    QCoro::Task<> markOne(qint64 id)
    {
        const OwnerGuard guard(this);
        const std::optional<ApiException> failure = co_await NotificationList::markRead(m_api, id);
        if (!guard || failure)
            co_return;
        co_await load(true);
    }

    QCoro::Task<> markAll()
    {
        const OwnerGuard guard(this);
        const QPointer<NotificationInbox> inbox = m_inbox;
        if (!inbox)
            co_return;
        const std::optional<ApiException> failure = co_await inbox->markAllRead();
        if (!guard || failure)
            co_return;
        co_await load(true);
    }

    // Rows made as they are shown and bound again on every load: a silent reload of the same
    // notifications leaves the rows, the scroll position and the focus as they were.
    void buildList()
    {
        m_list = new RecycledList(
            {.make = {[this](QWidget *parent) -> QWidget * {
                 auto *row = new NoteRow(parent);
                 connect(row, &QAbstractButton::clicked, this, [this, row] {
                     startTask(markOne(row->note().id), "marking a notification read");
                 });
                 return row;
             }},
             .bind = [this](QWidget *row,
                            int index) { static_cast<NoteRow *>(row)->setNote(m_notes.at(index)); },
             .height = [this](int index, int width) { return rowHeight(index, width); },
             .key = [this](int index) { return QString::number(m_notes.at(index).id); }},
            this);
        m_list->setObjectName(u"notificationsList"_s);
        m_list->setSpacing(rowSpacing);
    }

    void showState()
    {
        m_markAll->setEnabled(!m_loading);
        const bool empty = m_notes.isEmpty();
        std::optional<QString> error;
        if (m_error && empty)
            error = appErrorMessage(*m_error);
        m_status->setState(m_loading, error, empty);
        // Between 160 and 55 % of the window's height.
        const int windowHeight = anchor() ? anchor()->window()->height() : 600;
        const int maxHeight = std::max(160, int(windowHeight * 0.55));
        int wanted = 160;
        if (m_status->shown() == LoadStatus::Shown::Content) {
            const int width = std::max(200, this->width() - 48);
            wanted = -rowSpacing;
            // Rows beyond the most the dialog shows change nothing and go unmeasured.
            for (int index = 0; index < int(m_notes.size()) && wanted < maxHeight; ++index)
                wanted += rowHeight(index, width) + rowSpacing;
        } else if (m_status->shown() == LoadStatus::Shown::Error) {
            wanted = m_status->errorState()->sizeHint().height();
        }
        m_status->setFixedHeight(std::clamp(wanted, 160, maxHeight));
    }

    QPointer<NotificationInbox> m_inbox;
    QPointer<HttpClient> m_api;
    S m_s;
    QList<AppNote> m_notes;
    // The rows' heights of this load, for each width asked (the list's, and the dialog's own
    // when a scroll bar narrows the list); -1 while not measured.
    struct Measured
    {
        int width = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        std::vector<int> heights;
    };
    std::vector<Measured> m_measured;
    bool m_loading = true;
    std::optional<ApiException> m_error;
    QToolButton *m_markAll = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_divider = nullptr;
    QToolButton *m_close = nullptr;
    LoadStatus *m_status = nullptr;
    RecycledList *m_list = nullptr;
};

} // namespace

// --- NotificationCountBadge --------------------------------------------------------------------

NotificationCountBadge::NotificationCountBadge(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
{
    setObjectName(u"notificationCountBadge"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString NotificationCountBadge::badgeText(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? u"99+"_s : QString::number(count);
}

void NotificationCountBadge::setCount(int count)
{
    if (m_count == count)
        return;
    m_count = count;
    update();
}

QSize NotificationCountBadge::sizeHint() const
{
    return {32, 32};
}

void NotificationCountBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bell(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
    paintGlyph(p, outlineBell, bell, 24, AppColors::fg(this));

    const QString text = badgeText(m_count);
    if (text.isEmpty())
        return;
    const QFont font = AppFont::cairo(10, 800);
    const QFontMetrics metrics(font);
    const qreal h = 16;
    const qreal w = std::max<qreal>(h, metrics.horizontalAdvance(text) + 8);
    // At the bell's top end corner.
    const QRectF logical(bell.right() - w / 2 - 1, bell.top() - 5, w, h);
    const QRect badge = QStyle::visualRect(layoutDirection(), rect(), logical.toRect());
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(gold));
    p.drawRoundedRect(QRectF(badge), h / 2, h / 2);
    p.setFont(font);
    p.setPen(rgba(darkestGreen));
    p.drawText(badge, Qt::AlignCenter, text);
}

// --- NotificationBellButton --------------------------------------------------------------------

NotificationBellButton::NotificationBellButton(const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(u"notificationBell"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(44, 44);
    m_badge = new NotificationCountBadge(0, this);
    m_badge->setGeometry(4, 4, 36, 36);
    setTooltipText(tooltip);
    connect(this, &QAbstractButton::clicked, this, [this] { showNotificationsDialog(this); });
    follow();
}

void NotificationBellButton::setTooltipText(const QString &tooltip)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

void NotificationBellButton::follow()
{
    m_inbox = published<NotificationInbox>(parentWidget() ? parentWidget() : this);
    if (!m_inbox)
        return;
    auto sync = [this] {
        if (m_inbox) {
            m_badge->setCount(m_inbox->unreadCount());
            setAccessibleDescription(NotificationCountBadge::badgeText(m_inbox->unreadCount()));
        }
    };
    connect(m_inbox, &NotificationInbox::changed, this, sync);
    sync();
}

void NotificationBellButton::showEvent(QShowEvent *event)
{
    // Made before it was put under the root: find the inbox now.
    if (!m_inbox)
        follow();
    QAbstractButton::showEvent(event);
}

QSize NotificationBellButton::sizeHint() const
{
    return {44, 44};
}

void NotificationBellButton::paintEvent(QPaintEvent *)
{
    if (!underMouse() && !hasFocus() && !isDown())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(gold, isDown() ? 0.2 : 0.12));
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
}

// --- showNotificationsDialog -------------------------------------------------------------------

ModalDialog *showNotificationsDialog(QWidget *context)
{
    if (!context)
        return nullptr;
    auto *dialog = new NotificationsDialog(context,
                                           published<NotificationInbox>(context),
                                           published<HttpClient>(context));
    QPointer<NotificationInbox> inbox = published<NotificationInbox>(context);
    // However it closes (the close button, the barrier, Esc, or its page going away).
    QObject::connect(dialog, &ModalDialog::finished, context->window(), [inbox] {
        if (inbox)
            inbox->markInboxClosed();
    });
    dialog->open();
    startTask(dialog->start(), "notifications dialog");
    return dialog;
}
