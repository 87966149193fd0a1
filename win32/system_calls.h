// The system functions that a test replaces, because no machine it runs on is Windows 95, has a printer, or
// refuses to draw or to start a thread.
#pragma once

#include <windows.h>

#include <commdlg.h>

namespace gorvel::host {

struct SystemCalls {
    decltype(&GetVersion) getVersion = GetVersion;
    decltype(&GetProcAddress) getProcAddress = GetProcAddress;
    decltype(&CreateThread) createThread = CreateThread;
    decltype(&SetDIBitsToDevice) setDIBitsToDevice = SetDIBitsToDevice;
    decltype(&StretchDIBits) stretchDIBits = StretchDIBits;
};

inline SystemCalls systemCalls;

}  // namespace gorvel::host
