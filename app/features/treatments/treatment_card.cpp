#include "features/treatments/treatment_card.h"

#include "core/l10n/reading_direction.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/painted_parts.h"
#include "core/widgets/status_badge.h"
#include "features/common/patient_glyphs.h"
#include "features/common/patient_page_parts.h"
#include "features/treatments/canal_catalog.h"
#include "features/treatments/tooth_catalog.h"
#include "features/treatments/treatment_images_row.h"
#include "features/treatments/treatments_tab_rules.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// The card's padding, the spacing between its parts and within its header, as its layouts had
// them: the parts stand where those layouts put them.
constexpr QMargins padding(16, 10, 8, 12);
constexpr int partSpacing = 8;
constexpr int headerSpacing = 10;
constexpr int canalsTop = 4;
constexpr int canalsSpacing = 6;
constexpr int boxSpacing = 8;
constexpr QMargins boxPadding(12, 8, 12, 8);
constexpr int boxLineSpacing = 2;
// The room QLabel measures a text in: as tall as it may take, and as wide for a line that does
// not wrap.
constexpr int measureHeight = 2000;
constexpr int unwrappedWidth = 2000;

enum Font { TypeFont, DateFont, TeethFont, HeadingFont, ToothFont, CanalsFont, FontCount };

const QFont &fontOf(int font)
{
    static const std::array<QFont, FontCount> fonts{AppFont::cairo(15, 700),
                                                    AppFont::cairo(13, 400),
                                                    AppFont::cairo(13, 600),
                                                    AppFont::cairo(13, 800),
                                                    AppFont::cairo(12, 800),
                                                    AppFont::cairo(12, 400)};
    return fonts.at(size_t(font));
}

QColor colourOf(int role)
{
    const AppTheme &theme = AppTheme::current();
    switch (TextRole(role)) {
    case TextRole::Muted:
        return theme.fgMuted();
    case TextRole::Heading:
        return theme.heading();
    default:
        return theme.fg();
    }
}

// The flags QLabel lays a text out with to measure it: its alignment without the vertical
// centring, and word wrap for a paragraph.
int measureFlags(const TreatmentCard::Text &text, Qt::LayoutDirection page)
{
    const Qt::Alignment side = text.ownDirection
                                   ? QStyle::visualAlignment(text.text.isRightToLeft()
                                                                 ? Qt::RightToLeft
                                                                 : Qt::LeftToRight,
                                                             Qt::AlignLeft)
                                   : (Qt::AlignAbsolute
                                      | (page == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    return int(side) | (text.wraps ? int(Qt::TextWordWrap) : 0);
}

// The flags a label paints its text with through the program's style: centred on its height,
// at the page's side (a note: at the start of its own direction), in the direction of the
// label, or left to right for a text without letters.
int paintFlags(const TreatmentCard::Text &text, Qt::LayoutDirection page)
{
    const Qt::LayoutDirection base = text.ownDirection ? text.direction : page;
    const Qt::Alignment side = text.ownDirection
                                   ? QStyle::visualAlignment(base, Qt::AlignLeft)
                                   : (Qt::AlignAbsolute
                                      | (page == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    const bool rtl = AppStyle::textDirection(text.text, base) == Qt::RightToLeft;
    return int(side) | int(Qt::AlignVCenter) | (text.wraps ? int(Qt::TextWordWrap) : 0)
           | (rtl ? int(Qt::TextForceRightToLeft) : int(Qt::TextForceLeftToRight));
}

struct MeasureKey
{
    QString text;
    int font = 0;
    int flags = 0;
    int width = 0;
    friend bool operator==(const MeasureKey &a, const MeasureKey &b)
    {
        return a.font == b.font && a.flags == b.flags && a.width == b.width && a.text == b.text;
    }
};

size_t qHash(const MeasureKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.flags, key.width);
}

// The size QLabel gives a text `width` wide (-1: the size it prefers, as a label with word wrap
// chooses it), kept for each text, font and width: cards bound again and again show the same
// dates, teeth and headings.
QSize textSize(const QString &text, int font, int flags, int width)
{
    static QHash<MeasureKey, QSize> sizes;
    const MeasureKey key{text, font, flags, width};
    if (const auto found = sizes.constFind(key); found != sizes.constEnd())
        return *found;
    if (sizes.size() > 8192)
        sizes.clear();
    const QFontMetrics metrics(fontOf(font));
    QRect bounds;
    if (width >= 0) {
        bounds = metrics.boundingRect(0, 0, width, measureHeight, flags, text);
    } else {
        const int tried = metrics.averageCharWidth() * 80;
        bounds = metrics.boundingRect(0, 0, tried, measureHeight, flags, text);
        if (bounds.height() < 4 * metrics.lineSpacing() && bounds.width() > tried / 2)
            bounds = metrics.boundingRect(0, 0, tried / 2, measureHeight, flags, text);
        if (bounds.height() < 2 * metrics.lineSpacing() && bounds.width() > tried / 4)
            bounds = metrics.boundingRect(0, 0, tried / 4, measureHeight, flags, text);
    }
    sizes.insert(key, bounds.size());
    return bounds.size();
}

QSize textSize(const TreatmentCard::Text &text, Qt::LayoutDirection page, int width)
{
    return textSize(text.text, text.font, measureFlags(text, page), width);
}

// The size a layout gives a control of the card.
QSize itemHint(const QWidget *widget)
{
    return widget->sizeHint()
        .expandedTo(widget->minimumSizeHint())
        .boundedTo(widget->maximumSize())
        .expandedTo(widget->minimumSize());
}

int itemHeight(const QWidget *widget, int width)
{
    if (!widget->hasHeightForWidth())
        return itemHint(widget).height();
    const int height = widget->layout() ? widget->layout()->totalHeightForWidth(width)
                                        : widget->heightForWidth(width);
    return std::clamp(height, widget->minimumHeight(), widget->maximumHeight());
}

// The card as a tappable card is (a button, pressed through its action), with its texts as
// children before its controls.
class CardAccessible final : public PaintedPartsAccessible
{
public:
    explicit CardAccessible(TreatmentCard *card)
        : PaintedPartsAccessible(card, QAccessible::Button)
    {}

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            if (card()->isEnabled())
                Q_EMIT card()->tapped();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    int partCount() const override { return int(card()->texts().size()); }
    PaintedPart part(int index) const override
    {
        const TreatmentCard::Text &text = card()->texts().at(index);
        return {text.text, QAccessible::StaticText, text.rect};
    }

private:
    TreatmentCard *card() const { return static_cast<TreatmentCard *>(widget()); }
};

QAccessibleInterface *cardFactory(const QString &, QObject *object)
{
    if (auto *card = qobject_cast<TreatmentCard *>(object))
        return new CardAccessible(card);
    return nullptr;
}

} // namespace

TreatmentCard::TreatmentCard(QWidget *parent)
    : SoftCard(parent)
{
    // Installed after the cards' own factory, so that it is asked first.
    static const bool installed = [] {
        QAccessible::installFactory(cardFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(u"treatmentCard"_s);
    setPadding(padding);
    setTappable(true);
    m_badge = new StatusBadge(QString(), QString(), this);
    m_badge->setObjectName(u"treatmentStatus"_s);
    m_more = PatientPageParts::iconButton(u"treatmentMenuButton"_s, QIcon(), QString(), this);
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        if (onMenu)
            onMenu(m_shown, m_more);
    });
}

TreatmentCard::~TreatmentCard() = default;

void TreatmentCard::bind(const S &s, const Treatment &treatment, const Shown &shown)
{
    m_shown = treatment;
    setProperty("treatmentId", treatment.id);
    setProperty("selected", shown.selected);
    const QString type = treatment.type ? treatment.type->label(s.isAr()) : QString();
    setAccessibleName(type + u' ' + treatment.date);
    m_badge->setStatus(s(TreatmentsTabRules::statusKey(treatment.status)), treatment.status);
    const QString more = s(u"more");
    if (m_more->toolTip() != more || m_more->icon().isNull()) {
        m_more->setToolTip(more);
        m_more->setAccessibleName(more);
    }
    const QColor muted = AppColors::fgMuted(this);
    if (muted != m_iconColor) {
        m_more->setIcon(glyphIcon(PatientGlyph::more, muted, 22));
        m_iconColor = muted;
    }

    m_texts.clear();
    m_boxes.clear();
    m_teeth = m_heading = m_notes = -1;
    const auto add = [this](const QString &text, int font, TextRole role, bool wraps = true) {
        m_texts.append(Text{text, font, int(role), wraps, false, Qt::LeftToRight, QRect()});
        return int(m_texts.size() - 1);
    };
    m_type = add(type, TypeFont, TextRole::Body);
    m_date = add(treatment.date, DateFont, TextRole::Muted);
    QStringList numbers;
    for (const TreatmentTooth &tooth : treatment.teeth)
        numbers.append(tooth.toothNumber);
    if (!numbers.isEmpty())
        m_teeth = add(s(u"teeth") + u": "_s + numbers.join(u" · "_s), TeethFont, TextRole::Body);
    const QList<TreatmentTooth> withCanals = TreatmentsTabRules::teethWithCanals(treatment);
    if (!withCanals.isEmpty()) {
        m_heading = add(s(u"canal"), HeadingFont, TextRole::Heading);
        for (const TreatmentTooth &tooth : withCanals) {
            Box box;
            box.tooth = add(s(u"tooth") + u' ' + tooth.toothNumber, ToothFont, TextRole::Body);
            box.canals = add(CanalCatalog::format(tooth.canalLength.value_or(QString()),
                                                  s.isAr(),
                                                  u"\n"_s),
                             CanalsFont,
                             TextRole::Muted,
                             false);
            m_boxes.append(box);
        }
    }
    // A note is the user's own paragraph: it reads in the direction of its first letter, from
    // its own start, whatever the page's language ("Crown next visit." ends with its full stop
    // on the right on an Arabic page too). One without letters reads as the page does.
    if (treatment.notes && !treatment.notes->isEmpty()) {
        m_notes = add(*treatment.notes, DateFont, TextRole::Body);
        Text &note = m_texts.last();
        note.ownDirection = true;
        note.direction = firstLetterDirection(note.text).value_or(layoutDirection());
    }
    bindStrip(s, treatment, shown);
    m_border.reset();
    if (shown.selected)
        m_border = ToothCatalog::typeColor(treatment.type);
    m_heightWidth = -1;
    // A card not placed yet is placed once the list gives it its width.
    if (testAttribute(Qt::WA_Resized))
        place();
    update();
}

void TreatmentCard::bindStrip(const S &s, const Treatment &treatment, const Shown &shown)
{
    m_stripChanged = false;
    if (!shown.selected) {
        if (m_strip)
            m_strip->hide();
        return;
    }
    // The tiles are made again only when what they show changed: a reload of the same record
    // keeps them, their pictures and the focus.
    QString key = QString::number(treatment.id) + u'|' + shown.baseUrl + u'|'
                  + (s.isAr() ? u'a' : u'e') + (shown.busy ? u'b' : u'-')
                  + (shown.onAdd ? u'+' : u'-');
    for (const TreatmentImage &image : treatment.images)
        key += u'|' + QString::number(image.id) + u' ' + image.url;
    TreatmentImagesRow::Options options;
    options.strings = s;
    options.baseUrl = shown.baseUrl;
    options.remote = treatment.images;
    options.onAdd = shown.onAdd;
    options.busy = shown.busy;
    if (!m_strip || key != m_stripKey) {
        // A strip of another treatment, or of the same one before its upload started, goes whole
        // with its tiles (from the event loop: its own tile may have led here).
        if (m_strip) {
            m_strip->hide();
            m_strip->setParent(nullptr);
            m_strip->deleteLater();
        }
        m_strip = new TreatmentImagesRow(std::move(options), this);
        m_stripChanged = true;
    }
    m_stripKey = key;
    m_strip->show();
}

int TreatmentCard::heightForWidth(int width) const
{
    if (width != m_heightWidth) {
        m_height = arrange(width, false);
        m_heightWidth = width;
    }
    return m_height;
}

QSize TreatmentCard::sizeHint() const
{
    const int width = 420;
    return {width, heightForWidth(width)};
}

QSize TreatmentCard::minimumSizeHint() const
{
    return {padding.left() + padding.right(), heightForWidth(width())};
}

int TreatmentCard::arrange(int width, bool apply) const
{
    if (m_type < 0)
        return padding.top() + padding.bottom();
    const Qt::LayoutDirection page = layoutDirection();
    const int left = padding.left();
    const int column = std::max(0, width - padding.left() - padding.right());
    // A part's place in the column, seen from the page's side.
    const auto inColumn = [&](QRect r) {
        if (page == Qt::RightToLeft)
            r.moveLeft(left + column - (r.x() - left) - r.width());
        return r;
    };

    // The header: the type, taking what the badge and the menu button leave it.
    const QSize badge = itemHint(m_badge);
    const QSize more = itemHint(m_more);
    const int typeWidth = std::max(0, column - badge.width() - more.width() - 2 * headerSpacing);
    Text &type = m_texts[m_type];
    const int header = std::max(
        {textSize(type, page, typeWidth).height(), badge.height(), more.height()});
    int y = padding.top();
    if (apply) {
        type.rect = inColumn(QRect(left, y, typeWidth, header));
        const int badgeAt = left + typeWidth + headerSpacing;
        m_badge->setGeometry(inColumn(
            QRect(badgeAt, y + (header - badge.height()) / 2, badge.width(), badge.height())));
        m_more->setGeometry(inColumn(QRect(badgeAt + badge.width() + headerSpacing,
                                           y + (header - more.height()) / 2,
                                           more.width(),
                                           more.height())));
    }
    y += header;

    // The lines under it, each the column's width.
    const auto line = [&](int index) {
        if (index < 0)
            return;
        Text &text = m_texts[index];
        const int height = textSize(text, page, column).height();
        y += partSpacing;
        if (apply)
            text.rect = QRect(left, y, column, height);
        y += height;
    };
    line(m_date);
    line(m_teeth);

    if (m_heading >= 0) {
        y += partSpacing + canalsTop;
        Text &heading = m_texts[m_heading];
        const int headingHeight = textSize(heading, page, column).height();
        if (apply)
            heading.rect = QRect(left, y, column, headingHeight);
        y += headingHeight + canalsSpacing;
        // The boxes flow along the column, each as wide as its texts.
        int x = 0;
        int row = 0;
        int rowHeight = 0;
        for (Box &box : m_boxes) {
            Text &tooth = m_texts[box.tooth];
            Text &canals = m_texts[box.canals];
            const QSize toothSize = textSize(tooth, page, -1);
            const QSize canalsSize = textSize(canals, page, unwrappedWidth);
            const int inner = std::max(toothSize.width(), canalsSize.width());
            const int boxWidth = std::min(inner + boxPadding.left() + boxPadding.right(), column);
            const int toothHeight = textSize(tooth, page, inner).height();
            const int boxHeight = boxPadding.top() + toothHeight + boxLineSpacing
                                  + canalsSize.height() + boxPadding.bottom();
            if (x > 0 && x + boxWidth > column) {
                x = 0;
                row += rowHeight + boxSpacing;
                rowHeight = 0;
            }
            if (apply) {
                box.rect = inColumn(QRect(left + x, y + row, boxWidth, boxHeight));
                const int textWidth = boxWidth - boxPadding.left() - boxPadding.right();
                tooth.rect = QRect(box.rect.x() + boxPadding.left(),
                                   box.rect.y() + boxPadding.top(),
                                   textWidth,
                                   toothHeight);
                canals.rect = QRect(tooth.rect.x(),
                                    tooth.rect.bottom() + 1 + boxLineSpacing,
                                    textWidth,
                                    canalsSize.height());
            }
            x += boxWidth + boxSpacing;
            rowHeight = std::max(rowHeight, boxHeight);
        }
        y += row + rowHeight;
    }
    line(m_notes);

    if (m_strip && !m_strip->isHidden()) {
        const int height = itemHeight(m_strip, column);
        y += partSpacing;
        if (apply)
            m_strip->setGeometry(QRect(left, y, std::min(column, m_strip->maximumWidth()), height));
        y += height;
    }
    return y + padding.bottom();
}

void TreatmentCard::place()
{
    arrange(width(), true);
}

void TreatmentCard::paintEvent(QPaintEvent *event)
{
    SoftCard::paintEvent(event);
    if (!m_boxes.isEmpty()) {
        QColor tint = QColor::fromRgba(AppPalette::gold);
        tint.setAlpha(31);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        for (const Box &box : std::as_const(m_boxes))
            p.drawRoundedRect(QRectF(box.rect), 12, 12);
    }
    {
        const Qt::LayoutDirection page = layoutDirection();
        QPainter p(this);
        for (const Text &text : std::as_const(m_texts)) {
            if (text.text.isEmpty() || !event->region().intersects(text.rect))
                continue;
            // Held to its place, as a label's text is held to the label.
            p.setClipRect(text.rect);
            p.setFont(fontOf(text.font));
            p.setPen(colourOf(text.role));
            p.drawText(text.rect, paintFlags(text, page), text.text);
        }
    }
    if (m_border) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(*m_border, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
    }
}

void TreatmentCard::resizeEvent(QResizeEvent *event)
{
    SoftCard::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        place();
}

void TreatmentCard::changeEvent(QEvent *event)
{
    SoftCard::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        m_heightWidth = -1;
        place();
    }
}
