/*
 * Factories for the five tab pages of the patient file. Each creates its section widget as a child
 * of the given slot. Treatments and appointments are built on the shared PatientFileContext,
 * billing and lab on the patient's id, and medical on the id together with the record's gender,
 * which is moved into the page.
 */
#include "features/patients/patient_file_tabs.h"

#include "core/widgets/session_view.h"
#include "core/widgets/state_blocks.h"
#include "features/billing/invoice_section.h"
#include "features/common/patient_page_parts.h"
#include "features/labs/lab_section.h"
#include "features/medical/medical_tab.h"
#include "features/patients/patient_appointments_tab.h"
#include "features/treatments/treatments_tab.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace PatientFileTabs {

QWidget *treatments(PatientFileContext *file, QWidget *parent)
{
    return new TreatmentsTab(file, parent);
}

QWidget *appointments(PatientFileContext *file, QWidget *parent)
{
    return new PatientAppointmentsTab(file, parent);
}

QWidget *invoices(qint64 patientId, QWidget *parent)
{
    return new InvoiceSection(patientId, parent);
}

QWidget *lab(qint64 patientId, QWidget *parent)
{
    return new LabSection(patientId, parent);
}

QWidget *medical(PatientFileScreen *,
                 qint64 patientId,
                 std::optional<QString> gender,
                 QWidget *parent)
{
    return new MedicalTab(patientId, std::move(gender), parent);
}

} // namespace PatientFileTabs
