/*
 * Builds three state widgets and the SVG-to-pixmap helper they share. EmptyState and ErrorState
 * stack a picture over a muted ParagraphLabel, with equal stretches above and below so the block
 * sits in the vertical middle. ErrorState adds a RetryButton whose clicked signal re-emits retry.
 * EmptyState re-renders its picture when the icon or asset changes or the widget moves to another
 * screen, because the pixmap is made at the device pixel ratio of that moment. NoteBox paints a
 * rounded fill behind its label.
 */
#include "core/widgets/state_blocks.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/paragraph_label.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView errorPicture = u"assets/svg/error.svg";

// The retry action: filled with the theme's primary colour, bold label, at least 148 by 44.
class RetryButton final : public PaintedButton
{
public:
    RetryButton(const QString &label, QWidget *parent)
        : PaintedButton(label, parent)
    {
        setFont(AppFont::cairo(14, 800));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The width is the label's advance plus 40, but never under 148, and the height is always
        // 44. For example, an 80 px label gives 148 by 44, and a 130 px label gives 170 by 44.
        return {qMax(148, QFontMetrics(font()).horizontalAdvance(text()) + 40), 44};
    }
    // With the fixed size policy, making the minimum equal the hint keeps the layout from ever
    // shrinking the button.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        QColor fill = theme.scheme.primary;
        // A disabled button is the primary colour at 38 % opacity and gets no hover or press
        // overlay below.
        if (!isEnabled())
            fill.setAlphaF(0.38f);
        p.fillPath(shape, fill);
        if (isEnabled() && (isDown() || isHovered()))
            p.fillPath(shape, AppPalette::withOpacity(AppPalette::white, isDown() ? 0.16 : 0.08));
        if (hasFocus()) {
            p.setPen(QPen(theme.fields.focusedBorder, 2));
            // The 2 px ring is inset by 1 px so that it stays inside the widget, and its radius 11
            // follows the 12 px shape.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
        }
        // The label is drawn in the theme's on-primary colour within 12 px insets on both sides.
        paintContent(p,
                     QRectF(rect()).adjusted(12, 0, -12, 0),
                     theme.scheme.onPrimary,
                     font(),
                     16,
                     18,
                     false);
    }
};

} // namespace

QPixmap renderSvgAsset(const QString &assetName, QSize size, qreal dpr, std::optional<QColor> tint)
{
    // The pixmap is sized in device pixels and tagged with the ratio, so it lays out at the
    // logical size. For example, 44 by 44 at ratio 2 gives 88 by 88 device pixels.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(AppAssets::path(assetName));
    // An unreadable or missing file returns the transparent pixmap of the requested size, so the
    // layout keeps its space.
    if (!renderer.isValid())
        return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Keep the picture's proportions inside the box.
    QSizeF natural = renderer.defaultSize();
    // For example, a 100 by 50 picture in a 44 by 44 box becomes 44 by 22, placed 11 px down.
    natural.scale(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - natural.width()) / 2,
                        (size.height() - natural.height()) / 2,
                        natural.width(),
                        natural.height());
    renderer.render(&p, target);
    if (tint) {
        // SourceIn keeps the alpha of what was drawn and replaces its colour, so transparent areas
        // stay transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), *tint);
    }
    // The painter is ended before the pixmap is returned, so all drawing is finished in it.
    p.end();
    return pixmap;
}

// ---------------------------------------------------------------------------------------------

EmptyState::EmptyState(const QString &message, QWidget *parent)
    : QWidget(parent)
    , m_picture(new QLabel(this))
    , m_message(new ParagraphLabel(message, this))
{
    setObjectName(u"emptyState"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(10);
    // The stretches above and below centre the picture and message vertically.
    column->addStretch(1);
    m_picture->setAlignment(Qt::AlignCenter);
    column->addWidget(m_picture, 0, Qt::AlignHCenter);
    m_message->setFont(AppFont::cairo(14, 600));
    m_message->setTextRole(TextRole::Muted);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setLineHeight(1.45);
    column->addWidget(m_message);
    column->addStretch(1);
    refreshPicture();
}

void EmptyState::setMessage(const QString &message)
{
    m_message->setText(message);
}

void EmptyState::setIcon(std::optional<AppIconKind> icon)
{
    m_icon = icon;
    refreshPicture();
}

void EmptyState::setPicture(const QString &assetName)
{
    m_asset = assetName;
    refreshPicture();
}

void EmptyState::refreshPicture()
{
    const QColor gold = QColor::fromRgba(AppPalette::gold);
    const qreal dpr = devicePixelRatioF();
    // A set asset takes precedence over the icon; clearing it with an empty name brings back the
    // icon.
    if (!m_asset.isEmpty()) {
        m_picture->setPixmap(renderSvgAsset(m_asset, {44, 44}, dpr, gold));
        return;
    }
    // The icon path paints at 36 by 36 logical pixels at the current ratio, in the same gold as
    // the asset tint.
    QPixmap pixmap(QSize(36, 36) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintAppIcon(p, icon(), QRectF(0, 0, 36, 36), gold);
    p.end();
    m_picture->setPixmap(pixmap);
}

void EmptyState::changeEvent(QEvent *event)
{
    // Moving to another screen can change the device pixel ratio, so the picture is redrawn; the
    // event is still passed on to the base class.
    if (event->type() == QEvent::ScreenChangeInternal)
        refreshPicture();
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------

ErrorState::ErrorState(const QString &message, const QString &retryLabel, QWidget *parent)
    : QWidget(parent)
    , m_picture(new QLabel(this))
    , m_message(new ParagraphLabel(message, this))
    , m_retry(new RetryButton(retryLabel, this))
{
    setObjectName(u"errorState"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addStretch(1);
    // The error picture is rendered once, untinted, at the ratio the widget has at construction;
    // the fixed size matches the render box.
    m_picture->setPixmap(renderSvgAsset(errorPicture.toString(), {176, 220}, devicePixelRatioF()));
    m_picture->setFixedSize(176, 220);
    column->addWidget(m_picture, 0, Qt::AlignHCenter);
    m_message->setFont(AppFont::cairo(14, 600));
    m_message->setTextRole(TextRole::Muted);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setLineHeight(1.45);
    m_message->setMaximumWidth(520);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    m_retry->setObjectName(u"retryButton"_s);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_retry, &QAbstractButton::clicked, this, &ErrorState::retry);
}

void ErrorState::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString ErrorState::message() const
{
    return m_message->text();
}

void ErrorState::setRetryLabel(const QString &label)
{
    m_retry->setText(label);
    // The button's size hint depends on the label width, so the layout is told to recompute.
    m_retry->updateGeometry();
}

void ErrorState::setRetryEnabled(bool enabled)
{
    m_retry->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------

NoteBox::NoteBox(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(new ParagraphLabel(text, this))
{
    setObjectName(u"noteBox"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    m_text->setFont(AppFont::cairo(12, 500));
    m_text->setLineHeight(1.6);
    m_text->setColor(QColor::fromRgba(0xFF6B5410));
    column->addWidget(m_text);
    // The box widens with its layout, and its height follows the wrapped text.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void NoteBox::setText(const QString &text)
{
    m_text->setText(text);
}

QString NoteBox::text() const
{
    return m_text->text();
}

void NoteBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    // Only the background is painted here; the label is a child widget and draws itself on top.
    p.fillPath(shape, QColor::fromRgba(0xFFFBF3D0));
}
