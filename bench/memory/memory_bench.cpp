// Collections and image files, on heaps full of small objects.
#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "bench/harness/suite.h"
#include "core/image/image_file.h"
#include "core/interpreter/registers.h"
#include "core/memory/collector.h"
#include "tests/core/memory/test_heap.h"
#include "tests/support/utilities/files.h"

namespace gorvel::bench {
namespace {

using namespace core;
using namespace test;

constexpr uint32_t Megabyte = 1 << 20;
constexpr uint32_t LargeHeap = 100 * Megabyte;

// Points and Rectangles, with short Strings for leaves: 14 bytes to an object.
Oop newTree(int depth, Oop rectangleClass) {
    // A tree of depth 10 has 2047 objects, 1024 of them Strings. The node is held as a bare Oop
    // while its children are allocated, so no collection may move objects meanwhile; fillHeap
    // raises allocationsBetweenGCs for that.
    if (depth == 0) return newInstance(wellKnown(WellKnown::StringClass), 10);
    const Oop node = newInstance(depth % 2 != 0 ? wellKnown(WellKnown::PointClass) : rectangleClass, 0);
    for (const int side : {0, 1}) initField(node, side, newTree(depth - 1, rectangleClass));
    return node;
}

// Fills a new heap with that much of old, live objects. Garbage lies below them, so all will have to move.
void fillHeap(uint32_t bytes) {
    constexpr int TreeDepth = 10;
    loadTestHeap(bytes + DefaultHeapRoom);
    heap.allocationsBetweenGCs = INT32_MAX;
    newString("garbage");
    const Oop rectangleClass = classNamed("Rectangle");
    // Each new Array holds a tree and the previous anchor, so the whole chain stays reachable from
    // the last one. The loop may pass the end by part of one such step.
    for (const Address end = heap.freeBlock + bytes; heap.freeBlock < end;)
        setAnchor(newArrayOf({newTree(TreeDepth, rectangleClass), anchor()}));

    forgetRememberedObjects();
    // Everything allocated so far now counts as old. The active stack chunk is among it, so it
    // goes back into the set of remembered objects that was just emptied.
    heap.youngStart = heap.freeBlock;
    rememberIfOld(registers.activeStackChunk);
    heap.allocationsBetweenGCs = Heap{}.allocationsBetweenGCs;
}

Measure fullCollection(uint32_t bytes) {
    return [=] {
        // The heap is filled anew for each sample, outside the timing. A second collection of the
        // same heap would find the garbage gone and nothing to move.
        fillHeap(bytes);
        return timed(collectAll)();
    };
}

double copyOfLargeHeap() {
    const std::vector<char> source(LargeHeap, 1);
    // Filling both vectors touches their pages beforehand, so the copy does not pay for page
    // faults. The two calls after memcpy keep the compiler from dropping a copy that nobody reads.
    std::vector<char> target(LargeHeap, 2);
    return timed([&] {
        std::memcpy(target.data(), source.data(), LargeHeap);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    })();
}

// One collection of 4000 new objects, of which every hundredth survives.
Measure incrementalCollection(uint32_t oldBytes) {
    return [=] {
        constexpr int Collections = 2000;
        constexpr uint32_t Survivors = 40;
        fillHeap(oldBytes);
        // The Array must be rooted and fetched through get() each time, since a collection may
        // move it.
        const Rooted survivors{newObject("Array", Survivors)};
        double seconds = 0;
        for (int round = 0; round < Collections; ++round) {
            for (uint32_t i = 0; heap.allocationCount < heap.allocationsBetweenGCs; ++i) {
                const Oop point = newInstance(wellKnown(WellKnown::PointClass), 0);
                // With 4000 allocations i / 100 runs from 0 to 39, which just fits the Array; a
                // larger allocationsBetweenGCs needs more Survivors. The same slots are used each
                // round, so the previous survivors are let go.
                if (i % 100 == 0) storeField(survivors.get(), i / 100, point);
            }
            // Only the collections are added up; the allocations between them are not timed.
            seconds += timed(collectYoung)();
        }
        return seconds / Collections;
    };
}

// A large heap, and the file to which it has been saved.
class SavedHeap {
public:
    // The heap and the image name are global, which is why the work can be done by static
    // functions. The object itself owns just the directory, and must live as long as the file is
    // used.
    SavedHeap() {
        fillHeap(LargeHeap);
        hostState.imageName = scratch_ / "large.image";
        save();
    }

    static void save() {
        if (!saveImageFile()) throw std::runtime_error("cannot save the image");
    }

    static void load() { loadImageAt(hostState.imageName); }

    static void writePlainly() {
        // The temporary stream closes at the end of the statement, so closing counts towards the
        // time. The file is no longer a saved image afterwards, but each sample makes a new one.
        std::ofstream{hostState.imageName}.write(pointerTo<char>(memoryStart), heap.freeBlock - memoryStart);
    }

    static void readPlainly() {
        const std::unique_ptr<char[]> buffer{new char[LargeHeap]};
        std::ifstream{hostState.imageName}.read(buffer.get(), LargeHeap);
    }

private:
    ScratchDirectory scratch_;
};

Measure withSavedHeap(void (*work)()) {
    return [=] {
        const SavedHeap saved;
        return timed(work)();
    };
}

double peakResidentBytes() {
    const SavedHeap saved;
    SavedHeap::load();
    collectAll();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes.
    return static_cast<double>(usage.ru_maxrss) * 1024;
}

double allowedResidentBytes() {
    // These are the same steps as in peakResidentBytes, so that mostCommitted belongs to the same
    // work.
    const SavedHeap saved;
    SavedHeap::load();
    collectAll();
    return static_cast<double>(hostState.memory.mostCommitted + 32 * Megabyte);
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    // This comes first, since a process never forgets its peak.
    suite.add({"memory/peak resident size", peakResidentBytes, "committed heap + 32 MB", allowedResidentBytes,
               within(1), Unit::Bytes, 1});
    suite.add(
        {"memory/full collection, 100 MB", fullCollection(LargeHeap), "memcpy", copyOfLargeHeap, within(30)});
    // Time in proportion to the size would give a ratio of 10, so 12 leaves a fifth on top.
    suite.add({"memory/full collection, scaling", fullCollection(LargeHeap), "10 MB",
               fullCollection(LargeHeap / 10), within(12)});
    suite.add({"memory/incremental beside 500 MB", incrementalCollection(500 * Megabyte), "beside 5 MB",
               incrementalCollection(5 * Megabyte), within(1.2), Unit::Seconds, 5});
    suite.add({"memory/load 100 MB", withSavedHeap(SavedHeap::load), "plain read",
               withSavedHeap(SavedHeap::readPlainly), within(5), Unit::Seconds, 5});
    suite.add({"memory/save 100 MB", withSavedHeap(SavedHeap::save), "plain write",
               withSavedHeap(SavedHeap::writePlainly), within(5), Unit::Seconds, 5});
}

}  // namespace gorvel::bench
