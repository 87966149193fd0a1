#include "core/interpreter/activation.h"

#include <algorithm>

#include "core/interpreter/interrupts.h"
#include "core/interpreter/local_registers.h"
#include "core/memory/allocation.h"
#include "core/memory/heap_size.h"
#include "core/memory/remembered_set.h"
#include "core/modules/bindings.h"
#include "core/primitives/dispatch.h"

namespace gorvel::core {
namespace {

uint64_t spaceForChunk(uint32_t capacity) {
    return uint64_t{capacity} * WordSize + BigObjectSize + heap.lowSpaceThreshold;
}

// For a heap that has just been collected.
bool canGrowHeapFor(uint64_t bytes) {
    if (freeBytes() < bytes) growHeap(bytes - freeBytes());
    return freeBytes() >= bytes;
}

// Doubling keeps the cost of deep recursion linear. When the heap cannot afford it, the chunk gets most of
// what there is, down to the least that will do: always taking the least, an endless recursion would copy its
// whole stack for every few frames, and take days to run out of memory.
uint32_t capacityForReplacement(uint32_t neededBytes) {
    const Oop chunk = registers.activeStackChunk;
    const Oop growth = fieldOf(chunk, StackChunkField::Growth);
    const uint32_t spare = isSmallInteger(growth) ? std::max(untagInteger(growth), 0) : 0;
    const uint32_t least = slotNumber(chunk, registers.stackPointer) + neededBytes / WordSize + spare + 1;
    const uint32_t doubled = 2 * slotNumber(chunk, registers.stackLimit);
    if (doubled <= least) return least;
    if (freeBytes() >= spaceForChunk(doubled) || ensureFreeSpace(spaceForChunk(doubled))) return doubled;

    uint32_t extra = (doubled - least) / 2;
    while (extra > 0 && !canGrowHeapFor(spaceForChunk(least + extra))) extra /= 2;
    return least + extra;
}

}  // namespace

void growStackChunk(uint32_t neededBytes) {
    const uint32_t capacity = capacityForReplacement(neededBytes);
    const Oop chunk = newInstanceWithFill(wellKnown(WellKnown::StackChunkClass), capacity, false, 0);

    // The old chunk may be a remembered root for a while yet, so its stack pointer has to be true as well.
    saveActiveRegisters();
    const Oop oldChunk = registers.activeStackChunk;
    std::copy_n(fieldsOf(oldChunk), referenceFieldCount(oldChunk), fieldsOf(chunk));
    storeField(registers.activeProcess, ProcessField::StackChunk, chunk);
    loadActiveRegisters(registers.activeProcess);
}

void ensureStackRoom(uint32_t slots) {
    const uint32_t bytes = slots * WordSize;
    if (registers.stackPointer + bytes >= registers.stackLimit) growStackChunk(bytes);
}

void activateNewMethod() {
    ensureStackRoom(MethodHeaderWord{registers.newMethod}.frameBytes() / WordSize);
    auto local = LocalRegisters::load();
    local.enter(registers.newMethod);
    local.store();
}

void executeNewMethod() {
    if (registers.primitiveIndex != 0 && dispatchPrimitive()) return;
    activateNewMethod();
    if (countDown()) serviceInterrupts();
}

void executeBoundPrimitive(BoundPrimitive bound) {
    const Primitive function = boundFunctionOf(registers.newMethod, bound);
    if (function != nullptr ? dispatchBoundPrimitive(function) : dispatchPrimitive()) return;
    activateNewMethod();
    if (countDown()) serviceInterrupts();
}

}  // namespace gorvel::core
