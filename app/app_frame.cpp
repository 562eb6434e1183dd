#include "app_frame.h"

#include "core/l10n/app_strings.h"
#include "core/offline/offline_controller.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_icons.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>
#include <QTranslator>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

const QString productTitle = u"Quillara"_s;
constexpr QRgb bannerColour = 0xFF5C4A1F;
constexpr QRgb bannerIconColour = 0xFFD4AF37;
constexpr int bannerIconSize = 18;
constexpr int bannerTextPx = 13;
constexpr qreal bannerLineHeight = 1.35;

// A picture of the frame as it looked before a theme switch, fading out over the new look.
class ThemeFade final : public QWidget
{
public:
    ThemeFade(QPixmap picture, QWidget *parent)
        : QWidget(parent)
        , m_picture(std::move(picture))
    {
        setObjectName(u"themeFade"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());

        auto *fade = new QVariantAnimation(this);
        fade->setDuration(AppFrame::themeFadeMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_opacity = value.toReal();
            update();
        });
        connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        show();
        raise();
        fade->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1.0;
};

// The banner's words: white, wrapped, lines 1.35 times the font size apart (the font's own line
// spacing in Cairo is far taller), drawn as plain text.
class BannerText final : public QWidget
{
public:
    explicit BannerText(QWidget *parent)
        : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }

    qreal lineHeight() const { return bannerLineHeight * font().pixelSize(); }
    qreal overflow() const
    {
        return std::max(0.0, (QFontMetricsF(font()).height() - lineHeight()) / 2);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return qCeil(lineCount(width) * lineHeight() + 2 * overflow());
    }
    QSize sizeHint() const override
    {
        const int width = qCeil(QFontMetricsF(font()).horizontalAdvance(m_text));
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(QWIDGETSIZE_MAX)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QTextLayout layout(m_text, font());
        layout.setTextOption(textOption());
        layout.beginLayout();
        qreal top = overflow();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width());
            line.setPosition(QPointF(0, top + (lineHeight() - line.height()) / 2));
            top += lineHeight();
        }
        layout.endLayout();
        QPainter painter(this);
        painter.setPen(Qt::white);
        layout.draw(&painter, QPointF());
    }

private:
    QTextOption textOption() const
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        option.setTextDirection(layoutDirection());
        option.setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                            | Qt::AlignAbsolute);
        return option;
    }

    int lineCount(int width) const
    {
        QTextLayout layout(m_text, font());
        layout.setTextOption(textOption());
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        return std::max(lines, 1);
    }

    QString m_text;
};

} // namespace

OfflineBanner::OfflineBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"offlineBanner"_s);
    auto *text = new BannerText(this);
    m_text = text;
    text->setObjectName(u"offlineBannerText"_s);
    text->setFont(AppFont::cairo(bannerTextPx));

    // The glyphs of the first and last line reach a little beyond their 1.35 line box; that room
    // comes out of the strip's own padding, so the strip stays as tall as its lines say.
    const int overflow = qFloor(text->overflow());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8 - overflow, 16, 8 - overflow);
    row->setSpacing(10);

    m_icon = new QLabel(this);
    m_icon->setObjectName(u"offlineBannerIcon"_s);
    m_icon->setFixedSize(bannerIconSize, bannerIconSize);
    m_icon->setPixmap(
        appIcon(AppIconKind::Offline, QColor::fromRgba(bannerIconColour), bannerIconSize)
            .pixmap(bannerIconSize, bannerIconSize));
    row->addWidget(m_icon);
    row->addWidget(text, 1);

    setArabic(true);
}

void OfflineBanner::setArabic(bool isAr)
{
    m_plainText = S(isAr)(u"offlineBanner");
    static_cast<BannerText *>(m_text)->setText(m_plainText);
    setAccessibleName(m_plainText);
}

QString OfflineBanner::text() const
{
    return m_plainText;
}

void OfflineBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(bannerColour));
}

const QStringList &AppFrame::supportedLocales()
{
    static const QStringList locales = {u"ar"_s, u"en"_s};
    return locales;
}

AppFrame::AppFrame(QWidget *content, OfflineController *offline, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    setObjectName(u"appFrame"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_banner = new OfflineBanner(this);
    column->addWidget(m_banner);
    column->addWidget(content ? content : new QWidget(this), 1);

    showBanner(offline && offline->isOffline());
    if (offline)
        connect(offline, &OfflineController::offlineChanged, this, &AppFrame::showBanner);
}

AppFrame::~AppFrame()
{
    if (m_qtTranslator)
        QCoreApplication::removeTranslator(m_qtTranslator.get());
}

void AppFrame::apply(const FrameSettings &requested)
{
    FrameSettings next = requested;
    if (!supportedLocales().contains(next.language))
        next.language = supportedLocales().constFirst();

    window()->setWindowTitle(productTitle);
    if (m_applied && next == m_settings)
        return;

    const bool themeChanged = !m_applied || next.dark != m_settings.dark;
    const bool languageChanged = !m_applied || next.language != m_settings.language;
    if (themeChanged) {
        if (m_applied)
            fadeFromCurrentLook();
        AppTheme::apply(next.dark ? ThemeMode::Dark : ThemeMode::Light);
    }
    m_settings = next;
    m_applied = true;
    if (languageChanged)
        applyLanguage(next.language);
}

void AppFrame::applyLanguage(const QString &language)
{
    const bool isAr = isArabic(language);
    QLocale::setDefault(QLocale(isAr ? QLocale::Arabic : QLocale::English));
    // A widget takes the default locale when it is made and keeps it: windows made before this
    // point (this one included) would go on with the computer's language, and so would their
    // date pickers and Qt's own texts. Each window takes the program's again and hands it down.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->testAttribute(Qt::WA_SetLocale))
            top->unsetLocale();
    }
    QGuiApplication::setLayoutDirection(isAr ? Qt::RightToLeft : Qt::LeftToRight);
    m_banner->setArabic(isAr);

    // Qt's own texts (standard dialog buttons, the colour and file dialogs, context menus).
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(language),
                         u"qtbase"_s,
                         u"_"_s,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        m_qtTranslator = std::move(translator);
    }
    // Widgets that set their own texts re-read them on LanguageChange. Qt posts one when a
    // translator comes or goes; send it here as well so it arrives even without translation files,
    // and before the next paint.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(this, &change);
}

void AppFrame::fadeFromCurrentLook()
{
    if (!isVisible() || size().isEmpty())
        return;
    new ThemeFade(grab(), this);
}

void AppFrame::showBanner(bool offline)
{
    m_banner->setVisible(offline);
}
