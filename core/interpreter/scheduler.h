// Processes and semaphores. Scheduling is by priority, first come first served, with no time slices.
#pragma once

#include "gorvel/oop.h"

namespace gorvel::core {

bool isSemaphore(Oop oop);

// All of these may make another process the active one. They take any value, and answer false, having changed
// nothing, when it is not the semaphore or process that they need.
bool signalSemaphoreNow(Oop semaphore);
bool waitOnSemaphore(Oop semaphore);
// A process that was suspended while it waited goes back to waiting.
bool resumeSuspendedProcess(Oop process);
bool suspendProcess(Oop process);

}  // namespace gorvel::core
