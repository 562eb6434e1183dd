/*
 * Creates small controls shared by the patient and list pages: an auto-raised icon button whose
 * tooltip doubles as its accessible name, a flat text button styled by its own style sheet, and
 * the language choice taken from an optional session.
 */
#include "features/common/patient_page_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/session_view.h"

#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace PatientPageParts {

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
    // 44 by 44 is only a minimum, so a larger layout can grow the button.
    button->setMinimumSize(44, 44);
    // StrongFocus lets both Tab and a click focus the button.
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
    // The hover and focus states share one rule, so keyboard focus lights the button just as
    // hovering does.
    button->setStyleSheet(u"QPushButton { color: #8B6914; border: none; padding: 6px 10px; "
                          u"background: transparent; }"
                          u"QPushButton:hover, QPushButton:focus { background: rgba(212, 175, "
                          u"55, 40); border-radius: 8px; }"_s);
    return button;
}

S stringsOf(const SessionView *session)
{
    // A null session gives S(true); otherwise the session's isAr() decides.
    return S(session ? session->isAr() : true);
}

} // namespace PatientPageParts
