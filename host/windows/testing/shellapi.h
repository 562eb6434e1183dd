#pragma once

// The command-line split that the host uses; see windows.h in this folder.
#include <windows.h>

LPWSTR *CommandLineToArgvW(LPCWSTR commandLine, int *argc);
