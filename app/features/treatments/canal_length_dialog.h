#pragma once

#include "core/l10n/app_strings.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The working lengths of one tooth's canals: its catalog canals (each can be renamed), extra
// canals the dentist adds or removes, and a length for each. Modal; a click outside does not
// close it, Esc and Cancel do. Completes with the new stored value on Save (possibly "", nothing
// recorded) and with nothing on Cancel, Esc, or when `context` goes away.
//
//     const std::optional<QString> value = co_await showCanalLengthDialog(this, old, s, u"16"_s);
//     if (!guard)
//         co_return;
//     if (value)
//         teeth[u"16"_s] = *value;
QCoro::Task<std::optional<QString>> showCanalLengthDialog(QWidget *context,
                                                          QString value,
                                                          S strings,
                                                          QString tooth);
