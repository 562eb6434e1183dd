#pragma once

// The COM set-up that the host uses; see windows.h in this folder.
#include <windows.h>

#define COINIT_APARTMENTTHREADED 0x2

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();
