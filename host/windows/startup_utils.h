#pragma once

#include <string>
#include <vector>

// Opens a new console for the process and points its standard output and error, and the engine's
// own output streams, at it. Used only when a debugger is attached and there is no parent console.
void OpenDebugConsole();

// The process's arguments after the program path, in order, as UTF-8. Empty when the command
// line cannot be split.
std::vector<std::string> ReadCommandLineArguments();

// The UTF-8 form of a wide text; empty for an absent text and for one that cannot be converted
// (an unpaired surrogate, for example).
std::string Utf16ToUtf8(const wchar_t *text);
