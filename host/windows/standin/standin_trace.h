#pragma once

#include <string>

// The stand-in's trace: one line on standard output, flushed, when QUILLARA_TEST_TRACE=1.
bool StandinTraceEnabled();
void StandinTrace(const std::string &line);
// Whether any top-level window of this thread is visible.
bool StandinAnyWindowVisible();
