#include "features/auth/auth_widgets_p.h"

#include "core/widgets/desktop_assets.h"

#include <QPainter>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace AuthWidgets {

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
