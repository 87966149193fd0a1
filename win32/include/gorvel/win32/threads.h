// Threads, and what they need to work beside the interpreter. They never touch objects or the operations
// table: all that they can do to the image is to signal one of its semaphores.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "gorvel/win32/resource.h"

namespace gorvel::host {

// Has the interpreter signal element `index` of the external objects, and wakes it if it is idle. An index
// below 1 signals nothing. For any thread; the caller may hold locks of its own.
void signalSemaphoreFromThread(int32_t index);

// A recursive lock, for std::scoped_lock and std::unique_lock.
class Lock {
public:
    Lock() { InitializeCriticalSection(&section_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { DeleteCriticalSection(&section_); }

    void lock() { EnterCriticalSection(&section_); }
    void unlock() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

// An unnamed event, clear at first. False if the system refused to make it.
class Event {
public:
    enum class Reset { Automatic, Manual };

    explicit Event(Reset reset = Reset::Automatic)
        : handle_(CreateEventA(nullptr, reset == Reset::Manual, FALSE, nullptr)) {}

    explicit operator bool() const { return static_cast<bool>(handle_); }
    HANDLE get() const { return handle_.get(); }

    void set() const { SetEvent(get()); }
    void clear() const { ResetEvent(get()); }
    // Answers whether the event was set in time.
    bool wait(DWORD milliseconds = INFINITE) const {
        return WaitForSingleObject(get(), milliseconds) == WAIT_OBJECT_0;
    }

private:
    Handle handle_;
};

// A thread that can be waited for. One that is destroyed without a successful join runs on by itself, so a
// body that may outlive its owner should share its state: capture a std::shared_ptr.
class Thread {
public:
    Thread() = default;
    // False afterwards, with the reason as the last error, if the system refused the thread. A refused
    // priority is logged, and the thread runs all the same. The stack may grow to `stackSize`, which is
    // all the address space that it takes; 0 means the program's own size.
    explicit Thread(std::function<void()> body, int priority = THREAD_PRIORITY_NORMAL, size_t stackSize = 0);

    explicit operator bool() const { return static_cast<bool>(handle_); }
    HANDLE get() const { return handle_.get(); }
    bool isRunning() const { return handle_ && WaitForSingleObject(get(), 0) == WAIT_TIMEOUT; }

    // Answers whether the thread has ended in time, and forgets it if so. True when there is no thread.
    bool join(DWORD milliseconds);

private:
    Handle handle_;
};

}  // namespace gorvel::host
