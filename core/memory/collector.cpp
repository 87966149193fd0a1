// The two collections. Both mark, sweep and compact the young space; a full one first declares everything
// young.
#include "core/memory/collector.h"

#include "core/host.h"
#include "core/memory/compactor.h"
#include "core/memory/forwarding.h"
#include "core/memory/heap_size.h"
#include "core/memory/marker.h"
#include "core/memory/remembered_set.h"
#include "core/memory/roots.h"
#include "core/memory/sweeper.h"
#include "core/memory/weak_references.h"
#include "gorvel/numeric.h"

namespace gorvel::core {
namespace {

constexpr int32_t HostClockMask = (1 << 30) - 1;
// Asked for on top of the forwarding blocks that are missing.
constexpr uint64_t ForwardingGrowthMargin = 80000;

void increase(int32_t& statistic, int32_t amount) { statistic = wrappingAdd(statistic, amount); }

int32_t millisecondsSince(int32_t start) { return (host::ioMillisecondClock() - start) & HostClockMask; }

void tenureSurvivors() {
    forgetRememberedObjects();
    heap.youngStart = heap.freeBlock;
}

void growForForwarding(uint32_t blocksWanted) {
    const uint32_t capacity = forwardingCapacity<ForwardingBlock>();
    if (capacity < blocksWanted)
        growHeap(uint64_t{blocksWanted - capacity} * sizeof(ForwardingBlock) + ForwardingGrowthMargin);
}

// The forwarding reserve grows with the number of objects. In a heap that cannot grow, it would otherwise
// swallow the very bytes that the low-space threshold has kept for the image.
void keepFree(uint32_t bytes) {
    if (freeBytes() >= bytes) return;
    heap.forwardingReserve = heap.memoryLimit - heap.freeBlock - bytes;
    placeFreeBlock(heap.freeBlock);
}

// Answers the number of survivors.
uint32_t reclaim(Generation generation) {
    const Rearrangement rearrangement;
    const Survivors survivors = markAllRoots(generation);
    clearDeadWeakRefs(survivors);
    flushCachesFrom(heap.youngStart);
    if (generation == Generation::All) heap.forwardingReserve = survivors.count;

    Address compStart = sweepHeap(survivors, generation);
    if (generation == Generation::All && compStart != heap.freeBlock) growForForwarding(survivors.count);
    // Without a single forwarding block, the gaps are left to a later collection.
    do {
        compStart = compactPass(compStart);
    } while (compStart != heap.freeBlock && forwardingCapacity<ForwardingBlock>() > 0);

    heap.allocationCount = 0;
    return survivors.count;
}

}  // namespace

void collectYoung() {
    // Saving the registers enters one object at most, for which a set that is not full still has room.
    if (isRememberedSetFull()) {
        increase(heap.statistics.rememberedSetOverflows, 1);
        return collectAll();
    }

    parkRegisters(false);
    const int32_t start = host::ioMillisecondClock();
    const uint32_t survivors = reclaim(Generation::Young);
    increase(heap.statistics.incrementalCollections, 1);
    increase(heap.statistics.incrementalCollectionMilliseconds, millisecondsSince(start));

    if (int64_t{survivors} > heap.tenuringThreshold) {
        increase(heap.statistics.tenurings, 1);
        tenureSurvivors();
    }
    unparkRegisters();
    shrinkHeap();
}

void collectAll() {
    parkRegisters(true);
    const int32_t start = host::ioMillisecondClock();
    forgetRememberedObjects();
    heap.youngStart = memoryStart;
    const uint32_t freeBefore = freeBytes();
    reclaim(Generation::All);
    keepFree(freeBefore);
    increase(heap.statistics.fullCollections, 1);
    increase(heap.statistics.fullCollectionMilliseconds, millisecondsSince(start));

    tenureSurvivors();
    unparkRegisters();
    shrinkHeap();
}

}  // namespace gorvel::core
