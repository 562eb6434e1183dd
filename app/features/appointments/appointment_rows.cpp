#include "features/appointments/appointment_rows.h"

#include "core/l10n/ascii_digits.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/painted_parts.h"
#include "core/widgets/patient_avatar.h"
#include "core/widgets/soft_card.h"
#include "core/widgets/status_badge.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>
#include <QtMath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The card's padding, the spacing between its parts and between its two lines, the avatar's
// diameter and the lines' heights, as its layouts had them: the parts stand where those layouts
// put them.
constexpr QMargins padding(14, 12, 8, 12);
constexpr int partSpacing = 12;
constexpr int lineSpacing = 2;
constexpr int avatarSize = 44;
constexpr int nameHeight = 24;
constexpr int detailHeight = 20;

enum Part { AvatarPart, NamePart, DetailPart, StatusPart, PartCount };

const QFont &nameFont()
{
    static const QFont font = AppFont::cairo(15, 700);
    return font;
}

const QFont &detailFont()
{
    static const QFont font = AppFont::cairo(13, 400);
    return font;
}

const QFont &statusFont()
{
    static const QFont font = StatusBadge::labelFont();
    return font;
}

const QFont &initialsFont()
{
    static const QFont font = PatientAvatar::initialsFont(avatarSize);
    return font;
}

// The size of the status pill, for its label.
QSize badgeSize(const QString &label)
{
    return StatusBadge::sizeFor(statusFont(), label);
}

// The size a layout gives the menu button.
QSize itemHint(const QWidget *widget)
{
    return widget->sizeHint()
        .expandedTo(widget->minimumSizeHint())
        .boundedTo(widget->maximumSize())
        .expandedTo(widget->minimumSize());
}

// A line's text as a label paints it through the program's style: centred on its height, at the
// page's side, in its own letters' direction.
void drawLine(QPainter &p, const QRect &rect, const QString &text, Qt::LayoutDirection page)
{
    const bool rtl = AppStyle::textDirection(text, page) == Qt::RightToLeft;
    const int flags = int(Qt::AlignAbsolute)
                      | (page == Qt::RightToLeft ? int(Qt::AlignRight) : int(Qt::AlignLeft))
                      | int(Qt::AlignVCenter)
                      | (rtl ? int(Qt::TextForceRightToLeft) : int(Qt::TextForceLeftToRight));
    // Held to its place, as a label's text is held to the label, and laid out from the place's
    // corner as the label lays it out from its own: a text taller than its line is centred on a
    // half pixel, which rounds to the same row from there only.
    p.save();
    p.translate(rect.topLeft());
    const QRect local(QPoint(0, 0), rect.size());
    p.setClipRect(local);
    p.drawText(local, flags, text);
    p.restore();
}

// The card as a grouping of what it shows, its painted parts before its menu button.
class CardAccessible final : public PaintedPartsAccessible
{
public:
    explicit CardAccessible(AppointmentCardRow *card)
        : PaintedPartsAccessible(card, QAccessible::Grouping)
    {}

    int partCount() const override { return int(card()->parts().size()); }
    PaintedPart part(int index) const override
    {
        const AppointmentCardRow::Part &part = card()->parts().at(index);
        return {part.text, QAccessible::Role(part.role), part.rect};
    }

private:
    AppointmentCardRow *card() const { return static_cast<AppointmentCardRow *>(widget()); }
};

QAccessibleInterface *cardFactory(const QString &, QObject *object)
{
    if (auto *card = qobject_cast<AppointmentCardRow *>(object))
        return new CardAccessible(card);
    return nullptr;
}

// The card's menu, made when it is asked for: a long list would otherwise carry one per card.
void openMenu(QToolButton *more,
              const Appointment &appointment,
              const AppointmentRowContext &context)
{
    openRecordMenu(
        more,
        S(context.isAr),
        {u"appointmentMenu"_s, u"editAppointmentAction"_s, u"deleteAppointmentAction"_s},
        [onEdit = context.onEdit, appointment] {
            if (onEdit)
                onEdit(appointment);
        },
        [onDelete = context.onDelete, appointment] {
            if (onDelete)
                onDelete(appointment);
        });
}

} // namespace

QString AppointmentRows::typeName(const Appointment &appointment, bool isAr)
{
    return appointment.treatmentType ? appointment.treatmentType->label(isAr) : QString();
}

QString AppointmentRows::detailLine(const Appointment &appointment, bool isAr)
{
    return appointment.time + u" — "_s + typeName(appointment, isAr);
}

QString AppointmentRows::headingDate(QDate day, const QLocale &locale)
{
    const bool arabic = locale.language() == QLocale::Arabic;
    return asciiDigits(locale.toString(day, arabic ? u"ddd، d MMM yyyy"_s : u"ddd, MMM d, yyyy"_s));
}

AppointmentHeadingRow::AppointmentHeadingRow(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(u"appointmentDateHeader"_s);
    setTextFormat(Qt::PlainText);
    setFont(AppFont::cairo(14, 700));
    // Fixed line heights keep a long list cheap to lay out.
    setFixedHeight(height);
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextRole(this, TextRole::Heading);
    setContentsMargins(4, 6, 4, 0);
}

AppointmentHeadingRow::~AppointmentHeadingRow() = default;

void AppointmentHeadingRow::bind(const AppointmentGroup &group, const AppointmentRowContext &context)
{
    // Lines start at the page's start, also for a name written in the other script.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    setText(AppointmentRows::headingDate(group.day, context.locale));
}

// The row is the card itself: a widget around it would be one more to make, polish and lay out
// for every card in view.
AppointmentCardRow::AppointmentCardRow(QWidget *parent)
    : SoftCard(parent)
{
    // Installed after the cards' own factory, so that it is asked first.
    static const bool installed = [] {
        QAccessible::installFactory(cardFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(u"appointmentCard"_s);
    setPadding(padding);
    m_parts.resize(PartCount);
    m_parts[AvatarPart].role = QAccessible::Graphic;
    m_parts[NamePart].role = QAccessible::StaticText;
    m_parts[DetailPart].role = QAccessible::StaticText;
    m_parts[StatusPart].role = QAccessible::StaticText;

    m_more = new QToolButton(this);
    m_more->setObjectName(u"appointmentMenuButton"_s);
    m_more->setIconSize(QSize(22, 22));
    m_more->setAutoRaise(true);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->setMinimumSize(44, 44);
    m_more->setFocusPolicy(Qt::StrongFocus);
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        openMenu(m_more, m_appointment, m_context);
    });
}

AppointmentCardRow::~AppointmentCardRow() = default;

void AppointmentCardRow::bind(const Appointment &appointment, const AppointmentRowContext &context)
{
    m_appointment = appointment;
    m_context = context;
    const S s(context.isAr);
    const QString name = appointment.patient ? appointment.patient->name : QString();
    const QString detail = AppointmentRows::detailLine(appointment, context.isAr);
    setProperty("appointmentId", appointment.id);
    setAccessibleName(name + u", "_s + detail);
    m_initials = PatientAvatar::initialsOf(name);
    m_parts[AvatarPart].text = name.trimmed();
    m_parts[NamePart].text = name;
    m_parts[DetailPart].text = detail;
    m_statusLabel = s(QString(u"status_"_s + appointment.status));
    m_parts[StatusPart].text = m_statusLabel;
    if (m_more->icon().cacheKey() != context.moreIcon.cacheKey())
        m_more->setIcon(context.moreIcon);
    const QString more = s(u"more");
    if (m_more->toolTip() != more) {
        m_more->setToolTip(more);
        m_more->setAccessibleName(more);
    }
    // A card not placed yet is placed once the list gives it its width.
    if (testAttribute(Qt::WA_Resized))
        place();
    update();
}

QSize AppointmentCardRow::sizeHint() const
{
    const QSize badge = badgeSize(m_statusLabel);
    const QSize more = itemHint(m_more);
    const int row = std::max(
        {avatarSize, nameHeight + lineSpacing + detailHeight, badge.height(), more.height()});
    return {padding.left() + avatarSize + badge.width() + more.width() + 3 * partSpacing
                + padding.right(),
            padding.top() + row + padding.bottom()};
}

QSize AppointmentCardRow::minimumSizeHint() const
{
    return sizeHint();
}

void AppointmentCardRow::place()
{
    const Qt::LayoutDirection page = layoutDirection();
    const int left = padding.left();
    const int column = std::max(0, width() - padding.left() - padding.right());
    // A part's place along the row, seen from the page's side.
    const auto inRow = [&](QRect r) {
        if (page == Qt::RightToLeft)
            r.moveLeft(left + column - (r.x() - left) - r.width());
        return r;
    };
    const QSize badge = badgeSize(m_statusLabel);
    const QSize more = itemHint(m_more);
    const int top = padding.top();
    const int row = std::max(0, height() - padding.top() - padding.bottom());
    const auto centred = [&](int x, QSize size) {
        return inRow(QRect(x, top + (row - size.height()) / 2, size.width(), size.height()));
    };
    m_parts[AvatarPart].rect = centred(left, QSize(avatarSize, avatarSize));
    const int textAt = left + avatarSize + partSpacing;
    const int textWidth = std::max(0,
                                   column - avatarSize - badge.width() - more.width()
                                       - 3 * partSpacing);
    m_parts[NamePart].rect = inRow(QRect(textAt, top, textWidth, nameHeight));
    m_parts[DetailPart].rect = inRow(
        QRect(textAt, top + nameHeight + lineSpacing, textWidth, detailHeight));
    const int badgeAt = textAt + textWidth + partSpacing;
    m_parts[StatusPart].rect = centred(badgeAt, badge);
    m_more->setGeometry(centred(badgeAt + badge.width() + partSpacing, more));
}

void AppointmentCardRow::paintEvent(QPaintEvent *event)
{
    SoftCard::paintEvent(event);
    const Qt::LayoutDirection page = layoutDirection();
    QPainter p(this);
    const QRect avatar = m_parts.at(AvatarPart).rect;
    if (event->region().intersects(avatar))
        PatientAvatar::paint(p, QRectF(avatar), initialsFont(), m_initials);
    const AppTheme &theme = AppTheme::current();
    const QRect name = m_parts.at(NamePart).rect;
    if (!m_parts.at(NamePart).text.isEmpty() && event->region().intersects(name)) {
        p.setFont(nameFont());
        p.setPen(theme.fg());
        drawLine(p, name, m_parts.at(NamePart).text, page);
    }
    const QRect detail = m_parts.at(DetailPart).rect;
    if (event->region().intersects(detail)) {
        p.setFont(detailFont());
        p.setPen(theme.fgMuted());
        drawLine(p, detail, m_parts.at(DetailPart).text, page);
    }
    const QRect status = m_parts.at(StatusPart).rect;
    if (event->region().intersects(status))
        StatusBadge::paint(p, QRectF(status), statusFont(), m_statusLabel, m_appointment.status);
}

void AppointmentCardRow::resizeEvent(QResizeEvent *event)
{
    SoftCard::resizeEvent(event);
    place();
}

void AppointmentCardRow::changeEvent(QEvent *event)
{
    SoftCard::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
}
