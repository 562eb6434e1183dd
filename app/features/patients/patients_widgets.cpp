/*
 * Builds the small styled widgets the patients feature shares: a square icon button, a bold
 * section heading and a flat gold text button. Each factory hands the widget to the caller's
 * parent, so that widget tree owns it. Each also sets the accessible name from the tooltip or the
 * visible text, so screen readers announce what the eye sees.
 */
#include "features/patients/patients_widgets_p.h"

#include "core/theme/app_theme.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace PatientsWidgets {

QToolButton *iconButton(const QString &objectName,
                        const QIcon &icon,
                        const QString &tip,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icon);
    // The 22-pixel icon sits inside a minimum 44 x 44 box, which keeps the click target large even
    // when the layout would shrink the button.
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(44, 44);
    // StrongFocus lets the button take focus by both Tab and click, so it can be reached from the
    // keyboard.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QLabel *boldHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFont::cairo(14, 700));
    setTextRole(label, TextRole::Body);
    return label;
}

QPushButton *textButton(const QString &objectName, const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(label);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::cairo(13, 700));
    // The style sheet overrides the palette, so the text keeps this colour in both themes; the
    // hover tint only paints a rounded background and never changes the size.
    button->setStyleSheet(u"QPushButton { color: #8B6914; border: none; padding: 6px 10px; "
                          u"background: transparent; }"
                          u"QPushButton:hover { background: rgba(212, 175, 55, 40); "
                          u"border-radius: 8px; }"_s);
    return button;
}

} // namespace PatientsWidgets
