#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/lookup_item.h"
#include "core/widgets/modal_layer.h"
#include "features/patients/patient_filters.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

class QVBoxLayout;

// The patients page's filter dialog: sort key and order, gender, treatment type and date over a
// working copy of the page's filters. It closes on a tap outside (a cancel).
//
//     const std::optional<PatientFilters> chosen
//         = co_await PatientFilterDialog::choose(this, m_filters, types, strings());
//     if (guard && chosen) { m_filters = *chosen; ... }
class PatientFilterDialog final : public ModalDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientFilterDialog)

public:
    // The filters applied (the defaults after "clear filters"), or nothing when cancelled.
    static QCoro::Task<std::optional<PatientFilters>> choose(QWidget *page,
                                                             PatientFilters current,
                                                             QList<LookupItem> types,
                                                             S s);

    ~PatientFilterDialog() override;

private:
    // The dialog's working copy; the page's filters change only when it is applied. Held apart
    // from the dialog, which is deleted some time after it closes.
    struct Draft
    {
        PatientFilters filters;
        bool reset = false;
    };

    PatientFilterDialog(QWidget *page, const PatientFilters &current, const S &s);

    void addSortSection(QWidget *content, QVBoxLayout *column);
    void addGenderSection(QWidget *content, QVBoxLayout *column);
    void addTreatmentSection(QWidget *content, QVBoxLayout *column, const QList<LookupItem> &types);
    void addDateSection(QWidget *content, QVBoxLayout *column);
    void addActions();

    S m_s;
    std::shared_ptr<Draft> m_draft;
};
