#pragma once

#include "api_types.h"

class ApiRouter;
struct Services;

// Each group of resources adds its routes; the handlers keep a reference to the services.
void addAuthRoutes(ApiRouter &router, Services &services);
void addLookupRoutes(ApiRouter &router, Services &services);
void addClinicRoutes(ApiRouter &router, Services &services);
void addPatientRoutes(ApiRouter &router, Services &services);
void addMedicalRoutes(ApiRouter &router, Services &services);
void addTreatmentRoutes(ApiRouter &router, Services &services);
void addAppointmentRoutes(ApiRouter &router, Services &services);
void addInboxRoutes(ApiRouter &router, Services &services);
void addInvoiceRoutes(ApiRouter &router, Services &services);
void addLabRoutes(ApiRouter &router, Services &services);
void addExpenseRoutes(ApiRouter &router, Services &services);
void addAnalyticsRoutes(ApiRouter &router, Services &services);
void addHomeRoutes(ApiRouter &router, Services &services);

using GroupHandler = ApiReply (*)(Services &, RequestContext &);

// Removes the uploaded pictures `files` once the request's transaction has committed: a row that
// stays (the write failed) keeps its file.
void removeFilesAfterCommit(Services &services, const QStringList &files);

inline ApiHandler withServices(Services &services, GroupHandler handler)
{
    return [&services, handler](RequestContext &context) { return handler(services, context); };
}
