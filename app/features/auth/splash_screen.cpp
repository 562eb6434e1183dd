/*
 * Shows a static start page: a column with the logo, the brand title and a fixed Arabic subtitle,
 * held at the vertical centre between equal stretches, over a radial green gradient painted in
 * paintEvent. It keeps no state and connects to nothing.
 */
#include "features/auth/splash_screen.h"

#include "core/theme/app_palette.h"
#include "features/auth/auth_widgets_p.h"

#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"SplashScreen"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // This stretch and the one after the subtitle are equal, so the group stays vertically centred
    // at any height.
    column->addStretch(1);

    auto *logo = new AuthWidgets::LogoLabel(140, 36, this);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(22);

    QLabel *title = AuthWidgets::brandTitle(40, this);
    QPalette titleColours = title->palette();
    titleColours.setColor(QPalette::WindowText, QColor::fromRgba(AppPalette::paleGold));
    title->setPalette(titleColours);
    // The style sheet sets the title colour as well as the palette, so the colour holds whatever
    // style sheet the parent carries.
    title->setStyleSheet(u"color: #F0D890; background: transparent;"_s);
    column->addWidget(title);
    column->addSpacing(8);

    auto *line = new QLabel(subtitle(), this);
    line->setObjectName(u"splashSubtitle"_s);
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    // The subtitle is Arabic in both interface languages, so its direction is fixed to right to
    // left.
    line->setLayoutDirection(Qt::RightToLeft);
    QFont font(u"Cairo"_s);
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    line->setFont(font);
    line->setStyleSheet(u"color: #D9E6DF; background: transparent;"_s);
    column->addWidget(line);
    column->addStretch(1);
}

SplashScreen::~SplashScreen() = default;

QString SplashScreen::subtitle()
{
    return u"إدارة عيادات الأسنان"_s;
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The light falls from the upper left in both reading directions.
    const QPointF centre(width() * 0.2, height() * 0.1);
    // The radius is 1.2 times the shorter side. For 800×600 the centre is (160, 60) and the radius
    // is 720. The far corner lies about 837 away, so it takes the padded last colour, darkest
    // green.
    QRadialGradient glow(centre, 1.2 * qMin(width(), height()));
    glow.setColorAt(0.0, QColor::fromRgba(AppPalette::green));
    glow.setColorAt(0.5, QColor::fromRgba(AppPalette::deepGreen));
    glow.setColorAt(1.0, QColor::fromRgba(AppPalette::darkestGreen));
    p.fillRect(rect(), glow);
}
