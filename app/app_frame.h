#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class OfflineController;
class QLabel;
class QTranslator;

// What the frame is built from; the root fills it from the session each time the session notifies.
struct FrameSettings
{
    bool dark = false;
    QString language = QStringLiteral("ar"); // "ar" or "en"; anything else counts as "ar"

    friend bool operator==(const FrameSettings &, const FrameSettings &) = default;
};

// The strip above every page while the connection is offline: the Wi-Fi-off mark and the
// string table's "offlineBanner" in the session's language.
class OfflineBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfflineBanner)

public:
    explicit OfflineBanner(QWidget *parent = nullptr);

    void setArabic(bool isAr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon = nullptr;
    QWidget *m_text = nullptr;
    QString m_plainText;
};

// The application frame around the router: title, theme, language and direction, Qt's own
// translations, and the offline banner above the routed page. apply() changes all of it in place,
// so the pages below keep their state.
class AppFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppFrame)

public:
    // The locales the program speaks, in this order; the first is the fallback.
    static const QStringList &supportedLocales();
    static constexpr int themeFadeMs = 200;

    // Frames content (the router), which it takes into its layout; offline says when the banner
    // shows.
    AppFrame(QWidget *content, OfflineController *offline, QWidget *parent = nullptr);
    ~AppFrame() override;

    void apply(const FrameSettings &settings);
    const FrameSettings &settings() const { return m_settings; }

    OfflineBanner *banner() const { return m_banner; }
    QWidget *content() const { return m_content; }

private:
    void applyLanguage(const QString &language);
    void fadeFromCurrentLook();
    void showBanner(bool offline);

    OfflineBanner *m_banner = nullptr;
    QPointer<QWidget> m_content;
    FrameSettings m_settings;
    bool m_applied = false;
    std::unique_ptr<QTranslator> m_qtTranslator;
};
