#include "features/accounts/accounts_sections.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/state_blocks.h"
#include "features/billing/billing_rules.h"
#include "features/common/dashboard_glyphs.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using AccountsRules::Row;
using AccountsRules::Section;

// A line of plain text that the widget holding it paints, placed by that widget's layout where a
// label of the same font and text would be, and painted as such a label paints: a label costs a
// widget polished, laid out and painted on its own, and a board shows eleven.
class AccountsPaintedText final : public QLayoutItem
{
public:
    enum class Tone { heading, body, muted, fixed };

    AccountsPaintedText(QWidget *owner, const QFont &font, Tone tone)
        : m_owner(owner)
        , m_font(font)
        , m_tone(tone)
    {}

    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        m_hint = QSize();
        // What the layouts of the widget measured of the text is forgotten, as for a label's.
        if (QLayout *layout = m_owner->layout())
            layout->invalidate();
        m_owner->update();
    }
    // For Tone::fixed.
    void setColour(QRgb colour)
    {
        if (colour == m_colour)
            return;
        m_colour = colour;
        m_owner->update();
    }

    QSize sizeHint() const override
    {
        if (!m_hint.isValid()) {
            // As QLabel measures a line of plain text: its bounding box 2000 wide, aligned to
            // the side its text reads from.
            const Qt::Alignment align = QStyle::visualAlignment(m_text.isRightToLeft()
                                                                    ? Qt::RightToLeft
                                                                    : Qt::LeftToRight,
                                                                Qt::AlignLeft);
            m_hint = QFontMetrics(font()).boundingRect(0, 0, 2000, 2000, int(align), m_text).size();
        }
        return m_hint;
    }
    QSize minimumSize() const override { return sizeHint(); }
    QSize maximumSize() const override { return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return false; }
    QRect geometry() const override { return m_rect; }
    void setGeometry(const QRect &rect) override { m_rect = rect; }

    void paint(QPainter &p) const
    {
        if (m_text.isEmpty())
            return;
        const AppTheme &theme = AppTheme::current();
        const QColor colour = m_tone == Tone::heading ? theme.heading()
                              : m_tone == Tone::body  ? theme.fg()
                              : m_tone == Tone::muted ? theme.fgMuted()
                                                      : QColor::fromRgba(m_colour);
        QPalette palette = m_owner->palette();
        palette.setColor(QPalette::WindowText, colour);
        // The leading side of the widget's direction; the style picks the text's own direction,
        // as it does for a label.
        const int flags = int(QStyle::visualAlignment(m_owner->layoutDirection(), Qt::AlignLeft))
                          | Qt::AlignVCenter
                          | (m_text.isRightToLeft() ? Qt::TextForceRightToLeft
                                                    : Qt::TextForceLeftToRight);
        // A label paints inside its own rectangle only.
        p.save();
        p.setClipRect(m_rect, Qt::IntersectClip);
        p.setFont(font());
        m_owner->style()->drawItemText(&p,
                                       m_rect,
                                       flags,
                                       palette,
                                       m_owner->isEnabled(),
                                       m_text,
                                       QPalette::WindowText);
        p.restore();
    }

    const QString &text() const { return m_text; }
    // The font as a label would hold it: resolved against the widget's, again only when that
    // changes (the same font is found again cheaply by the widths kept for it).
    const QFont &font() const
    {
        if (!m_resolved || !m_resolvedFrom.isCopyOf(m_owner->font())) {
            m_resolvedFrom = m_owner->font();
            m_resolved = m_font.resolve(m_resolvedFrom);
        }
        return *m_resolved;
    }

private:
    QWidget *m_owner = nullptr;
    QFont m_font;
    Tone m_tone;
    QRgb m_colour = 0;
    QString m_text;
    QRect m_rect;
    mutable QSize m_hint;
    mutable QFont m_resolvedFrom;
    mutable std::optional<QFont> m_resolved;
};

// The room a row's layout keeps for a gold glyph, painted there by the row where a label of the
// glyph's fixed size would be placed. The spacer holding the room takes the spacing after the
// glyph too: a box layout puts no spacing beside a spacer.
class AccountsGlyphRoom final
{
public:
    AccountsGlyphRoom(int size, int spacing)
        : m_size(size)
        , m_room(new QSpacerItem(size + spacing, size, QSizePolicy::Fixed, QSizePolicy::Fixed))
    {}

    // Owned by the layout it is added to.
    QSpacerItem *item() const { return m_room; }

    void setGlyph(Glyph glyph, QWidget *owner)
    {
        if (m_set && glyph.codePoint == m_glyph.codePoint && glyph.font == m_glyph.font)
            return;
        m_set = true;
        m_glyph = glyph;
        m_pixmap = QPixmap();
        owner->update();
    }

    void paint(const QWidget *owner, QPainter &p)
    {
        if (!m_set)
            return;
        // At the leading end of the room and centred across it.
        const QRect room = m_room->geometry();
        const int x = owner->layoutDirection() == Qt::RightToLeft ? room.right() + 1 - m_size
                                                                  : room.left();
        const QRect place(x, room.top() + (room.height() - m_size) / 2, m_size, m_size);
        const qreal ratio = owner->devicePixelRatioF();
        if (m_pixmap.isNull() || m_pixmap.devicePixelRatio() != ratio)
            m_pixmap = glyphIcon(m_glyph, QColor::fromRgba(AppPalette::gold), m_size)
                           .pixmap(QSize(m_size, m_size), ratio);
        owner->style()->drawItemPixmap(&p, place, Qt::AlignLeft | Qt::AlignVCenter, m_pixmap);
    }

private:
    int m_size = 0;
    QSpacerItem *m_room = nullptr;
    Glyph m_glyph;
    bool m_set = false;
    QPixmap m_pixmap;
};

namespace {

constexpr Glyph deleteGlyph{0xE872};
constexpr Glyph expandLess{0xE5CE};
constexpr Glyph expandMore{0xE5CF};

QString colourCss(QRgb colour)
{
    return u"color: %1;"_s.arg(QColor::fromRgba(colour).name());
}

// A label's colour from a bind: its style sheet is set again only when the colour changes, since
// each new sheet polishes the label anew.
void setColour(QLabel *label, QRgb colour)
{
    const QVariant now = label->property("colour");
    if (now.isValid() && now.toUInt() == colour)
        return;
    label->setProperty("colour", colour);
    label->setStyleSheet(colourCss(colour));
}

QRgb mutedColour(const QWidget *context)
{
    return AppColors::isDark(context) ? AppPalette::paleGrey : AppPalette::greyGreen;
}

QLabel *text(const QString &value, int size, int weight, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFont::cairo(size, weight));
    return label;
}

// A board's figure, its gold glyph painted beside the caption: a label for it would be polished,
// laid out and painted as a widget of its own, ten of them for the two boards of a clinic.
class MetricBox final : public QWidget
{
public:
    MetricBox(Glyph glyph, QWidget *parent)
        : QWidget(parent)
    {
        m_glyph.setGlyph(glyph, this);
    }

    QSpacerItem *glyphRoom() const { return m_glyph.item(); }
    AccountsPaintedText *caption() const { return m_caption; }
    AccountsPaintedText *value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_glyph.paint(this, p);
        m_caption->paint(p);
        m_value->paint(p);
    }

private:
    AccountsGlyphRoom m_glyph{18, 6};
    // Owned by the box's layout.
    AccountsPaintedText *m_caption = new AccountsPaintedText(this,
                                                             AppFont::cairo(12, 400),
                                                             AccountsPaintedText::Tone::muted);
    AccountsPaintedText *m_value = new AccountsPaintedText(this,
                                                           AppFont::cairo(15, 700),
                                                           AccountsPaintedText::Tone::fixed);
};

Glyph sectionGlyph(Section section)
{
    switch (section) {
    case Section::income:
        return DashboardGlyph::income;
    case Section::expenses:
        return DashboardGlyph::expenses;
    case Section::labs:
        return DashboardGlyph::lab;
    case Section::debts:
        break;
    }
    return DashboardGlyph::debts;
}

QStringView sectionTitle(Section section)
{
    switch (section) {
    case Section::income:
        return u"income";
    case Section::expenses:
        return u"expenses";
    case Section::labs:
        return u"labAccount";
    case Section::debts:
        break;
    }
    return u"debts";
}

QStringView emptyMessage(Section section)
{
    switch (section) {
    case Section::income:
        return u"noIncome";
    case Section::expenses:
        return u"noExpenses";
    case Section::labs:
        return u"noLabs";
    case Section::debts:
        break;
    }
    return u"noDebts";
}

} // namespace

QString AccountsSections::sectionName(Section section)
{
    switch (section) {
    case Section::income:
        return u"incomeSection"_s;
    case Section::expenses:
        return u"expensesSection"_s;
    case Section::labs:
        return u"labSection"_s;
    case Section::debts:
        break;
    }
    return u"debtsSection"_s;
}

// --- a slice of a card -----------------------------------------------------------------------

AccountsRowView::AccountsRowView(QWidget *parent)
    : QWidget(parent)
    , m_content(new QVBoxLayout(this))
{
    m_content->setSpacing(0);
}

AccountsRowView::~AccountsRowView() = default;

void AccountsRowView::setSlice(const Row &row)
{
    using namespace AccountsSections;
    m_top = row.cardTop;
    m_bottom = row.cardBottom;
    m_gap = row.cardBottom && !row.pageEnd ? cardGap : 0;
    m_content->setContentsMargins(cardPadding,
                                  m_top ? cardPadding : rowSpacing,
                                  cardPadding,
                                  (m_bottom ? cardPadding : 0) + m_gap);
    update();
}

void AccountsRowView::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    const qreal radius = theme.cards.radius;
    const QRectF slice(0, 0, width(), height() - m_gap);
    // The card's rounded rectangle reaches past the edges that are not its own, and is cut there.
    QRectF card = slice;
    if (!m_top)
        card.setTop(card.top() - 2 * radius);
    if (!m_bottom)
        card.setBottom(card.bottom() + 2 * radius);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(slice);
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    p.fillPath(shape, theme.cards.background);
}

// --- a summary board -------------------------------------------------------------------------

AccountsBoardRow::AccountsBoardRow(QWidget *parent)
    : AccountsRowView(parent)
{
    static constexpr Glyph glyphs[] = {DashboardGlyph::income,
                                       DashboardGlyph::expenses,
                                       DashboardGlyph::lab,
                                       DashboardGlyph::debts,
                                       DashboardGlyph::net};
    setObjectName(u"summaryBoard"_s);
    content()->setSpacing(8);
    m_title = new AccountsPaintedText(this,
                                      AppFont::cairo(16, 700),
                                      AccountsPaintedText::Tone::heading);
    content()->addItem(m_title);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    for (int i = 0; i < 5; ++i) {
        Metric metric;
        auto *box = new MetricBox(glyphs[i], this);
        metric.box = box;
        metric.box->setObjectName(u"accountsMetric"_s);
        auto *column = new QVBoxLayout(metric.box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *head = new QHBoxLayout;
        head->setSpacing(6);
        head->addItem(box->glyphRoom());
        metric.caption = box->caption();
        head->addItem(metric.caption);
        head->setStretch(1, 1);
        column->addLayout(head);
        metric.value = box->value();
        column->addItem(metric.value);
        // Income and expenses, lab costs and debts, then the net profit alone.
        grid->addWidget(metric.box, i / 2, i % 2, 1, i < 4 ? 1 : 2);
        m_metrics.append(metric);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    content()->addLayout(grid);
}

AccountsBoardRow::~AccountsBoardRow() = default;

void AccountsBoardRow::bind(const S &s, const QJsonObject &data, const Row &row)
{
    setSlice(row);
    setProperty("currency", row.currency);
    m_title->setText(currencySection(s, row.currency));
    setAccessibleName(currencySection(s, row.currency));
    const QList<AccountsRules::Figure> figures = AccountsRules::boardFigures(data, row.currency);
    for (int i = 0; i < m_metrics.size() && i < figures.size(); ++i) {
        const AccountsRules::Figure &figure = figures[i];
        const Metric &metric = m_metrics[i];
        const QString value = moneyText(s, figure.value, row.currency, AccountsRules::moneyStyle);
        metric.box->setProperty("member", QString(figure.member));
        metric.box->setProperty("figure", value);
        metric.box->setProperty("colour", figure.colour);
        metric.box->setAccessibleName(s(figure.label) + u": "_s + value);
        metric.caption->setText(s(figure.label));
        metric.value->setText(
            moneyShownText(s, figure.value, row.currency, AccountsRules::moneyStyle));
        metric.value->setColour(figure.colour);
    }
}

void AccountsBoardRow::paintEvent(QPaintEvent *event)
{
    AccountsRowView::paintEvent(event);
    QPainter p(this);
    m_title->paint(p);
}

// --- a section's heading and its empty message -----------------------------------------------

AccountsHeadingRow::AccountsHeadingRow(QWidget *parent)
    : AccountsRowView(parent)
{
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_icon = std::make_unique<AccountsGlyphRoom>(22, 8);
    head->addItem(m_icon->item());
    m_title = new AccountsPaintedText(this,
                                      AppFont::cairo(16, 800),
                                      AccountsPaintedText::Tone::heading);
    head->addItem(m_title);
    head->setStretch(1, 1);
    content()->addLayout(head);
}

AccountsHeadingRow::~AccountsHeadingRow() = default;

void AccountsHeadingRow::paintEvent(QPaintEvent *event)
{
    AccountsRowView::paintEvent(event);
    QPainter p(this);
    m_icon->paint(this, p);
    m_title->paint(p);
}

void AccountsHeadingRow::bind(const S &s, const Row &row)
{
    setSlice(row);
    setObjectName(AccountsSections::sectionName(row.section));
    m_icon->setGlyph(sectionGlyph(row.section), this);
    m_title->setText(s(sectionTitle(row.section)));
    setAccessibleName(m_title->text());
}

AccountsEmptyRow::AccountsEmptyRow(QWidget *parent)
    : AccountsRowView(parent)
{
    m_empty = new EmptyState(QString(), this);
    m_empty->setObjectName(u"sectionEmpty"_s);
    content()->addWidget(m_empty);
}

AccountsEmptyRow::~AccountsEmptyRow() = default;

void AccountsEmptyRow::bind(const S &s, const Row &row)
{
    setSlice(row);
    setProperty("section", AccountsSections::sectionName(row.section));
    m_empty->setMessage(s(emptyMessage(row.section)));
    m_empty->setPicture(row.section == Section::debts ? u"assets/svg/accounting.svg"_s : QString());
}

// --- a line of income, expenses or debts -----------------------------------------------------

AccountsLineRow::AccountsLineRow(QWidget *parent)
    : AccountsRowView(parent)
{
    setObjectName(u"accountsLine"_s);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    m_icon = std::make_unique<AccountsGlyphRoom>(20, 10);
    layout->addItem(m_icon->item());
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new AccountsPaintedText(this,
                                      AppFont::cairo(14, 700),
                                      AccountsPaintedText::Tone::body);
    texts->addItem(m_title);
    m_subtitle = text(QString(), 12, 400, this);
    m_subtitle->setWordWrap(true);
    setTextRole(m_subtitle, TextRole::Muted);
    texts->addWidget(m_subtitle);
    layout->addLayout(texts, 1);
    m_amount = new AccountsPaintedText(this,
                                       AppFont::cairo(14, 800),
                                       AccountsPaintedText::Tone::fixed);
    layout->addItem(m_amount);
    auto *remove = new QToolButton(this);
    remove->setObjectName(u"deleteExpenseButton"_s);
    remove->setFixedSize(44, 44);
    remove->setAutoRaise(true);
    remove->setIcon(glyphIcon(deleteGlyph, QColor::fromRgba(AppPalette::red), 22));
    remove->setIconSize(QSize(22, 22));
    connect(remove, &QToolButton::clicked, this, [this] {
        if (m_deleteId)
            Q_EMIT deleteRequested(*m_deleteId, m_deleteSummary);
    });
    layout->addWidget(remove);
    m_delete = remove;
    content()->addLayout(layout);
}

AccountsLineRow::~AccountsLineRow() = default;

void AccountsLineRow::paintEvent(QPaintEvent *event)
{
    AccountsRowView::paintEvent(event);
    QPainter p(this);
    m_icon->paint(this, p);
    m_title->paint(p);
    m_amount->paint(p);
}

void AccountsLineRow::bind(const S &s, const Row &row)
{
    show(s, row, AccountsRules::lineOf(s, row));
}

void AccountsLineRow::show(const S &s, const Row &row, const AccountsRules::Line &line)
{
    setSlice(row);
    const QString amount = moneyText(s, line.amount, line.currency, AccountsRules::moneyStyle);
    setProperty("section", AccountsSections::sectionName(row.section));
    setProperty("title", line.title);
    setProperty("subtitle", line.subtitle);
    setProperty("amount", amount);
    m_icon->setGlyph(sectionGlyph(row.section), this);
    m_title->setText(line.title);
    m_subtitle->setText(line.shownSubtitle);
    m_amount->setText(line.shownAmount);
    m_amount->setColour(line.colour);
    // Deletion only for an expense with an integer id: never by a guessed path.
    m_deleteId = row.section == Section::expenses ? line.deleteId : std::nullopt;
    m_deleteSummary = m_deleteId ? AccountsRules::expenseSummary(s, line) : QString();
    m_delete->setVisible(m_deleteId.has_value());
    m_delete->setToolTip(s(u"delete"));
    m_delete->setAccessibleName(s(u"delete") + u' ' + line.title);
    setAccessibleName(line.title + u", "_s + amount);
}

// --- a laboratory group ----------------------------------------------------------------------

LabGroupView::LabGroupView(QWidget *parent)
    : AccountsRowView(parent)
{
    setObjectName(u"labGroup"_s);
    content()->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    buildHeader();
    row->addWidget(m_header, 1);
    buildSettle();
    row->addWidget(m_settle, 0, Qt::AlignVCenter);
    content()->addLayout(row);
    m_panel = new QWidget(this);
    m_panel->setObjectName(u"labGroupPanel"_s);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    content()->addWidget(m_panel);
    m_panel->hide();
    refreshLook();
}

LabGroupView::~LabGroupView() = default;

void LabGroupView::buildHeader()
{
    auto *header = new QPushButton(this);
    header->setObjectName(u"labGroupHeader"_s);
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setMinimumHeight(48);
    header->setStyleSheet(
        u"QPushButton { border: none; text-align: left; padding: 0; }"
        " QPushButton:focus { background: %1; border-radius: 10px; }"_s.arg(
            AppPalette::withOpacity(AppPalette::gold, 0.14).name(QColor::HexArgb)));
    auto *inside = new QHBoxLayout(header);
    inside->setContentsMargins(0, 2, 0, 2);
    inside->setSpacing(8);
    m_chevron = new QLabel(header);
    m_chevron->setFixedSize(22, 22);
    inside->addWidget(m_chevron);
    inside->addWidget(
        glyphLabel(DashboardGlyph::lab, QColor::fromRgba(AppPalette::gold), 22, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_name = text(QString(), 14, 800, header);
    setTextRole(m_name, TextRole::Body);
    texts->addWidget(m_name);
    m_status = text(QString(), 12, 600, header);
    m_status->setObjectName(u"labGroupStatus"_s);
    m_status->setWordWrap(true);
    texts->addWidget(m_status);
    inside->addLayout(texts, 1);
    for (QLabel *label : header->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(header, &QPushButton::clicked, this, [this] {
        m_open = !m_open;
        refreshLook();
        Q_EMIT toggled(m_group.key);
    });
    m_header = header;
}

void LabGroupView::buildSettle()
{
    auto *button = new QPushButton(this);
    button->setObjectName(u"settleButton"_s);
    button->setMinimumSize(72, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::cairo(13, 800));
    button->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
        " padding: 0 16px; } QPushButton:disabled { background: %3; color: %2; }"
        " QPushButton:focus { border: 2px solid %4; }"_s
            .arg(QColor::fromRgba(AppPalette::gold).name(),
                 QColor::fromRgba(AppPalette::darkestGreen).name(),
                 QColor::fromRgba(AppPalette::paleGold).name(),
                 QColor::fromRgba(AppPalette::darkGold).name()));
    connect(button, &QPushButton::clicked, this, [this] { Q_EMIT settle(m_group); });
    m_settle = button;
}

void LabGroupView::bind(const S &s, const Row &row, bool open)
{
    setSlice(row);
    m_group = row.group;
    m_open = open;
    setProperty("key", m_group.key);
    m_name->setText(m_group.name);
    m_status->setText(AccountsRules::labStatus(s, m_group, true));
    setColour(m_status, m_group.settled ? BillingRules::green : BillingRules::red);
    const QString statusText = AccountsRules::labStatus(s, m_group, false);
    m_header->setProperty("status", statusText);
    m_header->setAccessibleName(m_group.name + u", "_s + statusText);
    // Settling needs the lab's integer id for its path.
    m_settle->setVisible(m_group.labId.has_value());
    m_settle->setText(s(u"settle"));
    m_settle->setEnabled(!m_group.settled);
    m_settle->setAccessibleName(s(u"settle") + u' ' + m_group.name);
    fillPanel(s);
    refreshLook();
}

void LabGroupView::changeEvent(QEvent *event)
{
    if (m_chevron
        && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        refreshLook();
    QWidget::changeEvent(event);
}

void LabGroupView::refreshLook()
{
    m_chevron->setPixmap(
        glyphIcon(m_open ? expandLess : expandMore, QColor::fromRgba(AppPalette::darkGold), 22)
            .pixmap(QSize(22, 22), devicePixelRatioF()));
    m_header->setProperty("open", m_open);
    const bool dark = AppColors::isDark(this);
    if (m_panel->property("dark") == QVariant(dark)) {
        m_panel->setVisible(m_open);
        return;
    }
    m_panel->setProperty("dark", dark);
    m_panel->setStyleSheet(
        u"QWidget#labGroupPanel { background: %1; border: 1px solid %2;"
        " border-radius: 12px; }"_s
            .arg(QColor::fromRgba(dark ? AppPalette::darkField : 0xFFF7F4EC).name(),
                 AppPalette::withOpacity(AppPalette::gold, 0.28).name(QColor::HexArgb)));
    m_panel->setVisible(m_open);
}

// The patients are made on every bind of an open group: they are plain text, never a control,
// and a group holds a handful.
void LabGroupView::fillPanel(const S &s)
{
    auto *column = static_cast<QVBoxLayout *>(m_panel->layout());
    discardLayoutItems(column);
    if (!m_open)
        return;
    if (m_group.patients.isEmpty()) {
        auto *none = text(s(u"noPatientLabs"), 12, 400, m_panel);
        setTextRole(none, TextRole::Muted);
        column->addWidget(none);
    }
    for (const AccountsRules::LabPatient &patient : std::as_const(m_group.patients)) {
        auto *row = new QWidget(m_panel);
        row->setObjectName(u"labPatient"_s);
        const QString remaining = moneyText(s,
                                            patient.remaining,
                                            m_group.currency,
                                            AccountsRules::moneyStyle);
        row->setProperty("remaining", remaining);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *name = text(patient.name, 13, 700, row);
        setTextRole(name, TextRole::Body);
        line->addWidget(name, 1);
        auto *figures = new QVBoxLayout;
        figures->setSpacing(0);
        auto *owed = text(moneyShownText(s,
                                         patient.remaining,
                                         m_group.currency,
                                         AccountsRules::moneyStyle),
                          13,
                          800,
                          row);
        owed->setStyleSheet(colourCss(patient.colour));
        figures->addWidget(owed);
        if (patient.cost) {
            auto *cost = text(s(u"labCost") + u' '
                                  + moneyShownText(s,
                                                   *patient.cost,
                                                   m_group.currency,
                                                   AccountsRules::moneyStyle),
                              11,
                              400,
                              row);
            cost->setStyleSheet(colourCss(mutedColour(this)));
            figures->addWidget(cost);
        }
        line->addLayout(figures);
        row->setAccessibleName(patient.name + u", "_s + remaining);
        column->addWidget(row);
    }
}

// --- heights ---------------------------------------------------------------------------------

namespace {

int advance(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// The widths of a font's characters, each worked out when first asked for.
struct CharWidths
{
    QFont font;
    QFontMetricsF metrics;
    std::vector<float> of = std::vector<float>(0x10000, -1);

    qreal sum(QStringView text)
    {
        qreal sum = 0;
        for (const QChar c : text) {
            float &width = of[c.unicode()];
            if (width < 0)
                width = float(c.isSurrogate() ? metrics.maxWidth() : metrics.horizontalAdvance(c));
            sum += width;
        }
        return sum;
    }
};

CharWidths &charWidths(const QFont &font)
{
    static std::vector<std::unique_ptr<CharWidths>> fonts;
    // The fonts of the labels asked about lately, each with its widths: a label's font is found
    // among them without comparing two fonts attribute by attribute, as every row asks thrice.
    static std::vector<std::pair<QFont, CharWidths *>> seen;
    const auto recent = std::find_if(seen.begin(), seen.end(), [&font](const auto &known) {
        return known.first.isCopyOf(font);
    });
    CharWidths *found = recent != seen.end() ? recent->second : nullptr;
    if (!found) {
        const auto kept = std::find_if(fonts.begin(), fonts.end(), [&font](const auto &widths) {
            return widths->font == font;
        });
        if (kept != fonts.end()) {
            found = kept->get();
        } else {
            fonts.push_back(std::make_unique<CharWidths>(CharWidths{font, QFontMetricsF(font)}));
            found = fonts.back().get();
        }
        if (seen.size() == 16)
            seen.erase(seen.begin());
        seen.emplace_back(font, found);
    }
    return *found;
}

// A bound from above on the width of a text whose characters' widths sum to `sum`: shaping a
// text costs many times more, and is needed only when the bound leaves it in doubt. Joined and
// kerned letters are not wider than apart; a margin covers the rest.
int boundOf(qreal sum)
{
    return int(std::ceil(sum * 1.15)) + 2;
}

int widthBound(const QFont &font, const QString &text)
{
    return boundOf(charWidths(font).sum(text));
}

template<typename Pieces>
int widthBound(const QFont &font, const Pieces &pieces)
{
    CharWidths &widths = charWidths(font);
    qreal sum = 0;
    for (const QString &piece : pieces)
        sum += widths.sum(piece);
    return boundOf(sum);
}

// What the hidden rows measured, kept for every accounts page of the process: the rows that
// share a height look alike on every page of one language and theme, so a page made again (the
// accounts opened once more) measures only what no page measured before at its width.
struct Measured
{
    QHash<quint64, int> heights; // content heights, without the slice's own room
    QHash<quint64, int> rooms;   // the room of texts
};

Measured &measured()
{
    static Measured kept;
    return kept;
}

quint64 measureKey(const S &s, int variant, int width)
{
    return (quint64(variant) << 34) | (quint64(s.isAr()) << 33)
           | (quint64(AppColors::isDark()) << 32) | quint32(width);
}

// The room a slice adds around its content.
int sliceRoom(const Row &row)
{
    using namespace AccountsSections;
    const int gap = row.cardBottom && !row.pageEnd ? cardGap : 0;
    return (row.cardTop ? cardPadding : rowSpacing) + (row.cardBottom ? cardPadding : 0) + gap;
}

// A little room for what the sums below leave out (a label's margin, rounding).
constexpr int slack = 2;

// Whether texts that need `need(width)` fit in `room`: by the cheap bound first, by the exact
// advances only when the bound leaves it open; both kept in `widths` for the next measure.
template<typename Need>
bool textsFit(int room, AccountsTextWidths &widths, const Need &need)
{
    if (widths.bound < 0)
        widths.bound = need(
            [](const QFont &font, const QString &text) { return widthBound(font, text); });
    if (widths.bound + slack <= room)
        return true;
    if (widths.exact < 0)
        widths.exact = need(advance);
    return widths.exact + slack <= room;
}

// Forgets what a layout and those inside it measured: a hidden row bound to other texts tells
// no layout above its labels.
void invalidate(QLayout *layout)
{
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout *inner = layout->itemAt(i)->layout())
            invalidate(inner);
    }
}

// The height of a hidden row at `width`, measured afresh: what the layouts keep of each widget
// is forgotten (a shown widget would have told them through the event loop).
int heightAt(QWidget *row, int width)
{
    row->ensurePolished();
    const QList<QWidget *> children = row->findChildren<QWidget *>();
    for (QWidget *child : children) {
        child->ensurePolished();
        child->updateGeometry();
        if (child->layout())
            invalidate(child->layout());
    }
    invalidate(row->layout());
    return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
}

// Lays a hidden row out at `width` as the list would: a hidden widget lays out none of its
// children's layouts itself, so each is placed in turn, from the outside in.
void layOut(QWidget *row, int width)
{
    row->layout()->setGeometry(QRect(0, 0, width, heightAt(row, width)));
    for (QWidget *child : row->findChildren<QWidget *>()) {
        if (child->layout() && !child->isHidden())
            child->layout()->setGeometry(child->rect());
    }
}

} // namespace

int AccountsLineRow::textRoom(const S &s, bool removable, int width)
{
    Row probe;
    probe.kind = Row::Kind::line;
    AccountsRules::Line empty;
    if (removable) {
        probe.section = Section::expenses;
        empty.deleteId = 1;
    }
    show(s, probe, empty);
    layOut(this, width);
    // The amount's room is a little wider than its text.
    return m_subtitle->width() + m_amount->geometry().width()
           - advance(m_amount->font(), m_amount->text());
}

int AccountsLineRow::widthBound(const AccountsRules::LinePieces &pieces) const
{
    return std::max(::widthBound(m_title->font(), pieces.title),
                    ::widthBound(m_subtitle->font(), pieces.subtitle))
           + ::widthBound(m_amount->font(), pieces.amount);
}

bool AccountsLineRow::fits(const S &s, const Row &row, int room, AccountsTextWidths &widths) const
{
    // The bound was read with the row's shape; the texts are written out only when it leaves
    // the fit in doubt.
    const auto need = [&](const auto width) {
        const AccountsRules::Line line = AccountsRules::lineOf(s, row);
        return std::max(width(m_title->font(), line.title),
                        width(m_subtitle->font(), line.shownSubtitle))
               + width(m_amount->font(), line.shownAmount);
    };
    return textsFit(room, widths, need);
}

int LabGroupView::textRoom(const S &s, bool settleable, int width)
{
    Row probe;
    probe.kind = Row::Kind::labGroup;
    probe.group.name = u"x"_s;
    if (settleable)
        probe.group.labId = 1;
    bind(s, probe, false);
    m_status->clear();
    layOut(this, width);
    return m_status->width();
}

bool LabGroupView::fits(const S &s, const Row &row, int room, AccountsTextWidths &widths) const
{
    const AccountsRules::LabGroup &group = row.group;
    const auto need = [&](const auto width) {
        return std::max(width(m_name->font(), group.name),
                        width(m_status->font(), AccountsRules::labStatus(s, group, true)));
    };
    return textsFit(room, widths, need);
}

AccountsRowHeights::AccountsRowHeights(QWidget *host)
    : m_host(new QWidget(host))
{
    m_host->setObjectName(u"accountsRowMeasure"_s);
    m_host->hide();
    m_board = new AccountsBoardRow(m_host);
    m_heading = new AccountsHeadingRow(m_host);
    m_empty = new AccountsEmptyRow(m_host);
    m_line = new AccountsLineRow(m_host);
    m_group = new LabGroupView(m_host);
}

AccountsRowHeights::~AccountsRowHeights() = default;

void AccountsRowHeights::clear()
{
    measured().heights.clear();
    measured().rooms.clear();
}

int AccountsRowHeights::measure(AccountsRowView *view, int width) const
{
    const QMargins margins = view->layout()->contentsMargins();
    return heightAt(view, width) - margins.top() - margins.bottom();
}

// The room of a line's texts (variant 0: no delete button, 1: with one) or of a closed group's
// (2: without a Settle button, 3: with one).
int AccountsRowHeights::room(const S &s, int variant, int width)
{
    QHash<quint64, int> &rooms = measured().rooms;
    const quint64 key = measureKey(s, variant, width);
    if (const auto found = rooms.constFind(key); found != rooms.cend())
        return *found;
    const int room = variant < 2 ? m_line->textRoom(s, variant & 1, width)
                                 : m_group->textRoom(s, variant & 1, width);
    rooms.insert(key, room);

    return room;
}

int AccountsRowHeights::height(const S &s,
                               const QJsonObject &data,
                               const Row &row,
                               bool open,
                               int width,
                               AccountsTextWidths &widths)
{
    int variant = 0;
    bool shared = true;
    switch (row.kind) {
    case Row::Kind::board:
        break;
    case Row::Kind::heading:
        variant = 1;
        break;
    case Row::Kind::empty:
        variant = row.section == Section::debts ? 3 : 2;
        break;
    case Row::Kind::line:
        if (widths.variant < 0) {
            const AccountsRules::LinePieces pieces = AccountsRules::linePieces(s, row);
            // An empty text takes no line.
            widths.variant = (pieces.removable ? 5 : 4) | (pieces.title.isEmpty() ? 8 : 0)
                             | (pieces.subtitle.isEmpty() ? 16 : 0);
            widths.bound = m_line->widthBound(pieces);
        }
        variant = widths.variant;
        shared = m_line->fits(s, row, room(s, variant & 1, width), widths);
        break;
    case Row::Kind::labGroup:
        variant = row.group.labId ? 7 : 6;
        shared = !open && m_group->fits(s, row, room(s, 2 | (variant & 1), width), widths);
        break;
    }
    QHash<quint64, int> &heights = measured().heights;
    const quint64 key = measureKey(s, variant, width);
    if (shared) {
        if (const auto found = heights.constFind(key); found != heights.cend())
            return *found + sliceRoom(row);
    }
    // The measured rows sit in no card: their slice adds the room between two rows. Copied only
    // here, as most rows are answered from what was measured.
    Row inside = row;
    inside.cardTop = inside.cardBottom = false;
    int content = 0;
    switch (row.kind) {
    case Row::Kind::board:
        m_board->bind(s, data, inside);
        content = measure(m_board, width);
        break;
    case Row::Kind::heading:
        m_heading->bind(s, inside);
        content = measure(m_heading, width);
        break;
    case Row::Kind::empty:
        m_empty->bind(s, inside);
        content = measure(m_empty, width);
        break;
    case Row::Kind::line:
        m_line->bind(s, inside);
        content = measure(m_line, width);
        break;
    case Row::Kind::labGroup:
        m_group->bind(s, inside, open);
        content = measure(m_group, width);
        break;
    }
    if (shared)
        heights.insert(key, content);

    return content + sliceRoom(row);
}
