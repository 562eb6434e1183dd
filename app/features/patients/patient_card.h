#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/patient.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// One patient of the list: avatar, name, age and gender, the WhatsApp and call buttons (when the
// stored phone holds digits) and a menu made on demand with edit and delete. The card itself
// opens the patient file.
namespace PatientCard {

// Drawn once per list and shared by every card.
struct Icons
{
    QIcon whatsApp;
    QIcon call;
    QIcon more;

    static Icons make(const QWidget *context);
};

// What the card's parts lead to; each is run on the page's behalf.
struct Actions
{
    std::function<void(const Patient &)> open;
    std::function<void(const Patient &)> call;
    std::function<void(const Patient &)> whatsApp;
    std::function<void(const Patient &)> edit;
    std::function<void(const Patient &)> remove;
};

// The card, made in `list` (which may not be on screen yet); lines start at the start of
// `direction`.
QWidget *make(const Patient &patient,
              const S &s,
              const Icons &icons,
              Qt::LayoutDirection direction,
              const Actions &actions,
              QWidget *list);

// The ASCII digits of a stored phone; empty when it holds none.
QString digitsOf(const std::optional<QString> &phone);

} // namespace PatientCard
