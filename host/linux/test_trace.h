#pragma once

#include <QString>

// A hook for the host's own tests and the start-up benchmark, on only when the environment sets
// QUILLARA_TEST_TRACE=1: the program then prints its start-up steps (arguments handed to the
// application, plugins registered, first frame, window shown) one per line on standard output and
// closes its window after the first frame on screen. Nothing else changes.
namespace TestTrace {
bool enabled();
void line(const QString &text);
} // namespace TestTrace
