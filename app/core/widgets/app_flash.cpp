/*
 * Turns failures and messages into a short-lived card along the bottom of a window. The free
 * functions reduce an ApiException, ModelFormatError, other std::exception, exception_ptr or plain
 * text to user text and a FlashKind. showAppFlash then checks the context's window, dismisses
 * every card already in it, and creates a hidden AppFlash that appears at once or when the last
 * exiting card emits gone. Each card places itself from the window's size through an event filter
 * and runs a single-shot timer and one fade animation for both entry and exit. cardHeight and
 * paintEvent must measure text with the same fonts and parameters so the card fits what it paints.
 */
#include "core/widgets/app_flash.h"

#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "core/models/model_format_error.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/desktop_assets.h"
#include "core/widgets/paragraph_label.h"

#include <QEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <array>

using namespace Qt::StringLiterals;
using namespace AppPalette;

namespace {

constexpr int successMs = 2400;
constexpr int otherMs = 3800;
// Only a Success whose message is at most this long is compact and shows without a title; a
// 28-unit success message still gets one.
constexpr int compactLimit = 27; // UTF-16 units
constexpr int sideMargin = 16;
constexpr int bottomMargin = 20;
// The widget is this much larger than the visible card on every side; place, heightForWidth and
// paintEvent all add or remove it.
constexpr int shadow = 12; // room around the card for its shadow
constexpr int padH = 14;
constexpr int padV = 12;
constexpr int iconCircle = 36;
constexpr int iconGap = 12;
constexpr int enterMs = 220;
constexpr int exitMs = 180;
// Pixels the card starts below its resting place; the entry fade lifts it by 14 * (1 - opacity).
constexpr qreal enterLift = 14;

// Matched as substrings of the lower-cased message by inferFlashKind; these are checked before
// inputWords, so a message holding words of both lists is Offline.
constexpr std::array offlineWords
    = {u"إنترنت", u"اتصال", u"offline", u"internet", u"بيانات محفوظة", u"تعذر الاتصال"};
// Substring matches, so a word also matches inside a longer one that contains it.
constexpr std::array inputWords = {u"required", u"مطلوب",     u"إدخال",     u"أدخل",
                                   u"غير صالح", u"صالحا",     u"invalid",   u"valid",
                                   u"mismatch", u"الماضي",    u"past",      u"future",
                                   u"اختر",     u"اختيار",    u"حدد",       u"عملة",
                                   u"currency", u"شهر الحمل", u"pregnancy", u"كلمة المرور",
                                   u"password"};

// The card fill, the icon colour and the icon drawn for one FlashKind.
struct FlashStyle
{
    QRgb card;
    QRgb icon;
    AppIconKind glyph;
};

FlashStyle styleOf(FlashKind kind)
{
    switch (kind) {
    case FlashKind::Success:
        return {deepGreen, gold, AppIconKind::CheckCircle};
    case FlashKind::Error:
        return {red, white, AppIconKind::ErrorCircle};
    case FlashKind::Warning:
        return {deepGreen, gold, AppIconKind::WarningTriangle};
    case FlashKind::Offline:
        return {deepGreen, gold, AppIconKind::Offline};
    case FlashKind::Info:
        return {deepGreen, gold, AppIconKind::InfoCircle};
    }
    // Reached only for a value outside the enumerators; it paints as an error.
    return {red, white, AppIconKind::ErrorCircle};
}

// `lower` must already be lower-cased: the English words are stored in lower case and nothing here
// folds them.
template<size_t N>
bool containsAny(const QString &lower, const std::array<const char16_t *, N> &words)
{
    for (const char16_t *word : words) {
        if (lower.contains(QStringView(word)))
            return true;
    }
    return false;
}

// A reply of the wrong shape: the user reads the general failure text in the program's
// language; which member was wrong is for the log.
QString formatFailureText(const ModelFormatError &error)
{
    qWarning("unexpected reply: %s", error.what());
    return S(DesktopAssets::isArabic(nullptr))(u"genericError");
}

// Reduces a stored exception to text and writes through both out-pointers; `*apiKind` is written
// only when the exception is an ApiException, so callers preset it. A null pointer and an unknown
// thrown type both give an empty text.
QString textOf(const std::exception_ptr &error, bool *isApi, FlashKind *apiKind)
{
    *isApi = false;
    if (!error)
        return {};
    try {
        // ApiException and ModelFormatError are caught before std::exception so they keep their
        // own handling; a thrown QString is passed through as it is.
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        *isApi = true;
        *apiKind = inferFlashKind(e);
        return appErrorMessage(e);
    } catch (const ModelFormatError &e) {
        return formatFailureText(e);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &text) {
        return text;
    } catch (...) {
        return {};
    }
}

QFont titleFont()
{
    return AppFont::cairo(13, 800);
}
QFont messageFont(bool alone)
{
    return alone ? AppFont::cairo(13.5, 700) : AppFont::cairo(12.5, 600);
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString appErrorMessage(const QString &error)
{
    // Prefixes come off in the order listed, each at most once: "Exception: Error: x" loses
    // "Exception: " and then "Error: ", giving "x", while "ApiException: Exception: x" keeps
    // "Exception: x".
    QString text = error.trimmed();
    for (const QStringView prefix : {u"Exception: ", u"ApiException: ", u"Error: "}) {
        if (text.startsWith(prefix))
            text.remove(0, prefix.size());
    }
    return text;
}

QString appErrorMessage(const ApiException &error)
{
    // A reply of the wrong shape: its message is for the log (the reader has logged it), the
    // user reads the general failure text.
    if (error.code() == ApiText::formatCode)
        return S(DesktopAssets::isArabic(nullptr))(u"genericError");
    return appErrorMessage(error.toString());
}

QString appErrorMessage(const std::exception &error)
{
    // Dispatches on the dynamic type so a caught std::exception still gets the API or format-error
    // treatment.
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return appErrorMessage(*api);
    if (const auto *format = dynamic_cast<const ModelFormatError *>(&error))
        return formatFailureText(*format);
    return appErrorMessage(QString::fromUtf8(error.what()));
}

QString appErrorMessage(const std::exception_ptr &error)
{
    // The kind textOf reports is not needed here and is dropped.
    bool isApi = false;
    FlashKind kind = FlashKind::Error;
    return appErrorMessage(textOf(error, &isApi, &kind));
}

FlashKind inferFlashKind(const QString &error)
{
    const QString lower = error.toLower();
    if (containsAny(lower, offlineWords))
        return FlashKind::Offline;
    if (containsAny(lower, inputWords))
        return FlashKind::Warning;
    return FlashKind::Error;
}

FlashKind inferFlashKind(const ApiException &error)
{
    // Checked in order: offline, the client's own refusals, then HTTP status, and only then the
    // words of the text. Any other status, or none, falls through to the word search.
    if (error.isOffline() || error.code() == ApiText::offlineCode)
        return FlashKind::Offline;
    // The client's own refusals name their cause; a word such as "اتصال" in them says nothing
    // about the connection.
    if (error.isClientRefusal())
        return FlashKind::Error;
    if (const std::optional<int> status = error.statusCode()) {
        if (*status == 401 || *status == 403)
            return FlashKind::Error;
        if (*status == 422)
            return FlashKind::Warning;
    }
    return inferFlashKind(error.toString());
}

FlashKind inferFlashKind(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return inferFlashKind(*api);
    return inferFlashKind(QString::fromUtf8(error.what()));
}

FlashKind inferFlashKind(const std::exception_ptr &error)
{
    bool isApi = false;
    FlashKind apiKind = FlashKind::Error;
    // An API failure keeps the kind read from the exception; any other failure is classified by
    // the words of its user text.
    const QString text = textOf(error, &isApi, &apiKind);
    return isApi ? apiKind : inferFlashKind(text);
}

// ---------------------------------------------------------------------------------------------

QString AppFlash::titleFor(FlashKind kind, bool arabic)
{
    // Unknown kinds give an empty title.
    const S s(arabic);
    switch (kind) {
    case FlashKind::Success:
        return s(u"flashSuccess");
    case FlashKind::Error:
        return s(u"flashError");
    case FlashKind::Warning:
        return s(u"flashWarning");
    case FlashKind::Offline:
        return s(u"flashOffline");
    case FlashKind::Info:
        return s(u"flashInfo");
    }
    return {};
}

AppFlash::AppFlash(QWidget *window, FlashKind kind, const QString &message)
    : QWidget(window)
    , m_kind(kind)
    , m_message(message)
    , m_timer(new QTimer(this))
{
    // The window is also the parent and is dereferenced at once, so it must not be null.
    setObjectName(u"appFlash"_s);
    // The program's language, which lays the whole interface out; a widget's locale may still be
    // the computer's.
    m_title = titleFor(kind, DesktopAssets::isArabic(window));
    // An empty message is replaced by the title; showsTitle then sees them equal and the card
    // shows the text once.
    if (m_message.isEmpty())
        m_message = m_title;
    m_compact = kind == FlashKind::Success && m_message.size() <= compactLimit;
    setAttribute(Qt::WA_TranslucentBackground);
    setLayoutDirection(window->layoutDirection());
    // Screen readers get the title and message together only when both are painted.
    setAccessibleName(showsTitle() ? m_title + u": "_s + m_message : m_message);
    setAccessibleDescription(m_message);

    // Single-shot: the card closes once; a swipe that does not dismiss restarts it.
    m_timer->setSingleShot(true);
    m_timer->setInterval(durationMs());
    connect(m_timer, &QTimer::timeout, this, &AppFlash::dismiss);

    // The same animation runs entry and exit. The lift follows opacity only while entering, so an
    // exit fades in place.
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        if (!m_dismissing)
            m_lift = enterLift * (1 - m_opacity);
        update();
    });
    // Entry also emits finished; only the end of the exit hides, signals and deletes the card.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        if (!m_dismissing)
            return;
        hide();
        Q_EMIT gone();
        deleteLater();
    });
    // Lets the card follow the window's resizes and new children.
    window->installEventFilter(this);
    // Stays hidden until appear, which showAppFlash may defer until an earlier card has gone.
    hide();
}

bool AppFlash::showsTitle() const
{
    // False for a compact success and for a message equal to the title.
    return !m_compact && m_message != m_title;
}

int AppFlash::durationMs() const
{
    return m_kind == FlashKind::Success ? successMs : otherMs;
}

AppFlash *AppFlash::current(const QWidget *window)
{
    if (!window)
        return nullptr;
    // Walks the direct children from the end of the list, skipping cards that are leaving.
    const QList<AppFlash *> cards = window->findChildren<AppFlash *>(Qt::FindDirectChildrenOnly);
    for (auto it = cards.crbegin(); it != cards.crend(); ++it) {
        if (!(*it)->isDismissing())
            return *it;
    }
    return nullptr;
}

void AppFlash::appear()
{
    // A card that is leaving or already shown ignores further calls, so a gone signal reaching a
    // card dismissed while it waited does nothing.
    if (m_dismissing || m_shown)
        return;
    m_shown = true;
    // Placed before it is shown so it never flashes at a stale position; raised above the window's
    // other children.
    place();
    show();
    raise();
    m_fade.stop();
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setDuration(enterMs);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    m_fade.start();
    // The timer runs from the start of the entry, so the duration includes the fade-in.
    m_timer->start();
}

void AppFlash::dismiss()
{
    if (m_dismissing)
        return;
    m_dismissing = true;
    m_timer->stop();
    // Never shown, so there is nothing to fade: the gone signal and deletion come at once.
    if (!m_shown) {
        // Still waiting behind the card before it: it goes without ever showing.
        Q_EMIT gone();
        deleteLater();
        return;
    }
    const qreal from = m_opacity;
    m_fade.stop();
    m_fade.setStartValue(from);
    m_fade.setEndValue(0.0);
    // The exit time shrinks with the opacity already reached: from 0.5 it lasts 90 ms, and from 0
    // it still takes 36 ms.
    m_fade.setDuration(int(exitMs * qMax(0.2, from)));
    m_fade.setEasingCurve(QEasingCurve::InCubic);
    m_fade.start();
}

qreal AppFlash::cardHeight(qreal width) const
{
    // Room left beside the icon circle: a 480-wide card leaves 480 - 28 - 36 - 12 = 404 for text.
    const qreal textWidth = width - 2 * padH - iconCircle - iconGap;
    qreal textHeight = 0;
    if (showsTitle()) {
        // With no painter and an unbounded height this measures the text's height; paintEvent
        // repeats the same fonts and parameters so the measure matches the paint.
        textHeight += ParagraphLabel::paint(nullptr,
                                            m_title,
                                            titleFont(),
                                            {0, 0, textWidth, 1e6},
                                            1.2,
                                            2,
                                            Qt::AlignLeading,
                                            layoutDirection(),
                                            {});
        // The same 2-pixel gap between title and message that paintEvent adds.
        textHeight += 2;
        textHeight += ParagraphLabel::paint(nullptr,
                                            m_message,
                                            messageFont(false),
                                            {0, 0, textWidth, 1e6},
                                            1.35,
                                            3,
                                            Qt::AlignLeading,
                                            layoutDirection(),
                                            {});
    } else {
        textHeight = ParagraphLabel::paint(nullptr,
                                           m_message,
                                           messageFont(true),
                                           {0, 0, textWidth, 1e6},
                                           1.35,
                                           3,
                                           Qt::AlignLeading,
                                           layoutDirection(),
                                           {});
    }
    // Never shorter than the icon circle: a card is at least 36 + 24 = 60 high.
    return qMax<qreal>(iconCircle, textHeight) + 2 * padV;
}

int AppFlash::heightForWidth(int width) const
{
    // The card is measured without its shadow border and the border added back; the height is
    // rounded up so the text is never clipped.
    return qCeil(cardHeight(width - 2 * shadow)) + 2 * shadow;
}

QSize AppFlash::sizeHint() const
{
    return {480, heightForWidth(480)};
}

void AppFlash::place()
{
    const QWidget *window = parentWidget();
    if (!window)
        return;
    // The visible card keeps sideMargin from both window edges but is never narrower than 120; an
    // 800-wide window gives 768 + 24 = 792.
    const int width = qMax(120, window->width() - 2 * sideMargin) + 2 * shadow;
    const int height = heightForWidth(width);
    // Offsetting by the shadow border puts the card itself 16 from the sides and 20 from the
    // bottom.
    setGeometry(sideMargin - shadow,
                window->height() - bottomMargin - height + shadow,
                width,
                height);
}

bool AppFlash::eventFilter(QObject *watched, QEvent *event)
{
    // Only events of the window are acted on; all events still pass through unfiltered.
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::ChildAdded && isVisible()) {
            // A layer opened over the window (a dialog) must not cover the flash.
            QTimer::singleShot(0, this, [this] { raise(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppFlash::paintEvent(QPaintEvent *)
{
    const FlashStyle style = styleOf(m_kind);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A swipe fades the card in step with its distance: dragging a 480-wide card 120 pixels leaves
    // 0.75 of its opacity. The width is kept at least 1 before dividing.
    p.setOpacity(m_opacity * qMax(0.0, 1.0 - qAbs(m_dragOffset) / qMax(1, width())));
    p.translate(m_dragOffset, m_lift);

    const QRectF card = QRectF(rect()).adjusted(shadow, shadow, -shadow, -shadow);
    // A soft shadow (elevation 8, black at 38 %), built from a few widening, fading outlines.
    for (int i = 8; i >= 1; --i) {
        QPainterPath ring;
        ring.addRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), 16 + i, 16 + i);
        p.fillPath(ring, withOpacity(black, 0.38 * 0.11 * (1.0 - i / 9.0)));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 16, 16);
    p.fillPath(shape, QColor::fromRgba(style.card));

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF content = card.adjusted(padH, padV, -padH, -padV);
    const qreal textWidth = content.width() - iconCircle - iconGap;
    const qreal textHeight = content.height();
    // The icon sits at the leading edge: the right in a right-to-left layout, the left otherwise,
    // centred vertically.
    QRectF circle(rtl ? content.right() - iconCircle : content.left(),
                  content.center().y() - iconCircle / 2.0,
                  iconCircle,
                  iconCircle);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(white, 0.10));
    p.drawEllipse(circle);
    const qreal glyph = 16;
    paintAppIcon(p,
                 style.glyph,
                 QRectF(circle.center().x() - glyph / 2,
                        circle.center().y() - glyph / 2,
                        glyph,
                        glyph),
                 QColor::fromRgba(style.icon));

    // In right-to-left the text starts at the content's left and ends before the icon on the
    // right.
    const qreal textLeft = rtl ? content.left() : content.left() + iconCircle + iconGap;
    const QColor whiteText = QColor::fromRgba(white);
    if (showsTitle()) {
        const qreal titleH = ParagraphLabel::paint(nullptr,
                                                   m_title,
                                                   titleFont(),
                                                   {0, 0, textWidth, 1e6},
                                                   1.2,
                                                   2,
                                                   Qt::AlignLeading,
                                                   layoutDirection(),
                                                   {});
        const qreal messageH = ParagraphLabel::paint(nullptr,
                                                     m_message,
                                                     messageFont(false),
                                                     {0, 0, textWidth, 1e6},
                                                     1.35,
                                                     3,
                                                     Qt::AlignLeading,
                                                     layoutDirection(),
                                                     {});
        // Title and message are centred together as one block in the content height.
        qreal y = content.top() + (textHeight - titleH - 2 - messageH) / 2;
        ParagraphLabel::paint(&p,
                              m_title,
                              titleFont(),
                              {textLeft, y, textWidth, titleH},
                              1.2,
                              2,
                              Qt::AlignLeading,
                              layoutDirection(),
                              whiteText);
        y += titleH + 2;
        ParagraphLabel::paint(&p,
                              m_message,
                              messageFont(false),
                              {textLeft, y, textWidth, messageH},
                              1.35,
                              3,
                              Qt::AlignLeading,
                              layoutDirection(),
                              withOpacity(white, 0.88));
    } else {
        // Measured first so the single message can be centred vertically.
        const qreal messageH = ParagraphLabel::paint(nullptr,
                                                     m_message,
                                                     messageFont(true),
                                                     {0, 0, textWidth, 1e6},
                                                     1.35,
                                                     3,
                                                     Qt::AlignLeading,
                                                     layoutDirection(),
                                                     {});
        ParagraphLabel::paint(&p,
                              m_message,
                              messageFont(true),
                              {textLeft,
                               content.top() + (textHeight - messageH) / 2,
                               textWidth,
                               messageH},
                              1.35,
                              3,
                              Qt::AlignLeading,
                              layoutDirection(),
                              whiteText);
    }
}

void AppFlash::mousePressEvent(QMouseEvent *event)
{
    // Pressing stops the timer so the card cannot close in the middle of a swipe.
    if (event->button() == Qt::LeftButton && !m_dismissing) {
        m_dragStart = event->position();
        m_timer->stop();
    }
}

void AppFlash::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without a press on this card are ignored.
    if (!m_dragStart)
        return;
    m_dragOffset = event->position().x() - m_dragStart->x();
    update();
}

void AppFlash::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_dragStart)
        return;
    m_dragStart.reset();
    // A swipe of more than a quarter of the width dismisses; anything shorter snaps back and
    // restarts the full duration.
    if (qAbs(m_dragOffset) > width() / 4) {
        dismiss();
        return;
    }
    m_dragOffset = 0;
    update();
    m_timer->start();
}

// ---------------------------------------------------------------------------------------------

AppFlash *showAppFlash(QWidget *context, const QString &error, std::optional<FlashKind> kind)
{
    if (!context)
        return nullptr;
    // The card lives in the top-level window, not in the page, so it outlives page changes.
    QWidget *window = context->window();
    // A page that has been closed is hidden and disabled while it waits to be deleted (the router
    // and the modal layer leave it so); a page merely covered by another one stays enabled.
    if (!window || !window->isVisible() || (!context->isVisible() && !context->isEnabled()))
        return nullptr;

    // value_or takes its argument eagerly, so the inference runs even when a kind is given and its
    // result is then dropped.
    const FlashKind shownKind = kind.value_or(inferFlashKind(error));
    // Every card of the window goes: there is never a queue of flashes.
    AppFlash *leaving = nullptr;
    // Every card that is not yet leaving is told to go: unshown ones are deleted at once, shown
    // ones start their exit. The last exiting card in the list becomes the one the new flash waits
    // for, including one that was already leaving.
    for (AppFlash *card : window->findChildren<AppFlash *>(Qt::FindDirectChildrenOnly)) {
        if (!card->isDismissing()) {
            card->dismiss();
        }
        if (card->isDismissing() && card->m_shown)
            leaving = card;
    }
    auto *flash = new AppFlash(window, shownKind, appErrorMessage(error));
    // The new card appears only when that exit ends; with nothing fading it appears now.
    if (leaving) {
        QObject::connect(leaving, &AppFlash::gone, flash, &AppFlash::appear);
    } else {
        flash->appear();
    }
    return flash;
}

AppFlash *showAppFlash(QWidget *context, const ApiException &error, std::optional<FlashKind> kind)
{
    // The kind is settled from the exception itself before the text is passed on.
    return showAppFlash(context, error.toString(), kind.value_or(inferFlashKind(error)));
}

AppFlash *showAppFlash(QWidget *context, const std::exception &error, std::optional<FlashKind> kind)
{
    // Routes an ApiException caught as std::exception to its own overload so its status and codes
    // are used.
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return showAppFlash(context, *api, kind);
    return showAppFlash(context, QString::fromUtf8(error.what()), kind);
}

AppFlash *showAppFlash(QWidget *context,
                       const std::exception_ptr &error,
                       std::optional<FlashKind> kind)
{
    bool isApi = false;
    FlashKind apiKind = FlashKind::Error;
    const QString text = textOf(error, &isApi, &apiKind);
    // A kind given by the caller wins; otherwise an API failure's own kind is used and any other
    // is inferred from its text.
    if (isApi && !kind)
        kind = apiKind;
    return showAppFlash(context, text, kind);
}

AppFlash *showAppSuccess(QWidget *context, const QString &message)
{
    // A success message of at most 27 units shows compact, without a title.
    return showAppFlash(context, message, FlashKind::Success);
}
