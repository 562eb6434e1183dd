#pragma once

#include <QLoggingCategory>

// Why the engine could not start; off by default (the host prints one line of its own), on with
// QT_LOGGING_RULES="quillara.engine.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
