#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/patient.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class PatientAvatar;
class QLabel;
class QToolButton;
class SoftCard;

// One row of the patients list: avatar, name, age and gender, the WhatsApp and call buttons (when
// the stored phone holds digits) and a menu made on demand with edit and delete. The card itself
// opens the patient file. Cards are made empty and bound to a patient as the list scrolls to them
// (RecycledList), so one card shows many patients over its life.
class PatientCard final : public QWidget
{
public:
    // Drawn once per list and shared by every card.
    struct Icons
    {
        QIcon whatsApp;
        QIcon call;
        QIcon more;

        static Icons make(const QWidget *context);
    };

    // What the card's parts lead to, for the patient it shows at the time.
    struct Actions
    {
        std::function<void(const Patient &)> open;
        std::function<void(const Patient &)> call;
        std::function<void(const Patient &)> whatsApp;
        std::function<void(const Patient &)> edit;
        std::function<void(const Patient &)> remove;
    };

    PatientCard(Actions actions, QWidget *parent);

    // Shows `patient`; lines start at the start of the card's layout direction.
    void bind(const Patient &patient, const S &s, const Icons &icons);
    const Patient &patient() const { return m_patient; }

    // The card's height for `patient` (fixed line heights keep a long list cheap to lay out).
    static int heightFor(const Patient &patient);
    // The ASCII digits of a stored phone; empty when it holds none.
    static QString digitsOf(const std::optional<QString> &phone);

private:
    QLabel *textLine(const QString &objectName, int size, int weight, int height, bool muted);
    void showMenu();

    Actions m_actions;
    Patient m_patient;
    S m_s{true};
    SoftCard *m_card = nullptr;
    PatientAvatar *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    std::array<QLabel *, 2> m_lines{};
    QToolButton *m_whatsApp = nullptr;
    QToolButton *m_call = nullptr;
    QToolButton *m_more = nullptr;
};
