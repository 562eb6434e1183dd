#pragma once

// The C runtime's calls that the host uses to point its standard streams at a new console; see
// windows.h in this folder. They record what they were asked and touch no stream.
#include <cstdio>

int freopen_s(FILE **stream, const char *fileName, const char *mode, FILE *oldStream);
int _fileno(FILE *stream);
int _dup2(int from, int to);
