/*
 * Reads the trace switch once from the environment and writes each trace line to standard output,
 * flushing it at once.
 */
#include "test_trace.h"

#include <QByteArray>

#include <cstdio>

namespace TestTrace {

bool enabled()
{
    static const bool on = qgetenv("QUILLARA_TEST_TRACE") == "1";
    return on;
}

void line(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace TestTrace
