/*
 * Builds the card that shows one invoice in the patient's billing list: a header with total,
 * status and menu, the paid/remaining bar, a legend, two figure tiles, the payment rows and an
 * add-payment button. The card is built once and refreshed through bind(). bind() returns early
 * when the language, the theme and the invoice are all unchanged, redoes language texts and theme
 * colours only when those change, and reuses payment rows, growing their number as needed and
 * hiding the extras. Several nested widgets paint their text and shapes themselves instead of
 * holding labels. The edit and pay callbacks come from the last InvoiceCardActions passed to bind.
 * makeInvoiceCard builds a card and binds it once.
 */
#include "features/billing/invoice_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/line_label.h"
#include "core/widgets/soft_card.h"
#include "core/widgets/status_badge.h"
#include "features/billing/billing_rules.h"
#include "features/common/dashboard_glyphs.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr Glyph invoiceGlyph{0xEF6E}; // receipt
constexpr Glyph moreGlyph{0xE5D4};
constexpr Glyph addGlyph{0xE145};
// The track's height. Half of it is the corner radius, so both ends are fully round.
constexpr int barHeight = 12;

// An amount as one left-to-right run, so a minus sign stays before its digits in Arabic.
QString ltr(const QString &text)
{
    // U+2066 (left-to-right isolate) and U+2069 (pop directional isolate) wrap the text, so the
    // surrounding Arabic does not reorder its characters.
    return QChar(0x2066) + text + QChar(0x2069);
}

QLabel *text(const QString &value, int px, int weight, QWidget *parent)
{
    auto *label = new LineLabel(value, parent);
    label->setFont(AppFont::cairo(px, weight));
    return label;
}

QPixmap checkPixmap(qreal ratio)
{
    // The icon is made once and shared by every row. A pixmap is asked for at the caller's device
    // pixel ratio, so high-density screens get a sharp mark.
    static QIcon check = appIcon(AppIconKind::Check, QColor::fromRgba(AppPalette::gold), 16);
    return check.pixmap(QSize(16, 16), ratio);
}

constexpr int checkSize = 16;
constexpr int paymentSpacing = 8;

// The invoice glyph on its rounded gold tint, painted by the tile where a picture label with a
// style sheet of its own drew them, for every card.
class GlyphTile final : public QWidget
{
public:
    GlyphTile(const QPixmap &glyph, QWidget *parent)
        : QWidget(parent)
        , m_glyph(glyph)
    {
        // The fixed size keeps the header's height independent of the glyph pixmap.
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // save/restore confines the tint's pen, brush and antialiasing to the rounded rectangle.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppPalette::withOpacity(AppPalette::gold, 0.16));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        p.restore();
        // drawItemPixmap centres the pixmap in the tile, taking its device pixel ratio into
        // account.
        style()->drawItemPixmap(&p, rect(), Qt::AlignCenter, m_glyph);
    }

private:
    QPixmap m_glyph;
};

// The date of a payment's line as the line's layout places it: the room a label of the date
// took, with the same size hints.
class DateItem final : public QLayoutItem
{
public:
    void setText(const QString &text, const QFont &font)
    {
        m_text = text;
        // This is measured the way a one-line label measures its text. The size stays fixed until
        // the next setText, and both hints return it.
        m_size = QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
    }
    const QString &text() const { return m_text; }

    QSize sizeHint() const override { return m_size; }
    QSize minimumSize() const override { return m_size; }
    // The maximum is unbounded and the item claims no expanding direction. The row's stretch
    // factor decides who takes extra width.
    QSize maximumSize() const override { return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    // Reporting non-empty makes the layout keep the date's room even when the text is empty.
    bool isEmpty() const override { return false; }
    // The layout stores the rectangle here, and PaymentRow::paintEvent reads it back to draw the
    // date.
    void setGeometry(const QRect &rect) override { m_rect = rect; }
    QRect geometry() const override { return m_rect; }

private:
    QString m_text;
    QSize m_size;
    QRect m_rect;
};

} // namespace

// The line over the payments, in the theme's line colour.
class InvoiceCard::Divider final : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {}
    void setColour(const QColor &colour)
    {
        // Only a real change schedules a repaint, since bind sets colours on every theme change.
        if (colour != m_colour) {
            m_colour = colour;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// A payment's line: the gold check mark at its start, then the date and the amount. The line
// paints the mark where a picture label of its size would stand, centred on the line's height,
// and the date where its label stood, with the same pixels: a label of its own for each was a
// widget more to make and polish for every payment of every card.
class InvoiceCard::PaymentRow final : public QWidget
{
public:
    explicit PaymentRow(QWidget *parent)
        : QWidget(parent)
    {
        // The font is set before any date is measured, because setDate measures with font().
        setFont(AppFont::cairo(13, 400));
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(paymentSpacing);
        // The mark's room with the spacing after it: a spacing takes none of the line's own.
        line->addSpacing(checkSize + paymentSpacing);
        m_date = new DateItem;
        line->addItem(m_date);
        // The date item takes the extra width, so the amount label added later by makePaymentLine
        // keeps its natural width at the line's end.
        line->setStretch(line->count() - 1, 1);
    }

    void setDate(const QString &date)
    {
        // A repeated date does nothing, so rebinding an unchanged payment causes no relayout.
        if (date == m_date->text())
            return;
        m_date->setText(date, font());
        setAccessibleName(date);
        // The item's size changed without the layout knowing. invalidate() makes this row
        // recompute, and updateGeometry() tells the payments column.
        layout()->invalidate();
        updateGeometry();
        update();
    }
    void setDateColour(const QColor &colour)
    {
        if (colour != m_dateColour) {
            m_dateColour = colour;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Qt::LayoutDirection direction = layoutDirection();
        // visualRect mirrors the 16-pixel strip to the right edge in right-to-left layouts.
        const QRect mark = QStyle::visualRect(direction, rect(), QRect(0, 0, checkSize, height()));
        QPainter p(this);
        style()->drawItemPixmap(&p,
                                mark,
                                int(QStyle::visualAlignment(direction,
                                                            Qt::AlignLeft | Qt::AlignVCenter)),
                                checkPixmap(devicePixelRatioF()));
        // As a label paints its line through the program's style.
        const QString &date = m_date->text();
        const QRect place = m_date->geometry();
        // The clip keeps a long date inside its item so it cannot paint over the amount.
        p.setClipRect(place);
        p.setPen(m_dateColour);
        p.drawText(place, AppStyle::lineFlags(date, direction), date);
    }

private:
    DateItem *m_date = nullptr; // owned by the layout
    QColor m_dateColour;
};

PayLineBar::PayLineBar(double fraction, int percent, QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_percent(percent)
{
    setObjectName(u"payLine"_s);
    setFont(AppFont::cairo(12, 700));
    // The minimum height equals the hint, which is the text line, the 4-pixel gap and the 12-pixel
    // track, so the bar is never squeezed.
    setMinimumHeight(sizeHint().height());
}

PayLineBar::~PayLineBar() = default;

void PayLineBar::setLine(double fraction, int percent)
{
    // This is exact comparison. The same invoice always yields the same pair, so a rebind of it
    // skips the repaint.
    if (m_fraction == fraction && m_percent == percent)
        return;
    m_fraction = fraction;
    m_percent = percent;
    update();
}

QSize PayLineBar::sizeHint() const
{
    // The 200-pixel width is only a preference. The bar paints across whatever width it gets.
    return {200, fontMetrics().height() + 4 + barHeight};
}

void PayLineBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int textHeight = fontMetrics().height();
    const QRect labels(0, 0, width(), textHeight);
    p.setFont(font());
    const QColor green = QColor::fromRgba(BillingRules::green);
    const QColor red = QColor::fromRgba(BillingRules::red);
    const Qt::LayoutDirection dir = layoutDirection();
    p.setPen(green);
    // The paid percentage sits at the leading side and its complement at the trailing side. For
    // example, 29 gives "29%" and "71%".
    p.drawText(labels,
               int(QStyle::visualAlignment(dir, Qt::AlignLeading | Qt::AlignVCenter)),
               QString::number(m_percent) + u'%');
    p.setPen(red);
    p.drawText(labels,
               int(QStyle::visualAlignment(dir, Qt::AlignTrailing | Qt::AlignVCenter)),
               QString::number(100 - m_percent) + u'%');
    // The whole track is painted red first, and the green fill is laid over it.
    const QRectF track(0, textHeight + 4, width(), barHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    // Nothing is paid, so only the red track shows.
    if (m_fraction <= 0)
        return;
    QRectF fill = track;
    fill.setWidth(track.width() * m_fraction);
    // In right-to-left layouts the fill grows from the right edge.
    if (dir == Qt::RightToLeft)
        fill.moveRight(track.right());
    QPainterPath clip;
    clip.addRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    // The clip keeps a fill narrower than the corner radius inside the track's rounded end.
    p.setClipPath(clip);
    p.setBrush(green);
    p.drawRoundedRect(fill, barHeight / 2.0, barHeight / 2.0);
}

// The legend under the bar: a green square and what is paid at the start, a red square and
// what remains at the end, each square centred on its line. The row paints the four where two
// squares and two labels stood, with the same pixels: they were four widgets more to polish in
// every card, two with a style sheet of their own. Screen readers read the row by its name.
class InvoiceCard::Legend final : public QWidget
{
public:
    explicit Legend(QWidget *parent)
        : QWidget(parent)
    {}

    void setTexts(const QString &paid, const QString &remaining)
    {
        // Unchanged texts cause no relayout or repaint.
        if (paid == m_paid && remaining == m_remaining)
            return;
        m_paid = paid;
        m_remaining = remaining;
        const QFontMetrics metrics(font());
        // Both sizes are measured once per text change, and paintEvent and sizeHint reuse them.
        m_paidSize = metrics.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, paid).size();
        m_remainingSize = metrics.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, remaining).size();
        // Screen readers get both texts joined, since there are no child labels to read.
        setAccessibleName(paid + u", "_s + remaining);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // A swatch and spacing precede each text, with one more spacing between the halves. For
        // paid 80 and remaining 90 wide: 2·(8+6) + 80 + 6 + 90 = 204.
        return {2 * (swatchSize + spacing) + m_paidSize.width() + spacing + m_remainingSize.width(),
                lineHeight()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Qt::LayoutDirection direction = layoutDirection();
        const int line = lineHeight();
        const auto visual = [&](const QRect &r) { return QStyle::visualRect(direction, rect(), r); };
        // The remaining text is anchored to the logical end. At width 300 with text 90 wide it
        // starts at 210, and its swatch at 210 − 6 − 8 = 196. visual() then mirrors both halves
        // for right to left.
        const int remainingStart = width() - m_remainingSize.width();
        const int remainingSwatch = remainingStart - spacing - swatchSize;
        QPainter p(this);
        // The swatch is centred on the line. A line of 18 places it at y 5.
        paintSwatch(p,
                    visual(QRect(0, (line - swatchSize) / 2, swatchSize, swatchSize)),
                    BillingRules::green);
        paintSwatch(p,
                    visual(QRect(remainingSwatch, (line - swatchSize) / 2, swatchSize, swatchSize)),
                    BillingRules::red);
        paintText(p, visual(QRect(swatchSize + spacing, 0, m_paidSize.width(), line)), m_paid);
        paintText(p, visual(QRect(remainingStart, 0, m_remainingSize.width(), line)), m_remaining);
    }

private:
    static constexpr int swatchSize = 8;
    static constexpr int spacing = 6;

    int lineHeight() const
    {
        return std::max({swatchSize, m_paidSize.height(), m_remainingSize.height()});
    }

    static void paintSwatch(QPainter &p, const QRect &place, QRgb rgb)
    {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgb(rgb));
        p.drawRoundedRect(QRectF(place), 2, 2);
        p.restore();
    }

    // As a label paints its line through the program's style.
    void paintText(QPainter &p, const QRect &place, const QString &text) const
    {
        const Qt::LayoutDirection direction = layoutDirection();
        p.save();
        p.setClipRect(place);
        p.setPen(AppTheme::current().fgMuted());
        p.drawText(place, AppStyle::lineFlags(text, direction), text);
        p.restore();
    }

    QString m_paid;
    QString m_remaining;
    QSize m_paidSize;
    QSize m_remainingSize;
};

// A figure on a tinted tile: the caption over the value in its colour. The tile paints its tint
// and both texts where its style sheet and two labels drew them, with the same pixels: they were
// three widgets to polish in every card, one with a style sheet of its own. Screen readers read
// the tile by its caption and value.
class InvoiceCard::StatTile final : public QWidget
{
public:
    StatTile(const QString &name, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(name);
    }

    void bind(const QString &label, const QString &value, const QString &shownValue, QRgb rgb)
    {
        // The plain moneyText is kept as a property on every call, separate from the displayed
        // text.
        setProperty("figure", value);
        // The tint follows the parent's darkness and is compared below, so a theme change alone
        // still repaints the tile.
        const QColor tint = QColor::fromRgb(
            AppColors::isDark(parentWidget()) ? AppPalette::darkField : AppPalette::sand);
        const QColor colour = QColor::fromRgb(rgb);
        if (label == m_caption && shownValue == m_value && tint == m_tint && colour == m_colour)
            return;
        // Sizes and the accessible name change only with the texts. A colour change needs just the
        // repaint below.
        if (label != m_caption || shownValue != m_value) {
            m_caption = label;
            m_value = shownValue;
            m_captionSize = lineSize(m_caption, captionFont());
            m_valueSize = lineSize(m_value, valueFont());
            setAccessibleName(label + u' ' + shownValue);
            updateGeometry();
        }
        m_tint = tint;
        m_colour = colour;
        update();
    }

    QSize sizeHint() const override
    {
        // The width is the wider line plus 24 pixels of horizontal padding. The height is both
        // lines plus 16.
        return {std::max(m_captionSize.width(), m_valueSize.width()) + padding.left()
                    + padding.right(),
                padding.top() + m_captionSize.height() + m_valueSize.height() + padding.bottom()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_tint);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        p.restore();
        // Both lines are drawn across the inner width and clipped to it.
        const int inner = width() - padding.left() - padding.right();
        paintLine(p,
                  QRect(padding.left(), padding.top(), inner, m_captionSize.height()),
                  m_caption,
                  captionFont(),
                  AppTheme::current().fgMuted());
        paintLine(p,
                  QRect(padding.left(),
                        padding.top() + m_captionSize.height(),
                        inner,
                        m_valueSize.height()),
                  m_value,
                  valueFont(),
                  m_colour);
    }

private:
    static constexpr QMargins padding{12, 8, 12, 8};
    static QFont captionFont() { return AppFont::cairo(12, 400); }
    static QFont valueFont() { return AppFont::cairo(15, 800); }

    static QSize lineSize(const QString &text, const QFont &font)
    {
        return QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
    }

    // As a label paints its line through the program's style.
    void paintLine(QPainter &p,
                   const QRect &place,
                   const QString &text,
                   const QFont &font,
                   const QColor &colour) const
    {
        const Qt::LayoutDirection direction = layoutDirection();
        p.save();
        p.setClipRect(place);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(place, AppStyle::lineFlags(text, direction), text);
        p.restore();
    }

    QString m_caption;
    QString m_value;
    QSize m_captionSize;
    QSize m_valueSize;
    QColor m_tint;
    QColor m_colour;
};

InvoiceCard::InvoiceCard(QWidget *parent)
    : SoftCard(parent)
{
    setObjectName(u"invoiceCard"_s);
    QVBoxLayout *column = contentLayout();
    column->setSpacing(10);
    column->addWidget(buildHeader());
    // The bar starts empty, and bind() fills it.
    m_bar = new PayLineBar(0, 0, this);
    column->addWidget(m_bar);
    m_legend = new Legend(this);
    // The font must be set before the first setTexts, which measures with font().
    m_legend->setFont(AppFont::cairo(12, 700));
    column->addWidget(m_legend);
    auto *tiles = new QWidget(this);
    auto *tileLine = new QHBoxLayout(tiles);
    tileLine->setContentsMargins(0, 0, 0, 0);
    tileLine->setSpacing(10);
    m_paidTile = new StatTile(u"paidTile"_s, tiles);
    m_remainingTile = new StatTile(u"remainingTile"_s, tiles);
    // Equal stretch factors split the row evenly between the two tiles.
    tileLine->addWidget(m_paidTile, 1);
    tileLine->addWidget(m_remainingTile, 1);
    column->addWidget(tiles);

    m_payments = new QWidget(this);
    m_payments->setObjectName(u"invoicePayments"_s);
    m_paymentColumn = new QVBoxLayout(m_payments);
    m_paymentColumn->setContentsMargins(0, 0, 0, 0);
    m_paymentColumn->setSpacing(6);
    // The divider is the column's first item, and payment rows are appended after it.
    m_divider = new Divider(m_payments);
    m_divider->setFixedHeight(1);
    m_paymentColumn->addWidget(m_divider);
    column->addWidget(m_payments);

    // The text stays empty until bindTexts sets it.
    m_pay = new OutlineBtn(QString(), std::nullopt, this);
    m_pay->setObjectName(u"addPaymentButton"_s);
    m_pay->setIcon(glyphIcon(addGlyph, QColor::fromRgba(AppPalette::darkGold), 18));
    // The callback is looked up when the button is clicked, so the actions from the latest bind
    // are the ones called.
    connect(m_pay, &QAbstractButton::clicked, this, [this] {
        if (m_actions.pay)
            m_actions.pay();
    });
    column->addWidget(m_pay, 0, Qt::AlignLeading);
}

InvoiceCard::~InvoiceCard() = default;

QWidget *InvoiceCard::buildHeader()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // The glyph is rendered once at the row's device pixel ratio when the card is built.
    auto *tile = new GlyphTile(glyphIcon(invoiceGlyph, QColor::fromRgba(AppPalette::darkGold), 22)
                                   .pixmap(QSize(22, 22), row->devicePixelRatioF()),
                               row);
    line->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_totalCaption = text(QString(), 12, 400, row);
    setTextRole(m_totalCaption, TextRole::Muted);
    texts->addWidget(m_totalCaption);
    m_total = text(QString(), 18, 800, row);
    m_total->setObjectName(u"invoiceTotal"_s);
    setTextRole(m_total, TextRole::Heading);
    texts->addWidget(m_total);
    line->addLayout(texts, 1);
    m_badge = new StatusBadge(QString(), u"debt"_s, row);
    m_badge->setObjectName(u"invoiceStatus"_s);
    line->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_more = new QToolButton(row);
    m_more->setObjectName(u"invoiceMenuButton"_s);
    m_more->setAutoRaise(true);
    // The menu is made when it is first opened: most cards never open theirs.
    m_editAction = new QAction(m_more);
    m_editAction->setObjectName(u"editInvoiceAction"_s);
    connect(m_editAction, &QAction::triggered, this, [this] {
        if (m_actions.edit)
            m_actions.edit();
    });
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        // The menu is built on the first click only and then reused.
        if (!m_menu) {
            m_menu = new AppMenu(m_more);
            m_menu->setObjectName(u"invoiceMenu"_s);
            m_editAction->setParent(m_menu);
            m_menu->addAction(m_editAction);
        }
        popupAtButton(m_menu, m_more, MenuEdge::End);
    });
    line->addWidget(m_more, 0, Qt::AlignVCenter);
    return row;
}

void InvoiceCard::bind(const S &s, const Invoice &invoice, InvoiceCardActions actions)
{
    // The actions are replaced even when the rest of bind returns early, so new callbacks always
    // take effect.
    m_actions = std::move(actions);
    const bool dark = AppColors::isDark(this);
    // m_dark is an optional. It differs from dark whenever it holds no value, so a card that has
    // never been coloured is coloured on its next bind.
    const bool sameLanguage = m_arabic == s.isAr();
    // Nothing visible changed, so the card stays as it is. This depends on Invoice's equality.
    if (sameLanguage && m_dark == dark && m_shown == invoice)
        return;
    if (!sameLanguage)
        bindTexts(s);
    if (m_dark != dark) {
        m_dark = dark;
        bindColours();
    }
    m_shown = invoice;
    setProperty("invoiceId", invoice.id);
    // A remaining amount of 0 or less is settled. That decides the badge, the remaining tile's
    // colour and the pay button.
    const bool settled = invoice.remainingAmount <= Money();
    m_total->setText(moneyShownText(s, invoice.totalAmount, invoice.currency));
    m_badge->setStatus(s(settled ? u"completed" : u"debt"), settled ? u"completed"_s : u"debt"_s);

    const BillingRules::PayLine payLine = BillingRules::payLine(invoice);
    m_bar->setLine(payLine.fraction, payLine.percent);
    m_legend->setTexts(s(u"paid") + u' ' + moneyShownText(s, invoice.paidAmount, invoice.currency),
                       s(u"remaining") + u' '
                           + moneyShownText(s, invoice.remainingAmount, invoice.currency));
    // The paid tile is always green. The remaining tile turns green only once the invoice is
    // settled.
    m_paidTile->bind(s(u"paid"),
                     moneyText(s, invoice.paidAmount, invoice.currency),
                     moneyShownText(s, invoice.paidAmount, invoice.currency),
                     BillingRules::green);
    m_remainingTile->bind(s(u"remaining"),
                          moneyText(s, invoice.remainingAmount, invoice.currency),
                          moneyShownText(s, invoice.remainingAmount, invoice.currency),
                          settled ? BillingRules::green : BillingRules::red);
    bindPayments(s, invoice);
    // A settled invoice offers no new payment.
    m_pay->setHidden(settled);
}

// What follows the language alone.
void InvoiceCard::bindTexts(const S &s)
{
    m_arabic = s.isAr();
    m_totalCaption->setText(s(u"invoiceTotal"));
    m_more->setToolTip(s(u"more"));
    m_more->setAccessibleName(s(u"more"));
    m_editAction->setText(s(u"edit"));
    m_pay->setText(s(u"addPayment"));
    m_pay->setAccessibleName(s(u"addPayment"));
}

// What follows the theme alone.
void InvoiceCard::bindColours()
{
    m_more->setIcon(glyphIcon(moreGlyph, AppColors::fgMuted(this), 22));
    // bind assigns m_dark just before calling this, so dereferencing it here reads that value.
    m_divider->setColour(QColor::fromRgb(*m_dark ? AppPalette::darkLine : AppPalette::lightLine));
    const QColor date = QColor::fromRgb(*m_dark ? AppPalette::paleGrey : AppPalette::greyGreen);
    // Existing rows are recoloured here. Rows made later take the colour in makePaymentLine.
    for (const PaymentLine &line : std::as_const(m_paymentLines))
        line.row->setDateColour(date);
}

InvoiceCard::PaymentLine InvoiceCard::makePaymentLine()
{
    PaymentLine made;
    made.row = new PaymentRow(m_payments);
    made.row->setObjectName(u"paymentRow"_s);
    made.row->setDateColour(
        QColor::fromRgb(m_dark.value_or(false) ? AppPalette::paleGrey : AppPalette::greyGreen));
    // PaymentRow's constructor gives every row a QHBoxLayout, which this cast relies on.
    auto *line = static_cast<QHBoxLayout *>(made.row->layout());
    made.amount = text(QString(), 13, 700, made.row);
    made.amount->setObjectName(u"paymentAmount"_s);
    setTextRole(made.amount, TextRole::Body);
    // The amount is appended after the stretched date, so it sits at the line's end.
    line->addWidget(made.amount);
    m_paymentColumn->addWidget(made.row);
    return made;
}

void InvoiceCard::bindPayments(const S &s, const Invoice &invoice)
{
    const qsizetype count = invoice.payments.size();
    // Rows grow to the largest payment count this card has shown and are never removed.
    while (m_paymentLines.size() < count)
        m_paymentLines.append(makePaymentLine());
    const QString currency = currencyLabel(s, invoice.currency);
    // The loop runs over every row, not just count, so surplus rows are hidden.
    for (qsizetype index = 0; index < m_paymentLines.size(); ++index) {
        const PaymentLine &line = m_paymentLines.at(index);
        if (index < count) {
            const PaymentItem &payment = invoice.payments.at(index);
            // Dates and amounts are isolated left-to-right runs, so they read correctly inside
            // Arabic text.
            line.row->setDate(ltr(payment.date));
            line.amount->setText(ltr(payment.amount.text()) + u' ' + currency);
        }
        // Counted by the card's size at once, shown or not yet.
        line.row->setVisible(index < count);
    }
    // With no payments the whole box, divider included, is hidden.
    m_payments->setHidden(count == 0);
    // The card's layout keeps the size it last read of the box: a box of other rows is read again.
    m_payments->updateGeometry();
}

QWidget *makeInvoiceCard(const S &s,
                         const Invoice &invoice,
                         InvoiceCardActions actions,
                         QWidget *parent)
{
    auto *card = new InvoiceCard(parent);
    card->bind(s, invoice, std::move(actions));
    return card;
}
