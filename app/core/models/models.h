#pragma once

// Every server record in one include, for code that reads several of them.
#include "core/models/app_note.h"
#include "core/models/app_user.h"
#include "core/models/appointment.h"
#include "core/models/clinic.h"
#include "core/models/invoice.h"
#include "core/models/json_read.h"
#include "core/models/lab_bill.h"
#include "core/models/lookup_item.h"
#include "core/models/model_format_error.h"
#include "core/models/patient.h"
#include "core/models/payment_item.h"
#include "core/models/treatment.h"
#include "core/models/treatment_image.h"
#include "core/models/treatment_tooth.h"
