#pragma once

#include <QJsonObject>
#include <QObject>

#include <functional>
#include <optional>

// What the patient file's own tabs (treatments, appointments) see of the file: the patient,
// the record of the file's last load, a signal when a load replaces it and the reload a tab asks
// for after a change of its own. The file owns it; the tabs hold it instead of the file itself,
// so they do not depend on the page that embeds them.
class PatientFileContext final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientFileContext)

public:
    PatientFileContext(qint64 patientId, std::function<void()> reload, QObject *parent);

    qint64 patientId() const { return m_patientId; }
    // The patient's fields with its "treatments" and "appointments" lists, once loaded.
    const std::optional<QJsonObject> &patient() const { return m_patient; }
    void setPatient(const std::optional<QJsonObject> &patient) { m_patient = patient; }

    // A reload of the file with the spinner, its tab pages built afresh.
    void reload() const;

Q_SIGNALS:
    // A load replaced the record while the tabs are shown.
    void patientChanged();

private:
    qint64 m_patientId = 0;
    std::optional<QJsonObject> m_patient;
    std::function<void()> m_reload;
};
