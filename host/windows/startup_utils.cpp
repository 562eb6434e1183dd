/*
 * Sets up the host process at startup. It can open a new console and point the C streams, the C++
 * streams and the engine's streams at it, and it reads the command-line arguments as UTF-8. The
 * conversion asks WideCharToMultiByte for the size first, then fills a buffer of exactly that
 * size.
 */
#include "startup_utils.h"

#include "embedding/engine_embedding.h"

#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <iostream>

void OpenDebugConsole()
{
    // Without a new console there is nothing to redirect, so every stream is left as it was.
    if (!::AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    // Runs after the reopen so the C++ streams follow the redirected C streams.
    std::ios::sync_with_stdio();
    embedding::ResyncOutputStreams();
}

std::vector<std::string> ReadCommandLineArguments()
{
    int argc = 0;
    wchar_t **argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv)
        return {};
    std::vector<std::string> arguments;
    // The first one is the program's own path.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Utf16ToUtf8(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

std::string Utf16ToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    // The length includes the terminator; invalid input fails instead of turning into U+FFFD.
    const int length = ::WideCharToMultiByte(CP_UTF8,
                                             WC_ERR_INVALID_CHARS,
                                             text,
                                             -1,
                                             nullptr,
                                             0,
                                             nullptr,
                                             nullptr);
    // A size of 1 counts only the terminator. An empty text and a failed size query (0) both end
    // here with an empty result.
    if (length <= 1)
        return {};
    std::string utf8(static_cast<std::size_t>(length - 1), '\0');
    // The characters alone, without the terminator, into exactly the space they need.
    const int written = ::WideCharToMultiByte(CP_UTF8,
                                              WC_ERR_INVALID_CHARS,
                                              text,
                                              static_cast<int>(std::wcslen(text)),
                                              utf8.data(),
                                              length - 1,
                                              nullptr,
                                              nullptr);
    // A short write means the conversion failed part way, and an empty string is returned rather
    // than a truncated one.
    if (written != length - 1)
        return {};
    return utf8;
}
