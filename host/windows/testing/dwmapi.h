#pragma once

// The desktop window manager's call that the host uses; see windows.h in this folder.
#include <windows.h>

HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size);
