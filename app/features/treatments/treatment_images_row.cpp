/*
 * Builds the treatment image strip and the full-window viewer that it opens.
 * TreatmentImagesRow::rebuild discards every tile and creates one ImageTile per source, stored
 * addresses first and then local paths, followed by one AddTile. Each tile is wired back to the
 * callbacks in Options. A click on an image tile starts showTreatmentImagesViewer at that tile's
 * index. The viewer is a child laid over the whole window: it shows one ZoomPage at a time, pages
 * through an ImagePager, and slides a snapshot of the previous page out while the new page moves
 * in; its coroutine stays suspended until the viewer object is destroyed.
 */
#include "features/treatments/treatment_images_row.h"

#include "core/api/start_task.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/media_picture.h"
#include "features/treatments/picture_loading.h"
#include "features/treatments/treatments_tab_rules.h"

#include <algorithm>
#include <coroutine>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

// Side of the square thumbnail in logical pixels; every tile's cell is this plus badgeReach in
// both width and height, so 92 by 92.
constexpr int tileSize = 88;
constexpr int badgeReach = 4; // how far the delete badge stands beyond the tile
// With a reach of 4 and a size of 22, a badge aligned to the cell's top-end corner overlaps the
// square by 18 px each way.
constexpr int badgeSize = 22;
// The same radius shapes the clip path of image tiles and the dashed border of the add tile.
constexpr qreal tileRadius = 12;
constexpr Glyph imageGlyph{0xE3F4};
constexpr Glyph addGlyph{0xE145};

// Replaces whatever alpha `rgb` carried with `opacity`, so the palette's colours can be used at
// any strength.
QColor withAlpha(QRgb rgb, qreal opacity)
{
    QColor color = QColor::fromRgba(rgb);
    color.setAlphaF(opacity);
    return color;
}

// One thumbnail: a picked file, or a stored image loaded from its address, cropped to fill the
// square; the placeholder until it has arrived and when it cannot be loaded. The cell is larger
// than the square by the badge's reach on the top and the end side.
class ImageTile final : public QAbstractButton
{
public:
    ImageTile(const QString &source, bool local, const QString &name, QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(u"treatmentImageTile"_s);
        // The source, and later pictureLoaded, are dynamic properties that can be read back
        // through QObject::property.
        setProperty("source", source);
        setAccessibleName(name);
        setToolTip(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The cell includes the badge's reach; hitButton limits clicks to the square inside it.
        setFixedSize(tileSize + badgeReach, tileSize + badgeReach);
        // The picture is requested at the square's size in device pixels, for example 176 by 176
        // at a ratio of 2, so the thumbnail stays sharp on dense screens.
        const QSize pixels = QSize(tileSize, tileSize) * devicePixelRatioF();
        // A null image leaves the placeholder in place with pictureLoaded false; update repaints
        // the tile either way.
        const auto arrived = [this](const QImage &image) {
            m_picture = image;
            setProperty("pictureLoaded", !image.isNull());
            update();
        };
        // A local path is read from disk, and anything else goes to the shared MediaPictures
        // loader. An empty address requests nothing, so the placeholder stays.
        if (local)
            PictureLoading::loadFile(source, pixels, this, arrived);
        else if (!source.isEmpty())
            MediaPictures::instance()->load(source, pixels, this, arrived);
    }

    // Adds the round delete button at the top corner on the end side. Because it is a child of the
    // tile, it goes with it, and `onDelete` runs on the badge's own click, not the tile's.
    void setDeleteAction(const QString &tip, std::function<void()> onDelete)
    {
        auto *badge = new QToolButton(this);
        badge->setObjectName(u"treatmentImageDelete"_s);
        badge->setAccessibleName(tip);
        badge->setToolTip(tip);
        badge->setCursor(Qt::PointingHandCursor);
        badge->setFixedSize(badgeSize, badgeSize);
        badge->setIcon(appIcon(AppIconKind::Close, Qt::white, 14));
        badge->setStyleSheet(
            u"QToolButton { background: #C24545; border: none; border-radius: 11px; }"
            u"QToolButton:focus { border: 2px solid #F0D890; }"_s);
        // Connecting with the tile as context drops the callback once the tile is destroyed.
        connect(badge, &QToolButton::clicked, this, std::move(onDelete));
        m_badge = badge;
        // The badge must be stored first: placeBadge does nothing while m_badge is null.
        placeBadge();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF square = squareRect();
        QPainterPath shape;
        shape.addRoundedRect(square, tileRadius, tileRadius);
        // Clipping to the rounded square gives both the cropped picture and the placeholder their
        // round corners.
        p.setClipPath(shape);
        if (!m_picture.isNull()) {
            // The picture is scaled to cover the square with its aspect kept, then centred so the
            // overflow is cut evenly. For example, a 400 by 200 image becomes 176 by 88 in the 88
            // square, and 44 px are clipped on each side.
            const QSizeF size = QSizeF(m_picture.size())
                                    .scaled(square.size(), Qt::KeepAspectRatioByExpanding);
            QRectF target(QPointF(), size);
            target.moveCenter(square.center());
            p.drawImage(target, m_picture);
        } else {
            p.fillRect(square, withAlpha(AppPalette::gold, 0.12));
            const QIcon icon = glyphIcon(imageGlyph, QColor::fromRgba(AppPalette::gold), 28);
            // The 28 px icon is centred by offsetting its corner 14 px up and to the start from
            // the square's centre.
            icon.paint(&p, QRect(square.center().toPoint() - QPoint(14, 14), QSize(28, 28)));
        }
        if (hasFocus()) {
            // The ring is drawn without the clip so the whole 2 px stroke around the rounded shape
            // shows, not just its inner half.
            p.setClipping(false);
            p.setPen(QPen(QColor::fromRgba(AppPalette::gold), 2));
            p.drawPath(shape);
        }
    }
    void changeEvent(QEvent *event) override
    {
        // The badge changes sides with the layout direction, so it is moved again whenever that
        // changes.
        if (event->type() == QEvent::LayoutDirectionChange)
            placeBadge();
        QAbstractButton::changeEvent(event);
    }
    // Only the square reacts as the button; the empty badge margin beside and above it ignores
    // presses.
    bool hitButton(const QPoint &pos) const override { return squareRect().contains(pos); }

private:
    QRectF squareRect() const
    {
        // In right-to-left layouts the square moves to the right edge, leaving the margin on the
        // left; it always sits badgeReach below the top.
        const qreal x = layoutDirection() == Qt::RightToLeft ? badgeReach : 0;
        return QRectF(x, badgeReach, tileSize, tileSize);
    }
    void placeBadge()
    {
        if (!m_badge)
            return;
        // The badge goes to the cell's top-left corner in right-to-left layouts; otherwise it goes
        // to x = 92 - 22 = 70.
        const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - badgeSize;
        m_badge->move(x, 0);
    }

    // Null until a load delivers a non-null image; while null, paintEvent draws the placeholder.
    QImage m_picture;
    QToolButton *m_badge = nullptr;
};

// The tile that adds images: a plus in a rounded square drawn with a dashed line.
class AddTile final : public QAbstractButton
{
public:
    // `enabled` is chosen by rebuild: true only with an add callback and while not busy.
    AddTile(bool enabled, const QString &name, QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(u"treatmentImageAdd"_s);
        setAccessibleName(name);
        setToolTip(name);
        setEnabled(enabled);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(tileSize + badgeReach, tileSize + badgeReach);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Uses the same square as ImageTile::squareRect so the add tile lines up with the
        // thumbnails.
        const qreal x = layoutDirection() == Qt::RightToLeft ? badgeReach : 0;
        const QRectF square(x, badgeReach, tileSize, tileSize);
        QColor line;
        QColor plus;
        if (isEnabled()) {
            line = AppColors::isDark(this) ? withAlpha(AppPalette::gold, 0.55)
                                           : QColor::fromRgba(AppPalette::lightLine);
            plus = QColor::fromRgba(AppPalette::darkGold);
        } else {
            line = AppColors::fgMuted(this);
            line.setAlphaF(0.35);
            plus = AppColors::fgMuted(this);
        }
        // Focus overrides the enabled or disabled line colour, so keyboard focus is always
        // visible.
        if (hasFocus())
            line = QColor::fromRgba(AppPalette::gold);
        // Dashes of 5 and gaps of 4 logical pixels, given in units of the line's width.
        constexpr qreal width = 1.4;
        QPen pen(line, width);
        pen.setDashPattern({5 / width, 4 / width});
        // Flat caps keep each dash at its given length; Qt's default square cap would lengthen
        // every dash by the pen width and shorten the gaps.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        // Insetting by half the pen width keeps the whole stroke inside the square.
        p.drawRoundedRect(square.adjusted(width / 2, width / 2, -width / 2, -width / 2),
                          tileRadius,
                          tileRadius);
        const QIcon icon = glyphIcon(addGlyph, plus, 28);
        icon.paint(&p, QRect(square.center().toPoint() - QPoint(14, 14), QSize(28, 28)));
    }
};

} // namespace

TreatmentImagesRow::TreatmentImagesRow(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(u"treatmentImagesRow"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"treatmentImagesScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Fixed to one row of 92 px cells plus 10 px. Vertical scrolling is off, so the strip only
    // scrolls sideways.
    scroll->setFixedHeight(tileSize + badgeReach + 10);
    // Tab goes from tile to tile: the strip itself is no stop of its own, which a reader would
    // announce without a name.
    scroll->setFocusPolicy(Qt::NoFocus);
    // A transparent viewport lets the card behind the row show between the tiles.
    scroll->viewport()->setAutoFillBackground(false);
    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    // rebuild fills this layout; the strip is its parent widget for every tile.
    m_items = new QHBoxLayout(strip);
    m_items->setContentsMargins(0, 0, 0, 0);
    // Each cell already carries 4 px of empty margin on one side, so 4 px of spacing leaves a
    // visible gap of 8 px between squares.
    m_items->setSpacing(8 - badgeReach);
    scroll->setWidget(strip);
    // The strip shows the card under it (setWidget gives it a background of its own).
    strip->setAutoFillBackground(false);
    column->addWidget(scroll);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"treatmentImagesProgress"_s);
    // A range of 0 to 0 makes the bar an indeterminate busy indicator, with no value to keep up to
    // date.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_progress->setStyleSheet(u"QProgressBar { background: #F0D890; border: none; }"
                              u"QProgressBar::chunk { background: #D4AF37; }"_s);
    column->addWidget(m_progress);
    // Fills the strip from the first options; later changes arrive through setOptions.
    rebuild();
}

TreatmentImagesRow::~TreatmentImagesRow() = default;

void TreatmentImagesRow::setOptions(Options options)
{
    // Every tile is recreated from the new options, and each one requests its picture again.
    m_options = std::move(options);
    rebuild();
}

QStringList TreatmentImagesRow::sources() const
{
    // Computed from the current options on each call, so a tile click hands the viewer the list as
    // it is at that moment.
    return TreatmentImages::sources(m_options.remote, m_options.local, m_options.baseUrl);
}

void TreatmentImagesRow::rebuild()
{
    // Takes out tiles and the trailing stretch alike. The stretch has no widget, so deleting its
    // item is enough.
    while (QLayoutItem *item = m_items->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A tile's own badge may have led here: it goes from the event loop.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const S &s = m_options.strings;
    const QStringList all = sources();
    // Tiles below this index are stored images. For example, with 2 stored and 1 picked, tiles 0
    // and 1 are stored and tile 2 is local.
    const qsizetype stored = m_options.remote.size();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const bool local = i >= stored;
        // The accessible name and tooltip carry the 1-based position, so the first tile ends in 1.
        const QString name = s(u"images") + u' ' + QString::number(i + 1);
        auto *tile = new ImageTile(all.at(i), local, name, m_items->parentWidget());
        // The index is captured per tile. The viewer opens at it over sources() read at click
        // time, under the task label "image viewer".
        connect(tile, &QAbstractButton::clicked, this, [this, i] {
            startTask(showTreatmentImagesViewer(this, int(i), sources(), m_options.strings),
                      "image viewer");
        });
        if (!local && m_options.onDeleteRemote) {
            // The stored image is captured by value, so the callback names the image this tile
            // showed even after m_options has been replaced.
            tile->setDeleteAction(s(u"delete"), [this, image = m_options.remote.at(i)] {
                m_options.onDeleteRemote(image);
            });
        } else if (local && m_options.onRemoveLocal) {
            // Local indices count within the local list: in the example above, tile 2 removes
            // local index 0.
            tile->setDeleteAction(s(u"delete"), [this, index = int(i - stored)] {
                m_options.onRemoveLocal(index);
            });
        }
        m_items->addWidget(tile);
    }
    auto *add = new AddTile(m_options.onAdd && !m_options.busy,
                            s(u"addImages"),
                            m_items->parentWidget());
    connect(add, &QAbstractButton::clicked, this, [this] {
        // Checked again at click time against the options held then.
        if (m_options.onAdd && !m_options.busy)
            m_options.onAdd();
    });
    m_items->addWidget(add);
    // The stretch keeps the tiles packed at the start of the strip when they do not fill its
    // width.
    m_items->addStretch(1);
    // The progress bar shows only while the owner reports an upload in progress.
    m_progress->setVisible(m_options.busy);
}

void TreatmentImagesRow::mousePressEvent(QMouseEvent *event)
{
    // Accepting keeps Qt from passing the press on to the parent widget.
    event->accept();
}

void TreatmentImagesRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release is accepted for the same reason, so neither half of a click reaches the parent.
    event->accept();
}

// --- the viewer -------------------------------------------------------------------------------

namespace {

constexpr Glyph brokenImageGlyph{0xE3AD};
// Zoom is clamped between 1, the fitted size, and this factor.
constexpr qreal maxZoom = 5.0;
// Minimum horizontal travel of a drag, in logical pixels, before it counts as a swipe.
constexpr qreal swipeDistance = 60;
constexpr int pageSlideMs = 220;

// One picture, fitted inside the page and centred; the wheel (or +/-) zooms around the pointer,
// a drag pans, a double click goes between fitted and twice that.
class ZoomPage final : public QWidget
{
public:
    explicit ZoomPage(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"treatmentViewerPage"_s);
        // Without tracking, mouseMoveEvent arrives only while a button is held, so the picture
        // pans only during drags.
        setMouseTracking(false);
    }

    void show(const QString &source)
    {
        m_picture = {};
        m_failed = false;
        m_zoom = 1.0;
        m_pan = {};
        setProperty("source", source);
        setProperty("pictureLoaded", false);
        // The generation lets a picture that arrives late for an earlier source be ignored. For
        // example, after paging from image 1 to image 2, image 1 still arrives with generation 1
        // while m_generation is 2, so it is dropped.
        ++m_generation;
        // Pictures are requested at the window's size in device pixels, since a page can be no
        // larger.
        const QSize pixels = screenPixels();
        const auto arrived = [this, generation = m_generation](const QImage &image) {
            if (generation != m_generation)
                return;
            m_picture = image;
            m_failed = image.isNull();
            setProperty("pictureLoaded", !image.isNull());
            update();
        };
        if (PictureLoading::isLocalFile(source))
            PictureLoading::loadFile(source, pixels, this, arrived);
        else
            MediaPictures::instance()->load(source, pixels, this, arrived);
        // Repaints at once so the previous picture is replaced by the placeholder while the new
        // one loads.
        update();
    }

    // Called with true for the next page when the fitted picture is dragged sideways far enough.
    std::function<void(bool forward)> onSwipe;

    bool failed() const { return m_failed; }
    qreal zoom() const { return m_zoom; }
    void zoomBy(qreal factor, QPointF around)
    {
        // The factor actually applied is next / m_zoom, so at either limit the step shrinks or
        // becomes 1.
        const qreal next = std::clamp(m_zoom * factor, 1.0, maxZoom);
        // Keep the point under the pointer where it is.
        const QPointF centre = QRectF(rect()).center() + m_pan;
        // A point at offset d from the picture's centre moves to d·next/m_zoom when scaled, and
        // shifting the pan by d·(1 − next/m_zoom) puts it back. For example, on an 800 px page
        // with no pan, zooming from 1 to 2 at x = 600 adds −200 to the pan, and the point stays at
        // 600.
        m_pan += (around - centre) * (1 - next / m_zoom);
        m_zoom = next;
        // Back at the fitted size, the pan is cleared so the picture is centred again without
        // leftover drift.
        if (m_zoom == 1.0)
            m_pan = {};
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black); // its own, so that a page sliding out keeps it too
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_picture.isNull()) {
            const Glyph glyph = m_failed ? brokenImageGlyph : imageGlyph;
            const QIcon icon = glyphIcon(glyph, QColor(255, 255, 255, 150), 64);
            icon.paint(&p, QRect(rect().center() - QPoint(32, 32), QSize(64, 64)));
            return;
        }
        // Dividing by the image's pixel ratio gives its logical size. Fitting then keeps its
        // aspect, so a 1600 by 1200 picture on an 800 by 800 page is 800 by 600 at zoom 1 and 1600
        // by 1200 at zoom 2.
        QSizeF size = QSizeF(m_picture.size()) / m_picture.devicePixelRatio();
        size = size.scaled(QSizeF(this->size()), Qt::KeepAspectRatio) * m_zoom;
        QRectF target(QPointF(), size);
        target.moveCenter(QRectF(rect()).center() + m_pan);
        p.drawImage(target, m_picture);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        // 1.25 and 0.8 are reciprocals, so one notch in followed by one notch out returns to the
        // same zoom.
        zoomBy(event->angleDelta().y() > 0 ? 1.25 : 0.8, event->position());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // m_drag follows the last position for pan steps, while m_pressed keeps the start for the
        // swipe test on release.
        m_drag = event->position();
        m_pressed = event->position();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Only a zoomed picture pans. m_drag is updated either way, so a pan that starts later has
        // no jump.
        if (m_zoom > 1.0) {
            m_pan += event->position() - m_drag;
            update();
        }
        m_drag = event->position();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A zoomed picture pans instead; a mostly vertical drag is no swipe.
        const QPointF moved = event->position() - m_pressed;
        // For example, a drag of −80, 30 is a swipe to the next page (80 ≥ 60 and 80 > 60); a drag
        // of −80, 45 is not, since 80 is not greater than 90.
        if (m_zoom == 1.0 && onSwipe && std::abs(moved.x()) >= swipeDistance
            && std::abs(moved.x()) > 2 * std::abs(moved.y()))
            onSwipe(moved.x() < 0);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // Any zoom above 1 goes back to fitted (from 3.2 the factor is 0.3125); from fitted it
        // doubles around the pointer.
        zoomBy(m_zoom > 1.0 ? 1.0 / m_zoom : 2.0, event->position());
    }

private:
    QSize screenPixels() const
    {
        const QWidget *top = window();
        // For example, a 1280 by 800 window at a ratio of 1.5 asks for 1920 by 1200 pixels.
        return top->size() * top->devicePixelRatioF();
    }

    QImage m_picture;
    bool m_failed = false;
    qreal m_zoom = 1.0;
    QPointF m_pan;
    QPointF m_drag;
    QPointF m_pressed;
    // Counts show() calls; only a load started under the current count may set the picture.
    int m_generation = 0;
};

QToolButton *viewerButton(const QString &name,
                          const QIcon &icon,
                          const QString &tip,
                          QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(28, 28));
    // With a fixed size of 48 and a radius of 24, the button's background is a circle.
    button->setFixedSize(48, 48);
    button->setAccessibleName(tip);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        u"QToolButton { background: rgba(255,255,255,28); border: none; "
        u"border-radius: 24px; } QToolButton:disabled { background: transparent; }"
        u"QToolButton:focus { border: 2px solid #D4AF37; }"_s);
    return button;
}

} // namespace

namespace {

// The window-filling viewer. It lives from its opening to its closing and keeps only its pages.
class TreatmentImagesViewer final : public QWidget
{
public:
    TreatmentImagesViewer(QWidget *window, QStringList sources, int start, const S &s)
        : QWidget(window)
        , m_sources(std::move(sources))
        , m_pager(int(m_sources.size()), start)
    {
        setObjectName(u"treatmentImagesViewer"_s);
        // close() therefore deletes the viewer, which is what ends the wait in
        // showTreatmentImagesViewer.
        setAttribute(Qt::WA_DeleteOnClose);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(s(u"images"));
        m_page = new ZoomPage(this);
        m_page->onSwipe = [this](bool forward) { step(forward); };
        // The snapshot of the outgoing page ignores the mouse, so clicks reach the live page
        // beneath it.
        m_leaving = new QLabel(this);
        m_leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_leaving->hide();
        m_slide = new QVariantAnimation(this);
        m_slide->setDuration(pageSlideMs);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        m_slide->setStartValue(0.0);
        // The animation runs a progress from 0 to 1, which slid turns into pixel offsets.
        m_slide->setEndValue(1.0);
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            slid(value.toReal());
        });
        // When the slide ends, the snapshot is hidden and the page rests at the origin.
        connect(m_slide, &QVariantAnimation::finished, this, [this] {
            m_leaving->hide();
            m_page->move(0, 0);
        });
        m_close = viewerButton(u"viewerClose"_s,
                               appIcon(AppIconKind::Close, Qt::white, 28),
                               s(u"close"),
                               this);
        connect(m_close, &QToolButton::clicked, this, &QWidget::close);
        m_counter = new QLabel(this);
        m_counter->setObjectName(u"viewerCounter"_s);
        m_counter->setStyleSheet(u"color: white; font-weight: 700; font-size: 16px;"_s);
        // Both chevrons keep their absolute sides, whatever the language.
        m_previous = viewerButton(u"viewerPrevious"_s,
                                  appIcon(AppIconKind::ChevronStart, Qt::white, 28),
                                  s(u"previousImage"),
                                  this);
        m_next = viewerButton(u"viewerNext"_s,
                              appIcon(AppIconKind::ChevronEnd, Qt::white, 28),
                              s(u"nextImage"),
                              this);
        connect(m_previous, &QToolButton::clicked, this, [this] { step(false); });
        connect(m_next, &QToolButton::clicked, this, [this] { step(true); });
        // Watching the window lets the viewer follow its resizes, since the viewer is not in any
        // layout.
        window->installEventFilter(this);
        // Geometry comes first so showPage places the buttons within the final size. The viewer is
        // then raised above the window's other children and takes focus for the keys.
        setGeometry(window->rect());
        showPage();
        show();
        raise();
        setFocus();
    }

    const ImagePager &pager() const { return m_pager; }

    void step(bool forward)
    {
        // At either end of the pages the step does nothing, so neither a swipe nor a key slides.
        if (!(forward ? m_pager.canGoForward() : m_pager.canGoBack()))
            return;
        // The snapshot must be taken before showPage, because ZoomPage::show clears the picture.
        m_leaving->setPixmap(m_page->grab());
        forward ? m_pager.forward() : m_pager.back();
        showPage();
        // The slide starts after showPage because showPage calls place, which stops any running
        // slide and hides the snapshot.
        slide(forward);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // Returning the base result lets the window handle its own resize as usual.
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Left:
            step(false);
            return;
        case Qt::Key_Right:
            step(true);
            return;
        case Qt::Key_Plus:
        // Equal also zooms in; it is the unshifted key that carries + on many keyboards.
        case Qt::Key_Equal:
            // Keyboard zoom centres on the page's middle, since there is no pointer position.
            m_page->zoomBy(1.25, QRectF(m_page->rect()).center());
            return;
        case Qt::Key_Minus:
            m_page->zoomBy(0.8, QRectF(m_page->rect()).center());
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }
    // Tab goes round the viewer's own buttons only.
    bool focusNextPrevChild(bool next) override
    {
        // The order is rebuilt on every press from the chevrons that are visible and enabled at
        // that moment.
        QList<QWidget *> order{this, m_close};
        if (m_previous->isVisible() && m_previous->isEnabled())
            order.append(m_previous);
        if (m_next->isVisible() && m_next->isEnabled())
            order.append(m_next);
        // Focus outside the list counts as the viewer itself. With viewer, close, previous and
        // next, Tab from next gives (3 + 1) % 4 = 0, the viewer, and Shift+Tab from the viewer
        // gives (0 + 3) % 4 = 3, next.
        const qsizetype at = std::max<qsizetype>(0, order.indexOf(focusWidget()));
        const qsizetype n = order.size();
        order.at((at + (next ? 1 : n - 1)) % n)
            ->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // Returning true tells Qt that focus was moved here, so it does not search the window's
        // own chain.
        return true;
    }

private:
    void showPage()
    {
        m_page->show(m_sources.value(m_pager.current()));
        m_counter->setText(m_pager.counter());
        m_counter->adjustSize();
        // With a single image, both chevrons are hidden; otherwise each is disabled at its end.
        const bool several = m_pager.count() > 1;
        m_previous->setVisible(several);
        m_next->setVisible(several);
        m_previous->setEnabled(m_pager.canGoBack());
        m_next->setEnabled(m_pager.canGoForward());
        // A chevron that just became disabled, such as Next on reaching the last image, gives
        // focus back to the viewer so the keys keep working.
        if (focusWidget() && !focusWidget()->isEnabled())
            setFocus();
        place();
    }
    // The page shown before (in m_leaving) slides out as the new one slides in, towards the left
    // for the next page in both languages (the chevrons keep their sides too).
    void slide(bool forward)
    {
        // Going forward, both the snapshot and the new page move left; going back, both move
        // right.
        m_slideSign = forward ? -1 : 1;
        m_leaving->setGeometry(rect());
        // The snapshot sits under the close button, and so under the counter and chevrons created
        // after it, while staying above the lowered page.
        m_leaving->stackUnder(m_close);
        m_leaving->show();
        m_slide->start();
    }
    void slid(qreal progress)
    {
        // For example, going forward on a 1000 px viewer at progress 0.3, the snapshot is at −300
        // and the page at 700; at progress 1 they reach −1000 and 0.
        const int shift = qRound(progress * width());
        m_leaving->move(m_slideSign * shift, 0);
        m_page->move(m_slideSign * (shift - width()), 0);
    }
    void place()
    {
        m_slide->stop(); // a resize (or the next page) ends the slide where it would end
        m_leaving->hide();
        m_page->setGeometry(rect());
        // Lowering keeps the page beneath the buttons and the counter.
        m_page->lower();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int top = 12;
        // Close sits at the top corner on the start side and the counter at the opposite top
        // corner, while the chevrons keep their absolute left and right sides.
        m_close->move(rtl ? width() - 12 - m_close->width() : 12, top);
        m_counter->move(rtl ? 16 : width() - 16 - m_counter->width(), top + 12);
        // Centres the chevrons vertically on the viewer's height.
        const int middle = height() / 2 - m_previous->height() / 2;
        m_previous->move(12, middle);
        m_next->move(width() - 12 - m_next->width(), middle);
    }

    QStringList m_sources;
    ImagePager m_pager;
    ZoomPage *m_page = nullptr;
    QLabel *m_leaving = nullptr; // the page shown before, while it slides out
    QVariantAnimation *m_slide = nullptr;
    int m_slideSign = -1;
    QToolButton *m_close = nullptr;
    QLabel *m_counter = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
};

// Resumes the coroutine when `object` is destroyed. QCoro's signal wait delivers the signal
// through the object's own event queue, which goes with the object, so a wait for `destroyed`
// never ended and its coroutine frame was never freed.
struct UntilDestroyed
{
    QObject *object = nullptr;

    // A null object completes at once without suspending.
    bool await_ready() const noexcept { return object == nullptr; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        // The handler runs during the object's destruction and resumes the coroutine there; the
        // waiting coroutine only returns afterwards and does not touch the object.
        QObject::connect(object, &QObject::destroyed, object, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<> showTreatmentImagesViewer(QWidget *context, int index, QStringList sources, S strings)
{
    // With no context or no images, the task completes at once and no viewer is made.
    if (!context || sources.isEmpty())
        co_return;
    // The viewer is parented to the context's top-level window so it covers all of it.
    auto *viewer = new TreatmentImagesViewer(context->window(), std::move(sources), index, strings);
    // The viewer goes with the page that opened it.
    QObject::connect(context, &QObject::destroyed, viewer, &QWidget::close);
    // The task completes only when the viewer is deleted, after close() through WA_DeleteOnClose.
    co_await UntilDestroyed{viewer};
}
