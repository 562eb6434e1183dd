/*
 * Builds the exchange-rates card. HomeFeedRules::rateRows parses the currencies. With no rows,
 * only a plain title and the muted empty text are shown. Otherwise a header with the coins glyph
 * comes first, then one row per currency: the name in a fixed column, the buy and sell labels with
 * amounts formatted by rateText, and a ChangeChip whose text and colour come from changeLook.
 * Everything sits inside a SoftCard that fills the widget.
 */
#include "features/home/damascus_rates_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/soft_card.h"
#include "features/common/dashboard_glyphs.h"
#include "features/home/home_feed_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Width of the name column, so the buy and sell labels of every row start at the same x whatever
// the currency name's length.
constexpr int nameColumn = 118;

// Plain text format keeps server-supplied strings such as currency names from being read as
// rich-text markup.
QLabel *plainLabel(const QString &text, int px, int weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFont::cairo(px, weight));
    return label;
}

// The signed change of one currency: "+2.5" in green, "-3" in red, "0" muted.
class ChangeChip final : public QLabel
{
public:
    // Text and tone both come from changeLook. For example, 2.5 gives "+2.5" with the Up tone:
    // text in the up colour on a fill of the same colour at 12% alpha. The Flat tone keeps the
    // theme's muted foreground.
    ChangeChip(double change, QWidget *parent)
        : QLabel(parent)
    {
        setObjectName(u"changeChip"_s);
        const HomeFeedRules::ChangeLook look = HomeFeedRules::changeLook(change);
        // One left-to-right run, so that an Arabic line keeps the sign before the digits.
        setText(QChar(0x2066) + look.text + QChar(0x2069));
        // The accessible name is the bare text, without the two invisible isolate marks wrapped
        // around the shown text.
        setAccessibleName(look.text);
        setTextFormat(Qt::PlainText);
        setFont(AppFont::cairo(12, 700));
        setAlignment(Qt::AlignCenter);
        // Keeps a one-character chip such as "0" from shrinking to its text width.
        setMinimumWidth(44);
        QColor colour = AppColors::fgMuted(this);
        if (look.tone == HomeFeedRules::ChangeLook::Tone::Up)
            colour = QColor::fromRgba(HomeFeedRules::changeUpColour);
        else if (look.tone == HomeFeedRules::ChangeLook::Tone::Down)
            colour = QColor::fromRgba(HomeFeedRules::changeDownColour);
        QColor fill = colour;
        fill.setAlphaF(0.12f);
        // The tone is also stored as a dynamic property, holding the enum's int value.
        setProperty("tone", int(look.tone));
        // The fill is written as HexArgb so its alpha survives; the text colour needs only HexRgb.
        setStyleSheet(
            u"QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 8px; }"_s
                .arg(colour.name(QColor::HexRgb), fill.name(QColor::HexArgb)));
    }
};

// One currency's parsed values together with the buy and sell captions shared by every row.
struct RateRowView
{
    HomeFeedRules::RateRow rate;
    QString buyLabel;
    QString sellLabel;
};

// The title takes stretch factor 1, so it fills the line after the fixed 22 px glyph.
QWidget *header(const QString &title, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 2);
    line->setSpacing(8);
    line->addWidget(glyphLabel(DashboardGlyph::coins, QColor::fromRgba(AppPalette::gold), 22, box));
    auto *text = plainLabel(title, 16, 700, box);
    text->setObjectName(u"ratesTitle"_s);
    setTextRole(text, TextRole::Heading);
    line->addWidget(text, 1);
    return box;
}

// Order is name, buy, sell, stretch, chip. Buy and sell stretch but are capped at 200 px, so extra
// width falls to the trailing stretch and pushes the chip to the far end. For example, caption
// "Buy" and 14750.4 gives "Buy 14,750".
QWidget *row(const RateRowView &view, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"rateRow"_s);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto *name = plainLabel(view.rate.name, 14, 700, box);
    name->setObjectName(u"rateName"_s);
    name->setFixedWidth(nameColumn);
    setTextRole(name, TextRole::Body);
    line->addWidget(name);
    auto *buy = plainLabel(view.buyLabel + u' ' + HomeFeedRules::rateText(view.rate.buy),
                           13,
                           400,
                           box);
    buy->setObjectName(u"rateBuy"_s);
    buy->setMaximumWidth(200);
    setTextRole(buy, TextRole::Body);
    line->addWidget(buy, 1);
    auto *sell = plainLabel(view.sellLabel + u' ' + HomeFeedRules::rateText(view.rate.sell),
                            13,
                            400,
                            box);
    sell->setObjectName(u"rateSell"_s);
    sell->setMaximumWidth(200);
    setTextRole(sell, TextRole::Body);
    line->addWidget(sell, 1);
    line->addStretch(1);
    line->addWidget(new ChangeChip(view.rate.change, box));
    return box;
}

} // namespace

DamascusRatesCard::DamascusRatesCard(const QJsonObject &rates, const Texts &texts, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"damascusRatesCard"_s);
    // Zero margins let the SoftCard fill the widget; all content goes into the card's own layout.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new SoftCard(this);
    outer->addWidget(card);
    QVBoxLayout *column = card->contentLayout();
    column->setSpacing(10);

    const QList<HomeFeedRules::RateRow> rows = HomeFeedRules::rateRows(rates);
    // Without rows there is no glyph header, and the early return keeps the list out.
    if (rows.isEmpty()) {
        auto *title = plainLabel(texts.title, 16, 700, card);
        title->setObjectName(u"ratesTitle"_s);
        setTextRole(title, TextRole::Heading);
        column->addWidget(title);
        auto *empty = plainLabel(texts.emptyText, 13, 400, card);
        empty->setObjectName(u"ratesEmpty"_s);
        setTextRole(empty, TextRole::Muted);
        column->addWidget(empty);
        return;
    }
    column->addWidget(header(texts.title, card));
    for (const HomeFeedRules::RateRow &rate : rows)
        column->addWidget(row({rate, texts.buyLabel, texts.sellLabel}, card));
}

DamascusRatesCard::~DamascusRatesCard() = default;
