#pragma once

#include "core/l10n/app_strings.h"

#include <QCoroTask>
#include <QStringList>

class QObject;

// Picks image files on this computer, several at once. The program's picker opens the system's
// file dialog through the file selector plugin; tests publish a fake in the lookup.
class ImageFilesPicker
{
public:
    virtual ~ImageFilesPicker();

    // The chosen paths in the order the dialog gives them; empty when cancelled or when no
    // dialog could be opened.
    virtual QCoro::Task<QStringList> pickImages(S strings) = 0;

    // The picker published above `context`, else the file selector plugin's.
    static ImageFilesPicker *of(const QObject *context);
};
