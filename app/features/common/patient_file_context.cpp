/*
 * Stores the patient id, the latest loaded record and a reload callback, which the patient file's
 * tabs share.
 */
#include "features/common/patient_file_context.h"

#include <utility>

PatientFileContext::PatientFileContext(qint64 patientId,
                                       std::function<void()> reload,
                                       QObject *parent)
    : QObject(parent)
    , m_patientId(patientId)
    , m_reload(std::move(reload))
{}

void PatientFileContext::reload() const
{
    // A context built without a callback makes reload() do nothing.
    if (m_reload)
        m_reload();
}
