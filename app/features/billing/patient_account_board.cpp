/*
 * Builds the patient account board as a column of SoftCards, one for each currency entry in the
 * order given, each with a heading and a two-by-two grid of figures. Each figure is a MetricBox
 * that measures its caption and value once when it is made, then paints its glyph, caption and
 * value itself, mirrored for right-to-left layouts. A box paints the shown money text but keeps
 * the plain money text as its "figure" property and in its accessible name. With no entries the
 * board hides itself.
 */
#include "features/billing/patient_account_board.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/widgets/line_label.h"
#include "core/widgets/soft_card.h"
#include "features/billing/billing_rules.h"
#include "features/common/dashboard_glyphs.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// These pixel sizes are shared by sizeHint and paintEvent, so changing one moves both the measured
// size and where the parts are painted.
constexpr int glyphSize = 18;
constexpr int glyphSpacing = 6;
constexpr int valueSpacing = 2;

QFont captionFont()
{
    return AppFont::cairo(12, 400);
}

QFont valueFont()
{
    return AppFont::cairo(15, 700);
}

// The size a label gives one line of `text`.
QSize lineSize(const QString &text, const QFont &font)
{
    // The 2000 by 2000 box only bounds the measurement: without a word-wrap flag the text is not
    // wrapped to it, so the result is the line's own width and the font's line height.
    return QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
}

// One figure of the board: its glyph and caption over its value in its colour. The box paints
// the three where a picture label and two labels in layouts stood, with the same pixels: there
// are eight of them on a board of two currencies, and each label was one more widget to polish
// and lay out before the tab's first frame. A screen reader reads the box by its name.
class MetricBox final : public QWidget
{
public:
    // The caption and value never change after construction: their sizes are measured here once,
    // and the glyph is rendered in gold at the device pixel ratio the widget has when it is made.
    MetricBox(Glyph glyph,
              const QString &caption,
              const QString &shownValue,
              QRgb colour,
              QWidget *parent)
        : QWidget(parent)
        , m_caption(caption)
        , m_value(shownValue)
        , m_colour(QColor::fromRgb(colour))
        , m_glyph(glyphIcon(glyph, QColor::fromRgba(AppPalette::gold), glyphSize)
                      .pixmap(QSize(glyphSize, glyphSize), devicePixelRatioF()))
        , m_captionSize(lineSize(caption, captionFont()))
        , m_valueSize(lineSize(shownValue, valueFont()))
    {}

    QSize sizeHint() const override
    {
        // The width is the wider of the head row (glyph, gap, caption) and the value line. For
        // example, a caption 60 px wide and a value 90 px wide give max(18 + 6 + 60, 90) = 90. The
        // height stacks the head, a 2 px gap and the value line.
        return {std::max(glyphSize + glyphSpacing + m_captionSize.width(), m_valueSize.width()),
                headHeight() + valueSpacing + m_valueSize.height()};
    }
    // The minimum equals the hint, so the grid never squeezes a box below its measured text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Qt::LayoutDirection direction = layoutDirection();
        const int head = headHeight();
        // Places are worked out as for left-to-right and then flipped within the box, so in
        // right-to-left the glyph sits at the right edge and the caption to its left.
        const auto visual = [&](const QRect &r) { return QStyle::visualRect(direction, rect(), r); };
        QPainter p(this);
        // The glyph is centred in the head row; (head - 18) / 2 is zero when the caption line is
        // no taller than the glyph.
        p.drawPixmap(visual(QRect(0, (head - glyphSize) / 2, glyphSize, glyphSize)).topLeft(),
                     m_glyph);
        const int captionStart = glyphSize + glyphSpacing;
        paintLine(p,
                  visual(QRect(captionStart, 0, width() - captionStart, head)),
                  m_caption,
                  captionFont(),
                  AppTheme::current().fgMuted());
        // The value line spans the full width and is not flipped; its alignment comes only from
        // the line flags for its text and direction.
        paintLine(p,
                  QRect(0, head + valueSpacing, width(), m_valueSize.height()),
                  m_value,
                  valueFont(),
                  m_colour);
    }

private:
    // The head row is as tall as the taller of the glyph and the caption line.
    int headHeight() const { return std::max(glyphSize, m_captionSize.height()); }

    // As a label paints a line through the program's style: at the start of the reading side,
    // centred on its height, held to its place.
    void paintLine(QPainter &p,
                   const QRect &place,
                   const QString &text,
                   const QFont &font,
                   const QColor &colour) const
    {
        const Qt::LayoutDirection direction = layoutDirection();
        // The clip keeps a long line inside its place. It stays set on the painter, so each call
        // sets its own clip before drawing.
        p.setClipRect(place);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(place, AppStyle::lineFlags(text, direction), text);
    }

    QString m_caption;
    QString m_value;
    QColor m_colour;
    QPixmap m_glyph;
    QSize m_captionSize;
    QSize m_valueSize;
};

// `value` is the plain money text, stored as the "figure" property and read out in the accessible
// name; `shownValue` is what the box measures and paints.
QWidget *metric(Glyph glyph,
                const QString &label,
                const QString &value,
                const QString &shownValue,
                QRgb colour,
                const QString &name,
                QWidget *parent)
{
    auto *box = new MetricBox(glyph, label, shownValue, colour, parent);
    box->setObjectName(name);
    box->setProperty("figure", value);
    box->setAccessibleName(label + u": "_s + value);
    return box;
}

// Builds one currency's card: income and lab on the first row, debts and net on the second, with
// both columns stretched equally so they share the width.
QWidget *board(const S &s, const BillingRules::CurrencyFigures &f, QWidget *parent)
{
    auto *card = new SoftCard(parent);
    card->setObjectName(u"accountCard"_s);
    card->setProperty("currency", f.currency);
    auto *title = new LineLabel(currencySection(s, f.currency), card);
    title->setFont(AppFont::cairo(15, 700));
    setTextRole(title, TextRole::Heading);
    card->contentLayout()->addWidget(title);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    const auto money = [&](Money value) { return moneyText(s, value, f.currency); };
    const auto shown = [&](Money value) { return moneyShownText(s, value, f.currency); };
    grid->addWidget(metric(DashboardGlyph::income,
                           s(u"income"),
                           money(f.paid),
                           shown(f.paid),
                           BillingRules::green,
                           u"paidFigure"_s,
                           card),
                    0,
                    0);
    grid->addWidget(metric(DashboardGlyph::lab,
                           s(u"labAccount"),
                           money(f.lab),
                           shown(f.lab),
                           BillingRules::red,
                           u"labFigure"_s,
                           card),
                    0,
                    1);
    grid->addWidget(metric(DashboardGlyph::debts,
                           s(u"debts"),
                           money(f.debt),
                           shown(f.debt),
                           BillingRules::amber,
                           u"debtFigure"_s,
                           card),
                    1,
                    0);
    // Only the net figure takes its colour from the figures themselves; the other three use fixed
    // colours.
    grid->addWidget(metric(DashboardGlyph::net,
                           s(u"net"),
                           money(f.net),
                           shown(f.net),
                           f.netColour(),
                           u"netFigure"_s,
                           card),
                    1,
                    1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    card->contentLayout()->addLayout(grid);
    return card;
}

} // namespace

PatientAccountBoard::PatientAccountBoard(const S &strings,
                                         const QList<BillingRules::CurrencyFigures> &figures,
                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"patientAccountBoard"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const BillingRules::CurrencyFigures &f : figures)
        column->addWidget(board(strings, f, this));
    // With an empty list no card is added, and the board stays hidden.
    setVisible(!figures.isEmpty());
}

PatientAccountBoard::~PatientAccountBoard() = default;
