/*
 * Builds the small shared pieces of the patient pages: icons drawn from an icon font glyph at two
 * pixel densities, flat icon and text buttons, placement of a menu under a button that follows the
 * layout direction, and the strings for a session's language. Each function is self-contained and
 * creates or configures only what it is given or returns.
 */
#include "features/patients/patient_page_parts.h"

#include "core/theme/app_theme.h"
#include "features/patients/patients_session.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace PatientPageParts {

QIcon glyphIcon(char32_t glyph, const QColor &color, int size, GlyphFont fontKind, bool mirrored)
{
    QIcon icon;
    // One pixmap at device pixel ratio 1 and one at 2, both of `size` logical pixels, so the icon
    // stays sharp on high-density screens; for size 22 these are 22 by 22 and 44 by 44 device
    // pixels.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The flip is done in logical units, because the device pixel ratio already scales the
        // painter: x is mapped to size minus x, so the glyph is mirrored inside its own box.
        if (mirrored) {
            p.translate(size, 0);
            p.scale(-1, 1);
        }
        QFont font(fontKind == GlyphFont::Toolkit ? u"Material Icons Outlined"_s
                                                  : u"Font Awesome 7 Free"_s);
        // The solid symbols are drawn a little smaller: their shapes fill the whole em box.
        font.setPixelSize(fontKind == GlyphFont::Toolkit ? size : qRound(size * 0.86));
        if (fontKind == GlyphFont::SolidSymbols)
            font.setWeight(QFont::Black);
        // Without merging, a glyph missing from the chosen font draws nothing instead of a
        // look-alike from a fallback font.
        font.setStyleStrategy(QFont::NoFontMerging);
        p.setFont(font);
        p.setPen(color);
        // A single code point becomes a string, which can take two UTF-16 units when the glyph
        // lies above the basic plane.
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QToolButton *iconButton(const QString &objectName,
                        const QIcon &icon,
                        const QString &tip,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The icon is 22 pixels, but the button keeps a click area of at least 44 by 44.
    button->setMinimumSize(44, 44);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QPushButton *textButton(const QString &objectName, const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(label);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::cairo(13, 700));
    button->setStyleSheet(u"QPushButton { color: #8B6914; border: none; padding: 6px 10px; "
                          u"background: transparent; }"
                          u"QPushButton:hover, QPushButton:focus { background: rgba(212, 175, "
                          u"55, 40); border-radius: 8px; }"_s);
    return button;
}

void popUpUnder(QMenu *menu, QToolButton *button)
{
    // Left to right, the menu is shifted left by its own width, so its right edge lines up with
    // the button's right edge; right to left, it opens at the button's bottom-left corner. For a
    // button from x 300 to 344 and a menu 160 wide, the left-to-right popup opens at x 184.
    const bool rtl = button->layoutDirection() == Qt::RightToLeft;
    const QPoint corner = rtl ? button->rect().bottomLeft() : button->rect().bottomRight();
    menu->popup(button->mapToGlobal(corner) - QPoint(rtl ? 0 : menu->sizeHint().width(), 0));
}

S stringsOf(const PatientsSession *session)
{
    // A null session falls back to Arabic strings.
    return S(session ? session->isAr() : true);
}

} // namespace PatientPageParts
