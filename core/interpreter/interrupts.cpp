#include "core/interpreter/interrupts.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "core/host.h"
#include "core/interpreter/indexed_access.h"
#include "core/interpreter/scheduler.h"

namespace gorvel::core {
namespace {

// The reload adapts so that the service runs every few milliseconds, however fast the bytecodes are.
constexpr int32_t MinServiceInterval = 3;
constexpr int32_t MinReload = 1000;
constexpr int32_t ReloadRise = 10;
constexpr int32_t ReloadFall = 12;
// While the host's timer forces a service every millisecond, the reload does nothing but rise.
constexpr int32_t MaxReload = 1 << 30;
constexpr int32_t PollInterval = 500;

struct SignalMutex {
    static void lock() { host::lockSignalMutex(); }
    static void unlock() { host::unlockSignalMutex(); }
};

struct SignalBuffer {
    static constexpr size_t Capacity = 500;

    std::array<int32_t, Capacity> indices{};
    std::atomic<uint32_t> count{0};  // the service peeks at it without the mutex
};

// Producers fill the selected buffer under the mutex, while the service drains the other without it.
struct PendingSignals {
    std::array<SignalBuffer, 2> pendingSignalBuffers;
    size_t signalSelector = 0;  // changed only by the service
    SignalMutex mutex;
} pending;

void followClockWrap(int32_t now) {
    const int32_t shift = now - interrupts.lastServiceTick;
    interrupts.nextPollTick += shift;
    if (interrupts.nextWakeupTick == 0) return;
    interrupts.nextWakeupTick += shift;
    if (interrupts.nextWakeupTick == 0) interrupts.nextWakeupTick = -1;  // overdue, not cancelled
}

void reloadCountdown(int32_t now) {
    int32_t& reload = interrupts.interruptCheckReload;
    if (now - interrupts.lastServiceTick < MinServiceInterval)
        reload = std::min(reload + ReloadRise, MaxReload);
    else
        reload = reload > MinReload ? reload - ReloadFall : MinReload;
    interruptCheckCounter.store(reload, std::memory_order_relaxed);
    interrupts.lastServiceTick = now;
}

void signalExternalSemaphore(int32_t index) {
    const Oop objects = wellKnown(WellKnown::ExternalObjects);
    if (!isPointers(objects)) return;
    const IndexedPart part = indexedPartOf(objects);
    if (part.hasIndex(index)) signalSemaphoreNow(part.word(index));
}

void deliverExternalSignals() {
    SignalBuffer& filled = pending.pendingSignalBuffers[pending.signalSelector];
    if (filled.count == 0) return;
    {
        const std::lock_guard lock{pending.mutex};
        pending.signalSelector ^= 1;
    }
    for (uint32_t i = 0; i < filled.count; ++i) signalExternalSemaphore(filled.indices[i]);
    filled.count = 0;
}

void signalIf(bool isDue, WellKnown semaphore) {
    if (isDue) signalSemaphoreNow(wellKnown(semaphore));
}

}  // namespace

int32_t imageMilliseconds() { return host::ioMillisecondClock() & MillisecondClockMask; }

void serviceInterrupts() {
    const int32_t now = imageMilliseconds();
    if (now < interrupts.lastServiceTick) followClockWrap(now);
    reloadCountdown(now);

    signalIf(std::exchange(interrupts.signalLowSpace, false), WellKnown::LowSpaceSemaphore);
    if (now >= interrupts.nextPollTick) {
        host::ioProcessWindowMessages();
        interrupts.nextPollTick = now + PollInterval;
    }
    signalIf(interruptPending.exchange(false), WellKnown::InterruptSemaphore);
    if (interrupts.nextWakeupTick != 0 && now >= interrupts.nextWakeupTick) {
        interrupts.nextWakeupTick = 0;
        signalSemaphoreNow(wellKnown(WellKnown::TimerSemaphore));
    }
    signalIf(std::exchange(interrupts.finalizationCount, 0) > 0, WellKnown::FinalizationSemaphore);
    deliverExternalSignals();
}

void queueSemaphoreSignal(int32_t index) {
    if (index > 0) {
        const std::lock_guard lock{pending.mutex};
        SignalBuffer& buffer = pending.pendingSignalBuffers[pending.signalSelector];
        if (buffer.count < buffer.indices.size()) buffer.indices[buffer.count++] = index;
    }
    forceInterruptCheck();
}

void resetInterrupts() {
    interrupts = {};
    interruptPending = false;
    forceInterruptCheck();
    const std::lock_guard lock{pending.mutex};
    for (SignalBuffer& buffer : pending.pendingSignalBuffers) buffer.count = 0;
}

}  // namespace gorvel::core
