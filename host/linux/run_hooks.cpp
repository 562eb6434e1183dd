/*
 * Reads the test and screenshot switches from the environment and writes trace lines to standard
 * output.
 */
#include "run_hooks.h"

#include <QByteArray>

#include <cstdio>

namespace RunHooks {

bool traceEnabled()
{
    // The variable is read once; only exactly "1" turns tracing on.
    static const bool on = qgetenv("QUILLARA_TEST_TRACE") == "1";
    return on;
}

bool traceKeepsWindow()
{
    static const bool on = qgetenv("QUILLARA_TEST_TRACE_KEEP") == "1";
    return on;
}

void trace(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString screenshotPath()
{
    return qEnvironmentVariable("QUILLARA_SCREENSHOT");
}

int screenshotDelayMs()
{
    bool ok = false;
    const int delay = qEnvironmentVariableIntValue("QUILLARA_SCREENSHOT_DELAY_MS", &ok);
    // An unset, non-numeric or negative value gives 4000; for example, -5 gives 4000.
    return ok && delay >= 0 ? delay : 4000;
}

} // namespace RunHooks
