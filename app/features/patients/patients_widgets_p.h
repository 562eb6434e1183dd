#pragma once

// Small pieces the patients page, its cards and its filter dialog share; internal to the
// feature.

#include <QString>

class QIcon;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace PatientsWidgets {

// A flat 44 x 44 icon button whose tooltip is also its accessible name.
QToolButton *iconButton(const QString &objectName,
                        const QIcon &icon,
                        const QString &tip,
                        QWidget *parent);

// A section heading of the filter dialog: 14 bold, plain text.
QLabel *boldHeading(const QString &text, QWidget *parent);

// A flat gold text button ("clear filters").
QPushButton *textButton(const QString &objectName, const QString &label, QWidget *parent);

} // namespace PatientsWidgets
