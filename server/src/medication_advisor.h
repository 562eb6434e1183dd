#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the server knows of a patient that bears on a prescription.
struct PatientFacts
{
    std::optional<QString> gender;
    std::optional<int> age;
    QStringList allergies;
    QStringList medications;
    std::optional<QString> maternityStatus;
    std::optional<int> pregnancyMonth;
    QStringList healthProblems; // names of the recorded problems, Arabic and English
};

// Weighs a drug against the patient's own record with a small table of well-known dental
// prescribing cautions. Answers {title, risk ("high"/"medium"/"low"), message, recommendation,
// findings [{source, title, snippet}], citations []}. Consults nothing outside this machine.
QJsonObject assessMedication(const QString &drug, const PatientFacts &facts);
