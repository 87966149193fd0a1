// Primitives for processes and semaphores, and those that name the semaphores of the interrupt service.
#include "core/host.h"
#include "core/interpreter/interrupts.h"
#include "core/interpreter/scheduler.h"
#include "core/memory/remembered_set.h"
#include "core/primitives/protocol.h"

namespace gorvel::core {
namespace {

// The receiver is the answer, and is in its place already on the stack of whichever process made the call.
template <bool (*Operation)(Oop)>
void primitiveSchedule() {
    check(Operation(receiver()));
}

// Anything but a Semaphore withdraws the one that was registered.
template <WellKnown Role>
void primitiveRegisterSemaphore() {
    storeWellKnown(Role, isSemaphore(argument(0)) ? argument(0) : heap.nilObject);
    answerReceiver();
}

void primitiveInputSemaphore() {
    if (!isSmallInteger(argument(0))) return primitiveRegisterSemaphore<WellKnown::InputSemaphore>();
    if (check(host::ioEnableEventMode(untagInteger(argument(0))))) answerReceiver();
}

void primitiveInterruptKey() {
    if (!check(isSmallInteger(argument(0)))) return;
    interrupts.interruptKeycode = untagInteger(argument(0));
    answerReceiver();
}

void primitiveSignalAtMilliseconds() {
    if (!check(isSmallInteger(argument(1)))) return;
    interrupts.nextWakeupTick = isSemaphore(argument(0)) ? untagInteger(argument(1)) : 0;
    primitiveRegisterSemaphore<WellKnown::TimerSemaphore>();
}

}  // namespace

std::span<const PrimitiveRow> processPrimitives() {
    static constexpr PrimitiveRow rows[] = {
        {85, 0, primitiveSchedule<signalSemaphoreNow>},
        {86, 0, primitiveSchedule<waitOnSemaphore>},
        {87, 0, primitiveSchedule<resumeSuspendedProcess>},
        {88, 0, primitiveSchedule<suspendProcess>},
        {93, 1, primitiveInputSemaphore},
        {124, 1, primitiveRegisterSemaphore<WellKnown::LowSpaceSemaphore>},
        {133, 1, primitiveInterruptKey},
        {134, 1, primitiveRegisterSemaphore<WellKnown::InterruptSemaphore>},
        {136, 2, primitiveSignalAtMilliseconds},
    };
    return rows;
}

}  // namespace gorvel::core
