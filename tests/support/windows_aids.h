// For tests that run on the Windows host: reading what it prints, counting what it holds, and refusing it
// threads.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <functional>
#include <string>

#include "gorvel/win32/resource.h"
#include "tests/support/utilities/files.h"
#include "win32/log.h"
#include "win32/system_calls.h"

namespace gorvel::test {

inline std::string printedBy(const std::function<void()>& action) {
    const ScratchDirectory scratch;
    {
        const host::UniqueResource<FILE*, std::fclose> sink{
            std::fopen((scratch / "output").string().c_str(), "wb")};
        host::redirectStandardOutput(sink.get());
        action();
        host::redirectStandardOutput(nullptr);
    }
    return readTextFile(scratch / "output");
}

inline int threadCount() {
    const host::FileHandle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0)};
    THREADENTRY32 thread{};
    thread.dwSize = sizeof thread;
    int count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &thread); more;
         more = Thread32Next(snapshot.get(), &thread))
        count += thread.th32OwnerProcessID == GetCurrentProcessId();
    return count;
}

inline int handleCount() {
    // Handles are small multiples of four.
    constexpr uintptr_t Limit = 2048;
    int count = 0;
    DWORD flags = 0;
    for (uintptr_t value = 4; value < Limit; value += 4)
        count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0;
    return count;
}

// Puts a lambda in the place of a system function. 32-bit Windows calls its functions in a convention of
// their own, which a lambda whose parameters are auto cannot take; this gives it a function that can.
template <typename Lambda, typename Result, typename... Arguments>
Result WINAPI callLambda(Arguments... arguments) {
    return Lambda{}(arguments...);
}

template <typename Result, typename... Arguments, typename Lambda>
void replaceSystemCall(Result(WINAPI*& function)(Arguments...), Lambda) {
    function = callLambda<Lambda, Result, Arguments...>;
}

// While it lives, the host can start that many threads, and no more.
class ThreadShortage {
public:
    explicit ThreadShortage(int allowance) {
        allowance_ = allowance;
        replaceSystemCall(host::systemCalls.createThread, [](auto... arguments) -> HANDLE {
            if (allowance_-- > 0) return CreateThread(arguments...);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        });
    }
    ThreadShortage(const ThreadShortage&) = delete;
    ThreadShortage& operator=(const ThreadShortage&) = delete;
    ~ThreadShortage() { host::systemCalls.createThread = CreateThread; }

private:
    static inline int allowance_ = 0;
};

}  // namespace gorvel::test
