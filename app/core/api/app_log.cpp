/*
 * Defines the three logging categories and turns a captured failure into a short kind for the log
 * by rethrowing it, matching ApiException first, then ModelFormatError, then any std::exception.
 */
#include "core/api/app_log.h"

#include "core/api/api_exception.h"
#include "core/models/model_format_error.h"

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcApi, "quillara.api")
Q_LOGGING_CATEGORY(lcSession, "quillara.session")
Q_LOGGING_CATEGORY(lcTask, "quillara.task")

QString failureKind(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        if (error.isOffline())
            return u"offline"_s;
        QString kind = u"api"_s;
        // Status and code are each added only when present; status 422 with code "validation"
        // gives "api status=422 code=validation".
        if (const auto status = error.statusCode())
            kind += u" status="_s + QString::number(*status);
        if (const auto &code = error.code())
            kind += u" code="_s + *code;
        return kind;
    } catch (const ModelFormatError &error) {
        return u"model "_s + error.detail();
    } catch (const std::exception &) {
        return u"std::exception"_s;
    } catch (...) {
        return u"unknown"_s;
    }
}
