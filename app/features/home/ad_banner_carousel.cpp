/*
 * Shows a paged strip of ad banners. Each ad becomes an AdPage placed side by side in a viewport,
 * a fractional position says how far the strip has scrolled, and PageDots mirror the current page.
 * Timer ticks, arrow keys and drags all move the strip through animateTo() or setPosition(), which
 * clamps the position, lays out the pages and reports a new current index. A tap, Enter or Space
 * opens the current ad through the open() coroutine, which first reports the click to the server
 * and then opens the ad's link. rebuildPages() recreates every page whenever the ad list changes
 * and keeps the index in range.
 */
#include "features/home/ad_banner_carousel.h"

#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/models/json_read.h"
#include "core/network/external_link.h"
#include "core/network/http_client.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/media_url.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/media_picture.h"
#include "core/widgets/paragraph_label.h"
#include "features/home/home_feed_rules.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int wideHeight = 320;
constexpr int narrowHeight = 168;
constexpr qreal pageRadius = 18;
constexpr int dotHeight = 7;
constexpr int dotWide = 16;
constexpr int dotNarrow = 7;
constexpr int dotGap = 6;
constexpr int dotAnimationMs = 200;
constexpr QRgb dotIdle = 0xFFE0E2DF;
// A press must move more than 8 px sideways before it counts as a drag, so smaller jitter still
// ends as a tap.
constexpr int dragStart = 8;
// A picture is decoded at about the size of the widest page.
constexpr QSize pictureSize(1280, 640);

// Wraps a QTimer behind the CarouselTimer interface and forwards its timeout; the carousel builds
// one when no timer is passed in.
class SystemCarouselTimer final : public CarouselTimer
{
public:
    SystemCarouselTimer() { connect(&m_timer, &QTimer::timeout, this, &CarouselTimer::timeout); }
    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// A missing key, or a value that JsonRead::asText gives no text for, yields an empty string.
QString textOf(const QJsonObject &ad, QStringView key)
{
    return JsonRead::asText(ad.value(key)).value_or(QString());
}

} // namespace

std::unique_ptr<CarouselTimer> CarouselTimer::system()
{
    return std::make_unique<SystemCarouselTimer>();
}

namespace AdCarouselDetail {

// One banner: the picture over the deep green, a shade, the company and the title at the bottom.
class AdPage final : public QWidget
{
public:
    AdPage(const QJsonObject &ad,
           const QString &pictureUrl,
           Qt::LayoutDirection text,
           QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"adPage"_s);
        // The page ignores the mouse so that presses reach the viewport, whose event filter in the
        // carousel handles taps and drags.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 16, 20, 18);
        column->setSpacing(4);
        column->addStretch(1);
        m_company = line(textOf(ad, u"company_name"),
                         12,
                         700,
                         QColor::fromRgba(AppPalette::paleGold));
        m_company->setObjectName(u"adCompany"_s);
        m_title = line(textOf(ad, u"title"), 18, 700, QColor::fromRgba(AppPalette::white));
        m_title->setObjectName(u"adTitle"_s);
        column->addWidget(m_company);
        column->addWidget(m_title);
        // The text lines take the given text direction, while the carousel itself is fixed
        // left-to-right.
        m_company->setLayoutDirection(text);
        m_title->setLayoutDirection(text);
        // With no URL the page shows only the green gradient; otherwise the picture is loaded at
        // pictureSize, and the page repaints once it arrives.
        if (!pictureUrl.isEmpty()) {
            MediaPictures::instance()->load(pictureUrl,
                                            pictureSize,
                                            this,
                                            [this](const QImage &image) {
                                                m_picture = image;
                                                update();
                                            });
        }
    }

    // On a narrow window this replaces the 6-line limit that line() gave the title with 4 lines.
    void setWide(bool wide) { m_title->setMaxLines(wide ? 6 : 4); }
    void setFocusRing(bool on)
    {
        m_focusRing = on;
        update();
    }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the anti-aliased edge of the rounded shape inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, pageRadius, pageRadius);
        // Everything painted after this, picture and shade alike, is clipped to the rounded card.
        p.setClipPath(shape);
        QLinearGradient green(box.topLeft(), box.bottomRight());
        green.setColorAt(0, QColor::fromRgba(AppPalette::green));
        green.setColorAt(1, QColor::fromRgba(AppPalette::darkestGreen));
        p.fillRect(box, green);
        if (!m_picture.isNull()) {
            // The picture is scaled to cover the page and centred, with the overflow cropped: a
            // 1280 by 640 image on a 400 by 168 page becomes 400 by 200 and starts 16 px above the
            // top.
            const QSize covered = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(QPoint((width() - covered.width()) / 2,
                                      (height() - covered.height()) / 2),
                               covered);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, m_picture);
        }
        // The shade darkens from 5 % black at the top to 62 % at the bottom, where the company and
        // title lines sit.
        QLinearGradient shade(box.topLeft(), box.bottomLeft());
        shade.setColorAt(0, QColor(0, 0, 0, int(255 * 0.05)));
        shade.setColorAt(1, QColor(0, 0, 0, int(255 * 0.62)));
        p.fillRect(box, shade);
        if (m_focusRing) {
            // Clipping is turned off for the ring, and with the box inset by half of the 3 px pen
            // the whole stroke stays within the page.
            p.setClipping(false);
            p.setPen(QPen(QColor::fromRgba(AppPalette::gold), 3));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), pageRadius - 1, pageRadius - 1);
        }
    }

private:
    ParagraphLabel *line(const QString &text, int px, int weight, const QColor &color)
    {
        auto *label = new ParagraphLabel(text, this);
        label->setFont(AppFont::cairo(px, weight));
        label->setColor(color);
        label->setLineHeight(1.35);
        // The 18 px title may wrap to 6 lines, while the 12 px company line keeps to one.
        label->setMaxLines(px > 14 ? 6 : 1);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Empty texts are hidden so they take no space in the column.
        label->setVisible(!text.isEmpty());
        return label;
    }

    ParagraphLabel *m_company = nullptr;
    ParagraphLabel *m_title = nullptr;
    QImage m_picture;
    bool m_focusRing = false;
};

// The row of dots: the current one long and gold, the others short and grey.
class PageDots final : public QWidget
{
public:
    explicit PageDots(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"adDots"_s);
        setFixedHeight(dotHeight);
        m_move.setDuration(dotAnimationMs);
        m_move.setStartValue(0.0);
        m_move.setEndValue(1.0);
        // Each animation step only repaints, and paintEvent reads the animation's current value.
        connect(&m_move, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    void setCount(int count)
    {
        m_count = count;
        // Both ends collapse onto the current dot, clamped to the new count: on the fourth of 5
        // dots, a new count of 2 makes the second current, and a count of 0 falls back to 0.
        m_from = m_to = qBound(0, m_to, qMax(0, count - 1));
        // A single banner, or none, shows no dots.
        setVisible(count >= 2);
        update();
    }
    void setCurrent(int index)
    {
        // Asking for the dot already current leaves a running animation alone.
        if (index == m_to)
            return;
        m_from = m_to;
        m_to = index;
        // The animation restarts from 0, so a move during a move jumps straight to the new pair of
        // dots.
        m_move.stop();
        m_move.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Outside an animation t is 1, so the current dot is fully wide and all the others narrow.
        const qreal t = m_move.state() == QAbstractAnimation::Running
                            ? m_move.currentValue().toReal()
                            : 1.0;
        QList<qreal> widths;
        qreal total = 0;
        for (int i = 0; i < m_count; ++i) {
            // The arriving dot grows with t and the leaving one shrinks with 1 − t; at t = 0.5
            // both are 11.5 px wide.
            const qreal on = (i == m_to ? t : 0) + (i == m_from && m_from != m_to ? 1 - t : 0);
            widths.append(dotNarrow + (dotWide - dotNarrow) * on);
            total += widths.last() + (i ? dotGap : 0);
        }
        // The row is centred from the summed widths and gaps.
        qreal x = (width() - total) / 2;
        const QColor gold = QColor::fromRgba(AppPalette::gold);
        const QColor idle = QColor::fromRgba(dotIdle);
        for (int i = 0; i < m_count; ++i) {
            // The colour follows the width: a full-width dot is gold, a narrow one is the idle
            // grey, and a half-grown dot is the halfway mix.
            const qreal on = (widths[i] - dotNarrow) / (dotWide - dotNarrow);
            QColor colour;
            colour.setRgbF(idle.redF() + (gold.redF() - idle.redF()) * on,
                           idle.greenF() + (gold.greenF() - idle.greenF()) * on,
                           idle.blueF() + (gold.blueF() - idle.blueF()) * on);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRoundedRect(QRectF(x, 0, widths[i], dotHeight), dotHeight / 2.0, dotHeight / 2.0);
            x += widths[i] + dotGap;
        }
    }

private:
    int m_count = 0;
    int m_from = 0;
    int m_to = 0;
    QVariantAnimation m_move;
};

} // namespace AdCarouselDetail

using AdCarouselDetail::AdPage;
using AdCarouselDetail::PageDots;

AdBannerCarousel::AdBannerCarousel(QList<QJsonObject> ads,
                                   HttpClient *api,
                                   QWidget *parent,
                                   std::unique_ptr<CarouselTimer> timer)
    : QWidget(parent)
    , m_ads(std::move(ads))
    , m_api(api)
    , m_timer(timer ? std::move(timer) : CarouselTimer::system())
{
    setObjectName(u"adBannerCarousel"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Banners page left to right in both languages.
    setLayoutDirection(Qt::LeftToRight);
    // Each timeout calls goNext(), which checks itself whether the strip may move.
    connect(m_timer.get(), &CarouselTimer::timeout, this, [this] { goNext(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_viewport = new QWidget(this);
    m_viewport->setObjectName(u"adPager"_s);
    // The carousel filters the viewport's events: resizes lay the pages out again, and mouse
    // presses become taps and drags.
    m_viewport->installEventFilter(this);
    m_viewport->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_viewport);
    m_dots = new PageDots(this);
    column->addWidget(m_dots);

    // The animation feeds fractional positions to setPosition(), easing out towards the target
    // page.
    m_animation.setDuration(pageAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        setPosition(value.toDouble());
    });

    m_watcher = new DesktopWidthWatcher(this);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, [this] { applyWidth(); });
    rebuildPages();
    // As after the first frame: the pager is laid out by then.
    QMetaObject::invokeMethod(
        this, [this] { startAutoPlay(); }, Qt::QueuedConnection);
}

AdBannerCarousel::~AdBannerCarousel()
{
    // Both are stopped first, so no animation step or tick reaches the widget once its destruction
    // has begun.
    m_animation.stop();
    m_timer->stop();
}

bool AdBannerCarousel::isAutoPlaying() const
{
    return m_timer->isActive();
}

bool AdBannerCarousel::isAnimating() const
{
    return m_animation.state() == QAbstractAnimation::Running;
}

void AdBannerCarousel::setAds(QList<QJsonObject> ads)
{
    // Autoplay restarts only when the number of ads changes, so a refresh with as many ads leaves
    // a running timer and its phase alone.
    const bool otherLength = ads.size() != m_ads.size();
    m_ads = std::move(ads);
    rebuildPages();
    if (otherLength)
        startAutoPlay();
}

void AdBannerCarousel::startAutoPlay()
{
    // The timer is always stopped first, so a list that HomeFeedRules::autoPlays rejects stays
    // still.
    m_timer->stop();
    if (HomeFeedRules::autoPlays(int(m_ads.size())))
        m_timer->start(autoPlayInterval);
}

void AdBannerCarousel::goNext()
{
    const int count = int(m_ads.size());
    // Ticks that come while there are no pages, or before the viewport has a width, are dropped.
    const bool attached = !m_pages.isEmpty() && m_viewport->width() > 0;
    if (!attached || !HomeFeedRules::autoPlays(count))
        return;
    // HomeFeedRules::nextPage picks the target from the current position, the index and the count.
    animateTo(HomeFeedRules::nextPage(m_position, m_index, count));
}

void AdBannerCarousel::animateTo(int page)
{
    // A tick during a running animation starts again from where the pager stands.
    m_animation.stop();
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(double(page));
    m_animation.start();
}

void AdBannerCarousel::setPosition(double position)
{
    // This is the last valid position, which is 0 with no ads, so an empty strip cannot move.
    const double last = qMax(0, int(m_ads.size()) - 1);
    // Positions past either end are held at that end: with 3 ads, 2.4 becomes 2.
    m_position = qBound(0.0, position, last);
    layoutPages();
    // The index is the nearest page, with a half rounding up, so a position of 1.5 gives index 2.
    const int index = qBound(0, int(std::lround(m_position)), int(last));
    // The dots, the accessible name and currentIndexChanged move only when the rounded page
    // changes, not at each animation step.
    if (index != m_index) {
        m_index = index;
        m_dots->setCurrent(index);
        refreshAccessibleName();
        Q_EMIT currentIndexChanged(index);
    }
}

QCoro::Task<> AdBannerCarousel::open(QJsonObject ad)
{
    // The guard tells whether the carousel still exists after the await.
    const OwnerGuard guard(this);
    if (const auto path = HomeFeedRules::adClickPath(ad); path && m_api) {
        try {
            // The click is reported first, and the link opens only after the report finishes or
            // fails.
            co_await m_api->post(*path);
        } catch (const ApiException &) {
            // A click report that fails (offline included) never stands in the user's way.
        }
        // The carousel may have been destroyed while the report was in flight, and then nothing is
        // opened.
        if (!guard)
            co_return;
    }
    // An ad without a click path, or a carousel without a client, comes straight here, and an ad
    // without a link opens nothing.
    if (const auto link = HomeFeedRules::adLink(ad))
        openExternalLink(link->toString(QUrl::FullyEncoded), this);
}

void AdBannerCarousel::rebuildPages()
{
    // Old pages are deleted rather than reused, and each rebuild creates one page per ad.
    qDeleteAll(m_pages);
    m_pages.clear();
    setVisible(!m_ads.isEmpty());
    // The banners' text follows the parent's direction, or the application's, not the carousel's
    // fixed left-to-right.
    const Qt::LayoutDirection text = parentWidget() ? parentWidget()->layoutDirection()
                                                    : QGuiApplication::layoutDirection();
    // Picture URLs are resolved against the client's base URL, which is empty without a client.
    const QString base = m_api ? m_api->baseUrl() : QString();
    for (const QJsonObject &ad : std::as_const(m_ads)) {
        const QString picture = resolveMediaUrl(textOf(ad, u"image_url"), base);
        auto *page = new AdPage(ad, picture, text, m_viewport);
        page->show();
        m_pages.append(page);
    }
    m_dots->setCount(int(m_ads.size()));
    // A running animation could still be heading for a page that no longer exists, so it is
    // stopped and the strip snaps to the clamped index.
    m_animation.stop();
    // The current ad is kept where possible: going from 5 ads to 3 while on index 4 settles on
    // index 2.
    m_index = qBound(0, m_index, qMax(0, int(m_ads.size()) - 1));
    m_dots->setCurrent(m_index);
    m_position = m_index;
    // applyWidth() sets the height for the window's width and places the new pages.
    applyWidth();
    refreshAccessibleName();
}

void AdBannerCarousel::layoutPages()
{
    const int w = m_viewport->width();
    const int h = m_viewport->height();
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setGeometry(int(std::lround((i - m_position) * w)), 0, w, h);
}

void AdBannerCarousel::applyWidth()
{
    const bool wide = m_watcher->isWide();
    // Only the height depends on the width flag, since the layout gives the width.
    m_viewport->setFixedHeight(wide ? wideHeight : narrowHeight);
    for (AdPage *page : std::as_const(m_pages))
        page->setWide(wide);
    layoutPages();
}

void AdBannerCarousel::refreshAccessibleName()
{
    // The carousel takes the current ad's title as its name, and has no name while there are no
    // ads.
    setAccessibleName(m_ads.isEmpty() ? QString() : textOf(m_ads.value(m_index), u"title"));
}

void AdBannerCarousel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize of the carousel alone also lays out the pages, besides the viewport's own resize
    // caught by the event filter.
    layoutPages();
}

void AdBannerCarousel::keyPressEvent(QKeyEvent *event)
{
    const int count = int(m_ads.size());
    switch (event->key()) {
    // Right moves forward and Left moves back in either language, in step with the fixed
    // left-to-right strip, and both stop at the ends instead of wrapping.
    case Qt::Key_Right:
        if (m_index + 1 < count)
            animateTo(m_index + 1);
        return;
    case Qt::Key_Left:
        if (m_index > 0)
            animateTo(m_index - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (count > 0)
            startTask(open(m_ads.value(m_index)), "ad open");
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AdBannerCarousel::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Only the current page gets the ring, and value() gives null when there are no pages.
    if (AdPage *page = m_pages.value(m_index))
        page->setFocusRing(true);
}

void AdBannerCarousel::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // The ring is cleared on every page, since the current page may have changed during focus.
    for (AdPage *page : std::as_const(m_pages))
        page->setFocusRing(false);
}

bool AdBannerCarousel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport) {
        // Resizes still reach the viewport; only the pointer events that handlePointer takes are
        // swallowed.
        if (event->type() == QEvent::Resize)
            layoutPages();
        else if (handlePointer(event))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A press and release without a drag is a tap on the page shown; a drag moves the pages and,
// on release, settles on the nearest one.
bool AdBannerCarousel::handlePointer(QEvent *event)
{
    // The width is at least 1, so the drag's division never divides by zero while the viewport is
    // not laid out.
    const int w = qMax(1, m_viewport->width());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A press halts any animation, so a drag starts from where the strip stands at that
        // moment.
        m_animation.stop();
        m_pressAt = mouse->position();
        m_pressPosition = m_position;
        m_dragging = false;
        // The press is consumed before it is known to be a tap or a drag.
        return true;
    }
    case QEvent::MouseMove: {
        // Moves without a left press, such as hovering or other buttons, pass through.
        if (!m_pressAt)
            return false;
        const qreal dx = static_cast<QMouseEvent *>(event)->position().x() - m_pressAt->x();
        m_dragging = m_dragging || std::abs(dx) > dragStart;
        if (m_dragging)
            setPosition(m_pressPosition - dx / w);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressAt)
            return false;
        m_pressAt.reset();
        if (!m_dragging) {
            // A release without a drag is a tap on the current ad.
            if (!m_ads.isEmpty())
                startTask(open(m_ads.value(m_index)), "ad open");
            return true;
        }
        // A short drag still turns the page it was heading for.
        const double moved = m_position - m_pressPosition;
        int target = int(std::lround(m_position));
        // Past 0.15 of a page a drag turns the page even before it rounds over: from 0, a drag to
        // 0.2 still rounds to 0, so the target becomes 1, while a drag to 0.6 already rounds to 1.
        if (std::abs(moved) > 0.15 && target == int(std::lround(m_pressPosition)))
            target += moved > 0 ? 1 : -1;
        // The target is clamped to the ads, so a flick past either end springs back.
        animateTo(qBound(0, target, int(m_ads.size()) - 1));
        return true;
    }
    default:
        return false;
    }
}
