// While one of these exists, the program can make no thread. For tests on the Windows host.
#pragma once

#include <windows.h>

#include <utility>

// The program's import of CreateThread.
extern "C" decltype(&CreateThread) importedCreateThread asm("__imp_CreateThread");

namespace gorvel::test {

class RefusedThreads {
public:
    RefusedThreads() {
        DWORD oldProtection = 0;
        VirtualProtect(&importedCreateThread, sizeof importedCreateThread, PAGE_READWRITE, &oldProtection);
        real_ = std::exchange(importedCreateThread, refuse);
    }
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;
    ~RefusedThreads() { importedCreateThread = real_; }

private:
    static HANDLE WINAPI refuse(SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE, void*, DWORD, DWORD*) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    decltype(&CreateThread) real_;
};

}  // namespace gorvel::test
