#pragma once

#include "core/l10n/app_strings.h"

#include <QIcon>
#include <QString>

class SessionView;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// Small pieces the patient pages (the file, its tabs, the form) and the list pages share.
namespace PatientPageParts {

// A flat round icon button at least 44 by 44 whose tooltip is its accessible name.
QToolButton *iconButton(const QString &objectName,
                        const QIcon &icon,
                        const QString &tip,
                        QWidget *parent);

// A flat dark-gold text button ("Clear"), lit while hovered or focused.
QPushButton *textButton(const QString &objectName, const QString &label, QWidget *parent);

// The session's language; Arabic when no session is published.
S stringsOf(const SessionView *session);

} // namespace PatientPageParts
