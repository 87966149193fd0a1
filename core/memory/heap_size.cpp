// Setting the heap up, growing it and shrinking it.
#include "core/memory/heap_size.h"

#include <algorithm>

#include "core/host.h"
#include "core/memory/allocation.h"
#include "core/memory/remembered_set.h"

namespace gorvel::core {
namespace {

// Committed bytes above memoryLimit, where the end marker lies when there is no reserve.
constexpr uint32_t LimitMargin = 24;
// A free chunk of one word, at which every walk of the heap stops.
constexpr uint32_t EndMarker = WordSize | HeaderTypeFree;

std::byte* committedEnd() { return pointerTo<std::byte>(heap.memoryLimit + LimitMargin); }

void moveCommittedEnd(const std::byte* end) {
    heap.memoryLimit = addressOf(end) - LimitMargin;
    placeFreeBlock(heap.freeBlock);
}

}  // namespace

void resetHeap(std::byte* base, uint32_t size) {
    heapBase = reinterpret_cast<HeapBase>(reinterpret_cast<uintptr_t>(base) - memoryStart);
    heap = {};
    heap.memoryLimit = memoryStart + size / WordSize * WordSize - LimitMargin;
    if (substituteCollection != nullptr) heap.allocationsBetweenGCs = 0;
    resetRememberedSet();
}

void placeFreeBlock(Address start) {
    const uint32_t reserve =
        std::min(heap.forwardingReserve / WordSize * WordSize, heap.memoryLimit - start - WordSize);
    heap.freeBlock = start;
    heap.endOfMemory = heap.memoryLimit - reserve;
    wordAt(start) = freeBytes() | HeaderTypeFree;
    wordAt(heap.endOfMemory) = EndMarker;
}

void growHeap(uint64_t bytes) { moveCommittedEnd(host::commitMoreHeap(committedEnd(), bytes)); }

void shrinkHeap() {
    const uint32_t kept = std::max(heap.growHeadroom, WordSize);
    if (freeBytes() > heap.shrinkThreshold && freeBytes() > kept)
        moveCommittedEnd(host::decommitHeapTail(committedEnd(), freeBytes() - kept));
}

}  // namespace gorvel::core
