#pragma once

#include <QCoroTask>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class DesktopWidthWatcher;
class HttpClient;
class QTimer;

// The clock the carousel pages by. The program's is a QTimer; tests drive a fake one.
class CarouselTimer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarouselTimer)

public:
    using QObject::QObject;
    ~CarouselTimer() override = default;

    // Periodic: timeout() every `interval` until stopped.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // A QTimer behind the interface.
    static std::unique_ptr<CarouselTimer> system();

Q_SIGNALS:
    void timeout();
};

namespace AdCarouselDetail {
class AdPage;
class PageDots;
} // namespace AdCarouselDetail

// The sponsored banners of the home feed: one page per ad, always laid out left to right (also
// in the Arabic interface), 320 high on wide windows and 168 otherwise, with dots under it when
// there are two or more. With two or more ads it moves on every 4 seconds, to the first after
// the last, in a 420 ms ease-out animation; a drag swipes by hand. A tap (or Enter) on a page
// reports the click to the server and then opens the ad's link in the system's browser. Without
// ads it takes no room.
class AdBannerCarousel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdBannerCarousel)

public:
    static constexpr std::chrono::milliseconds autoPlayInterval{4000};
    static constexpr int pageAnimationMs = 420;

    AdBannerCarousel(QList<QJsonObject> ads,
                     HttpClient *api,
                     QWidget *parent = nullptr,
                     std::unique_ptr<CarouselTimer> timer = {});
    ~AdBannerCarousel() override;

    // The carousel rebuilt with new ads: a list of another length restarts the auto-play.
    void setAds(QList<QJsonObject> ads);
    const QList<QJsonObject> &ads() const { return m_ads; }

    int currentIndex() const { return m_index; }
    // The pager's position in pages (1.5 is halfway between the second and the third).
    double position() const { return m_position; }
    bool isAutoPlaying() const;
    bool isAnimating() const;

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void startAutoPlay();
    void goNext();
    void animateTo(int page);
    void setPosition(double position);
    QCoro::Task<> open(QJsonObject ad);
    void rebuildPages();
    void layoutPages();
    void applyWidth();
    bool handlePointer(QEvent *event);
    void refreshAccessibleName();

    QList<QJsonObject> m_ads;
    QPointer<HttpClient> m_api;
    std::unique_ptr<CarouselTimer> m_timer;
    int m_index = 0;
    double m_position = 0;
    QVariantAnimation m_animation;
    QWidget *m_viewport = nullptr;
    QList<AdCarouselDetail::AdPage *> m_pages;
    AdCarouselDetail::PageDots *m_dots = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
    std::optional<QPointF> m_pressAt;
    double m_pressPosition = 0;
    bool m_dragging = false;
};
