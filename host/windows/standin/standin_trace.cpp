/*
 * Gives test runs a line-per-call trace on standard output and reports whether the calling thread
 * shows any window.
 */
#include "standin_trace.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool StandinTraceEnabled()
{
    const char *trace = std::getenv("QUILLARA_TEST_TRACE");
    // Only the exact text "1" turns tracing on, so values such as "true" or "1 " leave it off.
    return trace && std::strcmp(trace, "1") == 0;
}

void StandinTrace(const std::string &line)
{
    if (!StandinTraceEnabled())
        return;
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool StandinAnyWindowVisible()
{
    bool visible = false;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            // Returning FALSE at the first visible window stops the enumeration early.
            if (::IsWindowVisible(window)) {
                *reinterpret_cast<bool *>(found) = true;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&visible));
    return visible;
}
