#include "features/auth/auth_widgets_p.h"

#include "core/widgets/desktop_assets.h"

#include <QPainter>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace AuthWidgets {

QIcon glyphIcon(char32_t glyph, const QColor &color, int size)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont font(u"Font Awesome 7 Free"_s);
        font.setPixelSize(size);
        font.setWeight(QFont::Black);
        font.setStyleStrategy(QFont::NoFontMerging);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

LogoLabel::LogoLabel(int side, qreal radius, QWidget *parent)
    : QLabel(parent)
    , m_side(side)
    , m_radius(radius)
{
    setObjectName(u"brandLogo"_s);
    setFixedSize(side, side);
    setAccessibleName(DesktopAssets::productName());
}

void LogoLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal ratio = devicePixelRatioF();
    p.drawPixmap(0,
                 0,
                 DesktopAssets::roundedPicture(u"assets/images/logo.png"_s,
                                               QSize(m_side, m_side),
                                               m_radius,
                                               ratio));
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

} // namespace AuthWidgets
