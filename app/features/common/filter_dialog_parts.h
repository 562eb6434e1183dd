#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/lookup_item.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ModalDialog;
class PageFilterDropdown;
class QLabel;
class QPushButton;
class QWidget;

// Pieces the filter dialogs of the list pages share (patients, appointments, a patient's
// appointments); each dialog keeps its own draft and layout.
namespace FilterDialogParts {

// A section heading: 14 bold, plain text.
QLabel *heading(const QString &text, QWidget *parent);

// The treatment type choice: "all" (no filter), then the clinic's types by their label in the
// interface language; a chosen type that is no longer listed reads "treatment type".
// `onChanged` receives the chosen type, or nothing for "all".
PageFilterDropdown *treatmentTypeDropdown(std::optional<qint64> current,
                                          const QList<LookupItem> &types,
                                          const S &s,
                                          std::function<void(std::optional<qint64>)> onChanged,
                                          QWidget *parent);

// The dialog's actions in their order: `clear`, which runs `onClear` and accepts; "cancel"; and
// "apply" (filled in the theme's primary colour, object name "filterApply"), which accepts.
// Gives the apply button.
QPushButton *addActions(ModalDialog *dialog,
                        QPushButton *clear,
                        std::function<void()> onClear,
                        const S &s);

} // namespace FilterDialogParts
