/*
 * A concrete PatientRepository that adds nothing to the interface it implements.
 */
#pragma once

#include "domain/repositories/patient_repository.h"

class PatientRepositoryImpl final : public PatientRepository
{};
