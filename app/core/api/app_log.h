#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

// The program's logging categories. What they record is the kind of a failure and the path it
// concerns; never a header, a token, a request or reply body, or a server message (which may
// quote a record).
Q_DECLARE_LOGGING_CATEGORY(lcApi)     // "quillara.api": the server client
Q_DECLARE_LOGGING_CATEGORY(lcSession) // "quillara.session": the session and the inbox
Q_DECLARE_LOGGING_CATEGORY(lcTask)    // "quillara.task": tasks nobody awaits

// The kind of a failure, for the log: "api status=422 code=validation", "offline",
// "model <member>", "std::exception", "unknown". Never the message itself.
QString failureKind(const std::exception_ptr &failure);
