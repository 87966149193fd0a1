#include "win32/signals.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <mutex>

#include "core/host.h"
#include "core/interpreter/interrupts.h"
#include "gorvel/win32/threads.h"
#include "win32/display.h"
#include "win32/service.h"

namespace gorvel::host {
namespace {

// Never destroyed: a module's thread may still signal while the program ends.
Lock& signalMutex = *new Lock;
const Event& wakeUpEvent = *new Event{Event::Reset::Manual};

struct TickTimer {
    UINT period = 0;
    MMRESULT id = 0;
} timer;

void CALLBACK tickTimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { core::forceInterruptCheck(); }

}  // namespace

void lockSignalMutex() { signalMutex.lock(); }
void unlockSignalMutex() { signalMutex.unlock(); }

void wakeInterpreter() { wakeUpEvent.set(); }

void signalSemaphoreFromThread(int32_t index) {
    const std::scoped_lock guard{signalMutex};
    core::queueSemaphoreSignal(index);
    wakeInterpreter();
}

void ioWaitForInput(int32_t microseconds) {
    constexpr int32_t MicrosecondsPerMillisecond = 1000;
    HANDLE event = wakeUpEvent.get();
    const auto milliseconds = static_cast<DWORD>(std::max(microseconds, 0) / MicrosecondsPerMillisecond);
    // The event is cleared only after it has ended a wait, so a signal just before the wait is not slept on.
    handOverWaitingArea();
    if (MsgWaitForMultipleObjects(1, &event, FALSE, milliseconds, QS_ALLINPUT) == WAIT_OBJECT_0) {
        wakeUpEvent.clear();
        core::forceInterruptCheck();
    }
    obeyServiceStop();
}

void startTickTimer() {
    TIMECAPS capabilities{};
    if (timeGetDevCaps(&capabilities, sizeof capabilities) != TIMERR_NOERROR) return;
    if (timeBeginPeriod(capabilities.wPeriodMin) != TIMERR_NOERROR) return;
    timer.period = capabilities.wPeriodMin;
    timer.id = timeSetEvent(timer.period, 0, tickTimerCallback, 0, TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
}

void stopTickTimer() {
    if (timer.id != 0) timeKillEvent(timer.id);
    if (timer.period != 0) timeEndPeriod(timer.period);
    timer = {};
}

}  // namespace gorvel::host
