// The mode in which every allocation moves every object.
//
// A full collection packs the objects at the bottom of the heap. They are then lifted, all by the same
// distance, over a free chunk that the next collection takes away again.
#include <algorithm>
#include <cstring>

#include "core/interpreter/fatal_error.h"
#include "core/memory/allocation.h"
#include "core/memory/collector.h"
#include "core/memory/heap_size.h"
#include "core/memory/heap_walk.h"
#include "core/memory/remembered_set.h"
#include "core/memory/roots.h"
#include "tests/support/heap_check.h"

namespace gorvel::test {
namespace {

using namespace core;

// As a reference it lies far outside any heap, and as a header it is marked.
constexpr uint32_t Poison = 0xDEADBEEC;

// The objects take turns at this many places, which do not overlap if there is room for that.
constexpr uint32_t PlaceCount = 3;
constexpr uint32_t PlaceAlignment = 4096;
// Each turn adds a small distance of its own, so that an address comes back only after hundreds of turns.
constexpr uint32_t JitterCount = 251;

uint32_t nextLift() {
    static uint32_t turn = 0;
    ++turn;
    const uint32_t jitter = (1 + turn % JitterCount) * WordSize;
    if (freeBytes() < 2 * PlaceAlignment) growHeap(2 * PlaceAlignment);
    if (freeBytes() < 2 * PlaceAlignment) return 0;

    const uint32_t spacing =
        std::min(heap.freeBlock - memoryStart + 2 * PlaceAlignment, freeBytes() / 2 / PlaceCount);
    return turn % PlaceCount * (spacing / PlaceAlignment * PlaceAlignment) + jitter;
}

void liftAllObjects(uint32_t lift) {
    const auto adjust = [lift](Oop& oop) {
        if (!isSmallInteger(oop)) oop += lift;
    };
    forgetRememberedObjects();
    forEachObject([&](Oop object) {
        std::ranges::for_each(referencesOf(object), adjust);
        if (hasClassWord(object)) classWordOf(object) += lift;
    });
    forEachRoot(adjust);
    for (Address* inner : {&registers.instructionPointer, &registers.stackPointer, &registers.stackLimit})
        *inner += lift;

    std::memmove(pointerTo(memoryStart + lift), pointerTo(memoryStart), heap.freeBlock - memoryStart);
    wordAt(memoryStart) = lift | HeaderTypeFree;
    placeFreeBlock(heap.freeBlock + lift);
    heap.youngStart = heap.freeBlock;
    rememberIfOld(registers.activeStackChunk);
    flushCachesFrom(memoryStart);
}

void poison(Address start, Address end) {
    if (start < end) std::fill(pointerTo(start), pointerTo(end), Poison);
}

void moveEveryObject() {
    if (const std::string fault = heapFault(); !fault.empty()) fatalError(fault);
    const Address oldStart = firstLiveObject() - extraHeaderBytes(firstLiveObject());
    const Address oldEnd = heap.freeBlock;

    collectAll();
    const uint32_t lift = nextLift();
    if (lift != 0) liftAllObjects(lift);

    poison(std::max(oldStart, memoryStart + WordSize), std::min(oldEnd, memoryStart + lift));
    // The next object's fields start out poisoned too.
    const Address end = std::min(std::max(oldEnd, heap.freeBlock + PlaceAlignment), heap.endOfMemory);
    poison(heap.freeBlock + WordSize, end);
}

}  // namespace

void setCollectAtEveryAllocation(bool isOn) {
    substituteCollection = isOn ? moveEveryObject : nullptr;
    heap.allocationsBetweenGCs = isOn ? 0 : Heap{}.allocationsBetweenGCs;
}

}  // namespace gorvel::test
