#pragma once

#include "core/l10n/app_strings.h"
#include "features/treatments/canal_catalog.h"

#include <QList>
#include <QString>

#include <optional>

// One row of the canal length dialog: the canal it came from and what the user has typed.
struct CanalRowState
{
    CanalEntry entry;
    QString name;
    QString length;
    bool editing = false; // an extra canal is always edited; a catalog one after "edit"

    static CanalRowState fromEntry(const CanalEntry &entry);
    // "MB — Mesiobuccal" for a catalog canal (its default name when the name is blank); an
    // extra canal's own name, or "Extra canal" when it has none.
    QString displayName(bool isAr) const;
};

// The dialog's rules, apart from its widgets.
namespace CanalRows {

// The rows of a tooth ("16"; not a number counts as 0) with its stored value.
QList<CanalRowState> open(const QString &tooth, const QString &value, bool isAr);
// A new extra canal with the next free code, edited, empty.
CanalRowState extra(const QList<CanalRowState> &rows);

struct SaveOutcome
{
    std::optional<QString> error; // the first failing row's message; the dialog stays open
    QString value;                // else the text to store, possibly empty
};
// A working length as the dentist may type it: a plain decimal above zero, digits with at most one
// decimal point or comma (no sign, exponent or thousands separator: "1,000" is refused, not read
// as 1). Arabic-Indic digits and the
// Arabic decimal separator are accepted and given back in ASCII; a comma stays a comma. None when
// the text is not such a length.
std::optional<QString> plainLength(QStringView text);
// An extra canal with a length needs a name; a length must be a plainLength, and is stored as
// plainLength gives it back: 12,5 stays 12,5.
SaveOutcome save(const QList<CanalRowState> &rows, const S &strings);

} // namespace CanalRows
