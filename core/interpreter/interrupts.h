// The interrupt service: the one place where the machine notices time, input and other threads.
#pragma once

#include <atomic>
#include <cstdint>

namespace gorvel::core {

// Activations and short backward jumps count it down; at 0 the service runs.
inline std::atomic<int32_t> interruptCheckCounter{0};
// The user has typed the interrupt key.
inline std::atomic<bool> interruptPending{false};

// The initial values are those that hold after an image has been loaded. The alignment is stated because
// 32-bit MinGW would raise it only in the files that store whole vectors, and the linker keeps just one copy.
struct alignas(16) Interrupts {
    int32_t interruptCheckReload = 1000;
    int32_t lastServiceTick = 0;
    int32_t nextPollTick = 0;
    int32_t nextWakeupTick = 0;       // when the timer semaphore is due; 0 for never
    int32_t interruptKeycode = 2094;  // a full stop, with the command key
    bool signalLowSpace = false;
    uint32_t finalizationCount = 0;  // weak references cleared since the last service
};

inline Interrupts interrupts;

// Makes the service run at the next countdown. For any thread.
inline void forceInterruptCheck() { interruptCheckCounter.store(0, std::memory_order_relaxed); }

// Answers whether the service is due. Not one atomic step: if it overwrites another thread's 0, the service
// merely comes a little later.
inline bool countDown() {
    const int32_t left = interruptCheckCounter.load(std::memory_order_relaxed) - 1;
    interruptCheckCounter.store(left, std::memory_order_relaxed);
    return left <= 0;
}

// The image's millisecond clock has 29 bits.
constexpr int32_t MillisecondClockMask = (1 << 29) - 1;
int32_t imageMilliseconds();

// May switch processes.
void serviceInterrupts();

// Has the service signal element `index` of the external objects. For any thread.
void queueSemaphoreSignal(int32_t index);

void resetInterrupts();

}  // namespace gorvel::core
