/*
 * Builds the news list of the home feed and the sheet that shows one item. The constructor builds
 * a heading, then either an empty-text card or one tappable card per item. Each card captures its
 * item, and a tap passes it to open(), which builds a bottom sheet sized to the text and opens it.
 * NewsPicture loads an item's image through the shared media loader and paints it clipped to
 * rounded corners, covering its square.
 */
#include "features/home/news_section.h"

#include "core/models/json_read.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/media_url.h"
#include "core/widgets/media_picture.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/soft_card.h"
#include "features/common/dashboard_glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Edge of a loaded picture's square; the newspaper tile for items without a picture is smaller
// (tileSide).
constexpr int pictureSide = 72;
constexpr int tileSide = 44;
constexpr int sheetWidth = 720;

// Any member that is absent or null reads as empty text, which the card uses to drop the excerpt
// or source line.
QString textOf(const QJsonObject &item, QStringView key)
{
    return JsonRead::asText(item.value(key)).value_or(QString());
}

ParagraphLabel *paragraph(const QString &text, int px, int weight, QWidget *parent)
{
    auto *label = new ParagraphLabel(text, parent);
    label->setFont(AppFont::cairo(px, weight));
    // Labels let mouse events through, so a click anywhere on the text reaches the tappable card.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The item's picture, 72 square with rounded corners, covering; a blank square of the same size
// until it has loaded, and when it cannot be.
class NewsPicture final : public QWidget
{
public:
    NewsPicture(const QString &url, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"newsPicture"_s);
        setFixedSize(pictureSide, pictureSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Asks for at least twice the logical size so the picture stays sharp when scaled: 144 px
        // at ratio 1, 216 px at ratio 3.
        const int device = int(pictureSide * qMax<qreal>(2.0, devicePixelRatioF()));
        // The widget is the loader's context, and the callback only touches this widget's members,
        // then repaints.
        MediaPictures::instance()->load(url,
                                        QSize(device, device),
                                        this,
                                        [this](const QImage &image) {
                                            m_picture = image;
                                            // A null image leaves m_picture null, so paintEvent
                                            // keeps drawing the blank square, and `loaded` reads
                                            // false.
                                            setProperty("loaded", !image.isNull());
                                            update();
                                        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        p.setClipPath(shape);
        // The tinted fill is painted first, so it is the whole picture until an image arrives, and
        // it shows through a transparent one.
        p.fillRect(rect(), AppPalette::withOpacity(AppPalette::gold, 0.12));
        if (m_picture.isNull())
            return;
        // Covers the square by scaling up until both sides fit and centring the overflow. A
        // 200×100 image becomes 144×72, drawn at x = (72−144)/2 = −36 and clipped to the rounded
        // shape.
        const QSize covered = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRect(QPoint((width() - covered.width()) / 2, (height() - covered.height()) / 2),
                          covered),
                    m_picture);
    }

private:
    QImage m_picture;
};

// The tile of an item without a picture: pale gold with a newspaper.
QWidget *newspaperTile(QWidget *parent)
{
    auto *tile = new QLabel(parent);
    tile->setObjectName(u"newsTile"_s);
    tile->setFixedSize(tileSide, tileSide);
    tile->setAlignment(Qt::AlignCenter);
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->setPixmap(glyphIcon(DashboardGlyph::newspaper, QColor::fromRgba(AppPalette::darkGold), 24)
                        .pixmap(QSize(24, 24), tile->devicePixelRatioF()));
    tile->setStyleSheet(u"QLabel#newsTile { background: %1; border-radius: 12px; }"_s.arg(
        AppPalette::withOpacity(AppPalette::gold, 0.18).name(QColor::HexArgb)));
    return tile;
}

} // namespace

NewsSection::NewsSection(QList<QJsonObject> items,
                         const QString &title,
                         const QString &emptyText,
                         const QString &baseUrl,
                         QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
{
    setObjectName(u"newsSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(u"newsTitle"_s);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(AppFont::cairo(17, 700));
    setTextRole(heading, TextRole::Heading);
    column->addWidget(heading);

    // With no items, only the heading and one muted card with the empty text are built; no
    // tappable cards exist.
    if (m_items.isEmpty()) {
        auto *card = new SoftCard(this);
        card->setObjectName(u"newsEmpty"_s);
        auto *empty = new QLabel(emptyText, card);
        empty->setTextFormat(Qt::PlainText);
        empty->setFont(AppFont::cairo(13, 400));
        setTextRole(empty, TextRole::Muted);
        card->contentLayout()->addWidget(empty);
        column->addWidget(card);
        return;
    }
    for (const QJsonObject &item : std::as_const(m_items))
        column->addWidget(card(item, baseUrl));
}

NewsSection::~NewsSection() = default;

QWidget *NewsSection::card(const QJsonObject &item, const QString &baseUrl)
{
    auto *card = new SoftCard(this);
    card->setObjectName(u"newsCard"_s);
    card->setTappable(true);
    card->setPadding(QMargins(12, 12, 12, 12));
    const QString title = textOf(item, u"title");
    card->setAccessibleName(title);
    // The item is captured by value, so the card opens its own copy whatever happens to m_items.
    connect(card, &SoftCard::tapped, this, [this, item] { open(item); });

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    const QString picture = resolveMediaUrl(textOf(item, u"image_url"), baseUrl);
    // The choice rests on the raw `image_url`, not the resolved address: an item with no image
    // path gets the newspaper tile.
    if (!textOf(item, u"image_url").isEmpty())
        row->addWidget(new NewsPicture(picture, card), 0, Qt::AlignTop);
    else
        row->addWidget(newspaperTile(card), 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *heading = paragraph(title, 15, 700, card);
    heading->setObjectName(u"newsItemTitle"_s);
    text->addWidget(heading);
    if (const QString excerpt = textOf(item, u"excerpt"); !excerpt.isEmpty()) {
        auto *line = paragraph(excerpt, 13, 400, card);
        line->setObjectName(u"newsExcerpt"_s);
        line->setMaxLines(2);
        line->setTextRole(TextRole::Muted);
        text->addWidget(line);
    }
    if (const QString source = textOf(item, u"source"); !source.isEmpty()) {
        auto *line = paragraph(source, 12, 600, card);
        line->setObjectName(u"newsSource"_s);
        line->setColor(QColor::fromRgba(AppPalette::darkGold));
        text->addWidget(line);
    }
    // The stretch keeps the text lines together at the top when the picture is taller than the
    // text.
    text->addStretch(1);
    row->addLayout(text, 1);
    card->contentLayout()->addLayout(row);
    return card;
}

ModalDialog *NewsSection::open(const QJsonObject &item)
{
    // A click outside the sheet cancels it.
    auto *sheet = new ModalDialog(this,
                                  {.outsideTap = OutsideTap::Cancel,
                                   .placement = ModalPlacement::BottomSheet,
                                   .maxWidth = sheetWidth});
    sheet->setObjectName(u"newsSheet"_s);
    auto *scroll = new QScrollArea(sheet);
    scroll->setObjectName(u"newsSheetScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport, the scroll area and the content are all left unfilled, so the sheet's own
    // background shows through behind the text.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(u"QScrollArea#newsSheetScroll { background: transparent; }"_s);
    auto *content = new QWidget;
    content->setObjectName(u"newsSheetContent"_s);
    content->setStyleSheet(u"QWidget#newsSheetContent { background: transparent; }"_s);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 6, 8);
    column->setSpacing(12);
    auto *title = paragraph(textOf(item, u"title"), 20, 700, content);
    title->setObjectName(u"newsSheetTitle"_s);
    title->setTextRole(TextRole::Heading);
    column->addWidget(title);
    auto *body = paragraph(textOf(item, u"body"), 14, 400, content);
    body->setObjectName(u"newsSheetBody"_s);
    body->setLineHeight(1.6);
    column->addWidget(body);
    column->addStretch(1);
    scroll->setWidget(content);
    // As tall as the text needs, up to the window's height; beyond that it scrolls.
    const QWidget *frame = window();
    // Estimates the text's width from the sheet's cap, limited by the window, minus 56 for
    // margins: a 1000-wide window gives 720−56 = 664.
    const int textWidth = qMin(sheetWidth, frame->width()) - 56;
    // heightForWidth returns a non-positive value for a layout without height-for-width, and the
    // size hint's height is used then.
    const int needed = content->heightForWidth(textWidth) > 0 ? content->heightForWidth(textWidth)
                                                              : content->sizeHint().height();
    // The height is clamped between 80 and the window's height less 140. A 300 need in a 600-tall
    // window gives min(308, 460) = 308; in a 200-tall window, min(308, 60) = 60 is raised to 80.
    scroll->setMinimumHeight(qMax(80, qMin(needed + 8, frame->height() - 140)));
    sheet->contentLayout()->addWidget(scroll);
    sheet->setAccessibleName(textOf(item, u"title"));
    sheet->open();
    return sheet;
}
