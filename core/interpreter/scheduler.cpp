#include "core/interpreter/scheduler.h"

#include <algorithm>

#include "core/interpreter/compiler_hooks.h"
#include "core/interpreter/fatal_error.h"
#include "core/interpreter/registers.h"
#include "core/memory/remembered_set.h"

namespace gorvel::core {
namespace {

// ---- Lists of processes. A process that is on none has no next link.

bool isEmptyList(Oop list) { return fieldOf(list, ListField::First) == heap.nilObject; }

void appendLink(Oop list, Oop process) {
    if (isEmptyList(list))
        storeField(list, ListField::First, process);
    else
        storeField(fieldOf(list, ListField::Last), ProcessField::NextLink, process);
    storeField(list, ListField::Last, process);
    storeField(process, ProcessField::List, list);
}

// `previous` is nil for the first link.
void removeLink(Oop list, Oop previous, Oop process) {
    const bool isLast = process == fieldOf(list, ListField::Last);
    const Oop next = isLast ? heap.nilObject : fieldOf(process, ProcessField::NextLink);
    if (previous == heap.nilObject)
        storeField(list, ListField::First, next);
    else
        storeField(previous, ProcessField::NextLink, next);
    if (isLast) storeField(list, ListField::Last, previous);
    storeField(process, ProcessField::NextLink, heap.nilObject);
}

Oop removeFirstLink(Oop list) {
    const Oop first = fieldOf(list, ListField::First);
    removeLink(list, heap.nilObject, first);
    return first;
}

// The link before a process on the list that it names: nil when it is the first, 0 when it is not there.
Oop linkBefore(Oop process) {
    const Oop list = fieldOf(process, ProcessField::List);
    if (!hasFields(list, ListField::Count)) return 0;
    Oop previous = heap.nilObject;
    for (Oop link = fieldOf(list, ListField::First); link != process;
         link = fieldOf(link, ProcessField::NextLink)) {
        if (!hasFields(link, ProcessField::Count) || link == fieldOf(list, ListField::Last)) return 0;
        previous = link;
    }
    return previous;
}

// ---- Scheduling

Oop processLists() { return fieldOf(scheduler(), SchedulerField::ProcessLists); }
int32_t priorityOf(Oop process) { return untagInteger(fieldOf(process, ProcessField::Priority)); }
void makeRunnable(Oop process) { appendLink(fieldOf(processLists(), priorityOf(process) - 1), process); }

// Suspending and resuming change a process's class, so it needs a class word.
bool isProcess(Oop oop) {
    return hasFields(oop, ProcessField::Count) && compactIndexOfHeader(headerOf(oop)) == 0;
}

bool canRun(Oop oop) {
    return isProcess(oop) && isStackChunk(fieldOf(oop, ProcessField::StackChunk)) &&
           isSmallInteger(fieldOf(oop, ProcessField::Priority)) && priorityOf(oop) >= 1 &&
           hasFields(processLists(), priorityOf(oop));
}

void transfer(Oop process) {
    if (runCompilerHook(CompilerHook::SwitchProcess, registers.activeProcess, process)) return;
    saveActiveRegisters();
    storeField(scheduler(), SchedulerField::ActiveProcess, process);
    storeField(process, ProcessField::ClearedOnActivation, heap.nilObject);
    loadActiveRegisters(process);
}

void resumeProcess(Oop process) {
    if (priorityOf(process) <= priorityOf(registers.activeProcess)) return makeRunnable(process);
    makeRunnable(registers.activeProcess);
    transfer(process);
}

Oop wakeHighestPriority() {
    const auto lists = wordsOf(processLists());
    const auto highest = std::find_if_not(lists.rbegin(), lists.rend(), isEmptyList);
    if (highest == lists.rend()) fatalError("scheduler could not find a runnable process");
    return removeFirstLink(*highest);
}

// ---- Semaphores

bool isCountingSemaphore(Oop oop) {
    return isSemaphore(oop) && isSmallInteger(fieldOf(oop, SemaphoreField::ExcessSignals));
}

int32_t excessSignalsOf(Oop semaphore) {
    return untagInteger(fieldOf(semaphore, SemaphoreField::ExcessSignals));
}

// Takes a signal for the process if there is one, and else has it wait. Answers whether it may go on.
bool takeSignalOrWait(Oop semaphore, Oop process) {
    const int32_t excess = excessSignalsOf(semaphore);
    if (excess > 0)
        initField(semaphore, SemaphoreField::ExcessSignals, tagInteger(excess - 1));
    else
        appendLink(semaphore, process);
    return excess > 0;
}

}  // namespace

bool isSemaphore(Oop oop) { return isInstanceOf(oop, WellKnown::SemaphoreClass); }

bool signalSemaphoreNow(Oop semaphore) {
    if (!isCountingSemaphore(semaphore)) return false;
    if (!isEmptyList(semaphore)) {
        resumeProcess(removeFirstLink(semaphore));
        return true;
    }
    const int32_t excess = excessSignalsOf(semaphore);
    if (excess == MaxSmallInteger) return false;
    initField(semaphore, SemaphoreField::ExcessSignals, tagInteger(excess + 1));
    return true;
}

bool waitOnSemaphore(Oop semaphore) {
    if (!isCountingSemaphore(semaphore)) return false;
    if (!takeSignalOrWait(semaphore, registers.activeProcess)) transfer(wakeHighestPriority());
    return true;
}

bool resumeSuspendedProcess(Oop process) {
    // Appended to a list that it is on already, a process would make a cycle of it.
    if (!canRun(process) || linkBefore(process) != 0) return false;
    // The running process is on no list, and a list that it joined would run it a second time.
    if (process == registers.activeProcess) return true;
    storeClassWord(process, wellKnown(WellKnown::LiveProcessClass));
    const Oop list = fieldOf(process, ProcessField::List);
    if (!isCountingSemaphore(list) || takeSignalOrWait(list, process)) resumeProcess(process);
    return true;
}

bool suspendProcess(Oop process) {
    if (!isProcess(process)) return false;
    storeClassWord(process, wellKnown(WellKnown::SuspendedProcessClass));
    if (process == registers.activeProcess) {
        // It is not waiting, whatever it last waited on.
        storeField(process, ProcessField::List, heap.nilObject);
        transfer(wakeHighestPriority());
    } else if (const Oop previous = linkBefore(process)) {
        removeLink(fieldOf(process, ProcessField::List), previous, process);
    }
    return true;
}

}  // namespace gorvel::core
