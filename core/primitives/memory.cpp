// Primitives on the object memory: collection, exchange, enumeration, snapshots, segments and its parameters.
#include <algorithm>

#include "core/host.h"
#include "core/image/image_file.h"
#include "core/image/segment.h"
#include "core/interpreter/caches.h"
#include "core/memory/collector.h"
#include "core/memory/exchange.h"
#include "core/memory/heap_walk.h"
#include "core/memory/remembered_set.h"
#include "core/primitives/protocol.h"

namespace gorvel::core {
namespace {

// ---- Space

void answerAvailableBytes(bool includePageFile) {
    // The sum is made in 64 bits and cut off at MaxSmallInteger, so a large amount of host memory
    // is answered as that limit and not as a large integer object.
    answerInteger(std::min<int64_t>(int64_t{freeBytes()} + host::memoryBytesAvailable(includePageFile),
                                    MaxSmallInteger));
}

// Counts the page file in its answer, which the incremental collection leaves out.
void primitiveFullCollection() {
    collectYoung();
    collectAll();
    answerAvailableBytes(true);
}

void primitiveIncrementalCollection() {
    collectYoung();
    answerAvailableBytes(false);
}

// Without an argument this is the heap's own free space alone. With a Boolean, host memory is
// added, and the Boolean says whether the page file counts. Any other object fails in
// truthValueOf, after which the answer does nothing.
void primitiveFreeBytes() {
    if (registers.argumentCount == 0) return answerInteger(freeBytes());
    if (check(registers.argumentCount == 1)) answerAvailableBytes(truthValueOf(argument(0)));
}

// A failure sets the threshold too: to 0.
void primitiveLowSpaceThreshold() {
    // makeSpaceForBody adds the threshold to an unsigned total, so a negative argument such as -1
    // is raised to 0 here and cannot turn into an enormous demand.
    heap.lowSpaceThreshold = std::max(smallValueOf(argument(0)), 0);
    answerReceiver();
}

// ---- Exchange and enumeration

template <ExchangeKind Kind>
void primitiveExchange() {
    // answerReceiver only drops the argument, so the answer is whatever the receiver's stack slot
    // holds once the exchange is done.
    if (check(exchangeIdentities(receiver(), argument(0), Kind))) answerReceiver();
}

void primitiveFirstObject() { answer(firstLiveObject()); }

// A SmallInteger has no body in the heap to step on from, so it fails. The end of the heap is no
// failure: it answers the SmallInteger 0, which cannot be mistaken for an object found by the
// walk.
void primitiveNextObject() {
    if (!check(!isSmallInteger(receiver()))) return;
    const Oop next = objectFollowing(receiver());
    answer(next != 0 ? next : tagInteger(0));
}

// To the image, nil stands for "none", so it is never found.
void answerInstanceFrom(Oop object, Oop aClass) {
    while (object != 0 && classOfObjectBody(object) != aClass) object = objectFollowing(object);
    // Running off the end of the heap fails the primitive, which is how the image learns that
    // there are no more instances. A search that meets nil fails there and does not go on past it.
    if (check(object != 0 && object != heap.nilObject)) answer(object);
}

void primitiveFirstInstance() { answerInstanceFrom(firstLiveObject(), receiver()); }

// The receiver is both the place to go on from and the sample whose class is sought, so the image
// walks all instances by sending this to each answer in turn.
void primitiveNextInstance() {
    if (check(!isSmallInteger(receiver())))
        answerInstanceFrom(objectFollowing(receiver()), classOfObject(receiver()));
}

void primitiveWellKnownObjects() { answer(heap.wellKnownObjects); }

// ---- Snapshots and segments. Segment arrays shrink, which the indexed-access cache must not outlast.

void primitiveSnapshot() { snapshotImage(true); }
void primitiveSnapshotWithoutType() { snapshotImage(false); }

void primitiveStoreSegment() {
    check(storeSegment(argument(0), argument(1), argument(2)));
    // Flushed whether or not the segment was stored, so that no path leaves an old array size in
    // the cache.
    flushIndexedAccessCache();
    answerReceiver();
}

void primitiveLoadSegment() {
    const Oop roots = loadSegment(argument(0), argument(1));
    flushIndexedAccessCache();
    // loadSegment reports failure as 0, which must not reach the stack as an object.
    if (check(roots != 0)) answer(roots);
}

// ---- Parameters

enum class Parameter {
    // The numbers are the indices that the image passes, so a new parameter must not shift an
    // existing one. Nothing is named from 12 to 20.
    OldSpaceSize = 1,
    UsedSize,
    HeapSize,
    AllocationCount,
    AllocationsBetweenGCs,
    TenuringThreshold,
    FullCollections,
    FullCollectionMilliseconds,
    IncrementalCollections,
    IncrementalCollectionMilliseconds,
    Tenurings,
    RememberedCount = 21,
    RememberedSetOverflows,
    ImageParameter,
    ShrinkThreshold,
    GrowHeadroom,
};

// The last two can be read only together with all the others.
constexpr auto LastSingleParameter = static_cast<int32_t>(Parameter::ImageParameter);
// This is the highest index, 25, and not the number of names: the array of all parameters keeps an
// element for each index in the gap.
constexpr auto ParameterCount = static_cast<int32_t>(Parameter::GrowHeadroom);

int64_t parameterValue(Parameter parameter) {
    const HeapStatistics& statistics = heap.statistics;
    switch (parameter) {
    // The three sizes all start at memoryStart, so they overlap: the used size includes old space,
    // and must not be added to it.
    case Parameter::OldSpaceSize: return heap.youngStart - memoryStart;
    case Parameter::UsedSize: return heap.freeBlock - memoryStart;
    case Parameter::HeapSize: return heap.endOfMemory - memoryStart;
    case Parameter::AllocationCount: return heap.allocationCount;
    case Parameter::AllocationsBetweenGCs: return heap.allocationsBetweenGCs;
    case Parameter::TenuringThreshold: return heap.tenuringThreshold;
    case Parameter::FullCollections: return statistics.fullCollections;
    case Parameter::FullCollectionMilliseconds: return statistics.fullCollectionMilliseconds;
    case Parameter::IncrementalCollections: return statistics.incrementalCollections;
    case Parameter::IncrementalCollectionMilliseconds: return statistics.incrementalCollectionMilliseconds;
    case Parameter::Tenurings: return statistics.tenurings;
    case Parameter::RememberedCount: return rememberedCount();
    case Parameter::RememberedSetOverflows: return statistics.rememberedSetOverflows;
    case Parameter::ImageParameter: return imageSettings.imageParameter;
    case Parameter::ShrinkThreshold: return heap.shrinkThreshold;
    case Parameter::GrowHeadroom: return heap.growHeadroom;
    }
    // Indices in the gap, and those out of range, end here. primitiveParameter relies on it, as it
    // reads a parameter before it has checked the index.
    return 0;
}

// The value is tagged and no object is made, so answerAllParameters can hold its new array in a
// local variable while it calls this.
Oop readParameter(int32_t index) {
    return tagInteger(static_cast<int32_t>(parameterValue(Parameter{index})));
}

// Only the cases listed can be written. A refused value fails the primitive and leaves the setting
// as it was.
void writeParameter(Parameter parameter, int32_t value) {
    switch (parameter) {
    case Parameter::AllocationsBetweenGCs: heap.allocationsBetweenGCs = value; break;
    case Parameter::TenuringThreshold: heap.tenuringThreshold = value; break;
    case Parameter::ImageParameter: imageSettings.imageParameter = value; break;
    case Parameter::ShrinkThreshold:
        if (check(value > 0)) heap.shrinkThreshold = value;
        break;
    case Parameter::GrowHeadroom:
        if (check(value > 0)) heap.growHeadroom = value;
        break;
    // Sizes, counts and times are read-only, and unknown indices come here too.
    default: failPrimitive();
    }
}

void answerAllParameters() {
    const Oop array = newInstance(wellKnown(WellKnown::ArrayClass), ParameterCount);
    for (int32_t index = 1; index <= ParameterCount; ++index)
        initField(array, index - 1, readParameter(index));
    // Fields count from 0 and parameters from 1, so parameter 21 is in field 20, and field 11, for
    // the unnamed 12, holds 0.
    answer(array);
}

// Reads all, reads one, or writes one and answers what it was.
void primitiveParameter() {
    if (registers.argumentCount == 0) return answerAllParameters();
    const int32_t index = smallValueOf(argument(0));
    // Read before any write, since the old value is the answer. An argument that is no
    // SmallInteger gives index 0, which names nothing, so writeParameter changes nothing for it.
    const Oop oldValue = readParameter(index);
    // Index 24 fails here when read alone, yet with a second argument it is written and its old
    // value answered.
    if (registers.argumentCount == 1)
        check(index >= 1 && index <= LastSingleParameter);
    else if (check(registers.argumentCount == 2 && isSmallInteger(argument(1))))
        writeParameter(Parameter{index}, untagInteger(argument(1)));
    answer(oldValue);
}

}  // namespace

std::span<const PrimitiveRow> memoryPrimitives() {
    static constexpr PrimitiveRow rows[] = {
        {72, 1, primitiveExchange<ExchangeKind::OneWay>},
        {77, 0, primitiveFirstInstance},
        {78, 0, primitiveNextInstance},
        {97, 0, primitiveSnapshot},
        {98, 3, primitiveStoreSegment},
        {99, 2, primitiveLoadSegment},
        {112, AnyArgumentCount, primitiveFreeBytes},
        {125, 1, primitiveLowSpaceThreshold},
        {128, 1, primitiveExchange<ExchangeKind::TwoWay>},
        {129, 0, primitiveWellKnownObjects},
        {130, 0, primitiveFullCollection},
        {131, 0, primitiveIncrementalCollection},
        {138, 0, primitiveFirstObject},
        {139, 0, primitiveNextObject},
        {247, 0, primitiveSnapshotWithoutType},
        {254, AnyArgumentCount, primitiveParameter},
    };
    // The rows are static, so the span stays valid after the return.
    return rows;
}

}  // namespace gorvel::core
