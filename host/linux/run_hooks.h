#pragma once

#include <QString>

// Hooks for the host's tests, the start-up benchmark and scripts/run, each on only when its
// environment variable is set; without them the program behaves exactly as it does for users.
//
//   QUILLARA_TEST_TRACE=1     print the start-up steps (arguments handed to the application,
//                             plugins registered, first frame, window shown) one per line on
//                             standard output, and close the window after the first frame on
//                             screen (unless QUILLARA_TEST_TRACE_KEEP=1: the start-up
//                             benchmark ends the run itself once the sign-in page has painted).
//   QUILLARA_SCREENSHOT=path  save a picture of the window to path (PNG) once it has been on
//                             screen for QUILLARA_SCREENSHOT_DELAY_MS (default 4000), then close
//                             the window. Used by scripts/run where there is no display.
namespace RunHooks {
bool traceEnabled();
bool traceKeepsWindow();
void trace(const QString &text);

QString screenshotPath();
int screenshotDelayMs();
} // namespace RunHooks
