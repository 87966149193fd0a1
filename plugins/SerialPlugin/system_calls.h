// The system functions that a test replaces, because a pseudo-terminal has no modem lines and no parity.
#pragma once

#include <windows.h>

namespace gorvel::serial {

struct SystemCalls {
    decltype(&CreateFileA) openDevice = CreateFileA;
    decltype(&SetCommState) setCommState = SetCommState;
};

inline SystemCalls systemCalls;

}  // namespace gorvel::serial
