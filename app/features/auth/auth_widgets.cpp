/*
 * Implements the brand widgets and the style-sheet helpers the splash, update and sign-in pages
 * share. LogoLabel paints a cached rounded logo itself, and the two builders return new plain-text
 * labels. The three look setters each write one complete style sheet from the theme colours, so
 * calling them again on a layout change replaces the previous look.
 */
#include "features/auth/auth_widgets_p.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/desktop_assets.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace AuthWidgets {

LogoLabel::LogoLabel(int side, qreal radius, QWidget *parent)
    : QLabel(parent)
    , m_side(side)
    , m_radius(radius)
{
    setObjectName(u"brandLogo"_s);
    setFixedSize(side, side);
    // The logo has no text, so the product name is given to assistive tools.
    setAccessibleName(DesktopAssets::productName());
}

void LogoLabel::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // The picture is rebuilt only when its pixel ratio stops matching the widget's, as when the
    // window moves from a 1.0 screen to a 2.0 one; otherwise the cached picture is reused.
    if (m_picture.isNull() || !qFuzzyCompare(m_picture.devicePixelRatio(), ratio)) {
        m_picture = DesktopAssets::roundedPicture(u"assets/images/logo.png"_s,
                                                  QSize(m_side, m_side),
                                                  m_radius,
                                                  ratio);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

QLabel *brandTitle(qreal pixelSize, QWidget *parent)
{
    auto *title = new QLabel(DesktopAssets::productName(), parent);
    title->setObjectName(u"brandTitle"_s);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(DesktopAssets::brandFont(pixelSize));
    return title;
}

QLabel *formLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

namespace {

QString cssColor(const QColor &color)
{
    // alphaF runs from 0 to 1 and is written with two decimals as CSS rgba expects; a colour with
    // alpha 128 gives rgba(r, g, b, 0.50).
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 2));
}

} // namespace

void setWelcomeLook(QLabel *label, bool wide, int wideSize, int narrowSize)
{
    // Only the colour depends on `wide`; the weight is fixed at 800.
    const QColor color = wide ? QColor(Qt::white) : AppTheme::current().heading();
    label->setStyleSheet(
        u"QLabel { color: %1; font-family: Cairo; font-size: %2px; font-weight: 800; }"_s
            .arg(cssColor(color))
            .arg(wide ? wideSize : narrowSize));
}

void setPaneTextLook(QLabel *label, bool wide, qreal whiteOpacity, int size, int weight)
{
    const QColor color = wide ? AppPalette::withOpacity(AppPalette::white, whiteOpacity)
                              : AppTheme::current().fgMuted();
    label->setStyleSheet(
        u"QLabel { color: %1; font-family: Cairo; font-size: %2px; font-weight: %3; }"_s
            .arg(cssColor(color))
            .arg(size)
            .arg(weight));
}

void setPaneLinkLook(QPushButton *button, bool wide)
{
    // The palette entries are packed ARGB values, read with fromRgba.
    const QColor color = QColor::fromRgba(wide ? AppPalette::paleGold : AppPalette::darkGold);
    button->setStyleSheet(
        u"QPushButton { color: %1; background: transparent; border: none; padding: 6px 4px;"
        " font-family: Cairo; font-size: 14px; font-weight: 700; }"
        "QPushButton:hover { text-decoration: underline; }"_s.arg(cssColor(color)));
}

} // namespace AuthWidgets
