// The heap's registers, and the objects that the core knows by position.
//
//     memoryStart   youngStart    freeBlock     endOfMemory              memoryLimit
//     | old space   | young space | free chunk  | end marker, reserve for forwarding |
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "core/memory/object.h"

namespace gorvel::core {

struct HeapStatistics {
    int32_t fullCollections = 0;
    int32_t fullCollectionMilliseconds = 0;
    int32_t incrementalCollections = 0;
    int32_t incrementalCollectionMilliseconds = 0;
    int32_t tenurings = 0;
    int32_t rememberedSetOverflows = 0;
};

// The initial values are those that hold after an image has been loaded.
struct Heap {
    Oop nilObject = 0;
    Oop falseObject = 0;
    Oop trueObject = 0;
    Oop wellKnownObjects = 0;

    Address youngStart = 0;
    Address freeBlock = 0;
    Address endOfMemory = 0;
    Address memoryLimit = 0;
    uint32_t forwardingReserve = 0;

    int32_t allocationCount = 0;
    int32_t allocationsBetweenGCs = 4000;
    int32_t tenuringThreshold = 2000;
    uint32_t lowSpaceThreshold = 0;
    uint32_t growHeadroom = 4 << 20;
    uint32_t shrinkThreshold = 8 << 20;
    uint32_t lastHash = 0;

    // Roots of every collection, which keep references safe across an allocation.
    std::array<Oop, GcSafeStackCapacity> gcSafeOopStack{};
    uint32_t gcSafeCount = 0;

    HeapStatistics statistics;
};

inline Heap heap;

inline uint32_t freeBytes() { return heap.endOfMemory - heap.freeBlock; }
inline Oop booleanObject(bool flag) { return flag ? heap.trueObject : heap.falseObject; }

enum class WellKnown {
    Nil = 0,
    False = 1,
    True = 2,
    SchedulerAssociation = 3,
    WordArrayClass = 4,
    SmallIntegerClass = 5,
    StringClass = 6,
    ArrayClass = 7,
    FloatClass = 9,
    FrameHandleClass = 10,
    ClosureClass = 11,
    PointClass = 12,
    LargePositiveIntegerClass = 13,
    DisplayForm = 14,
    MessageClass = 15,
    MethodClass = 16,
    LowSpaceSemaphore = 17,
    SemaphoreClass = 18,
    CharacterClass = 19,
    NotUnderstoodSelector = 20,
    CannotReturnSelector = 21,
    InputSemaphore = 22,
    SpecialSelectors = 23,
    CharacterTable = 24,
    MustBeBooleanSelector = 25,
    ByteArrayClass = 26,
    LiveProcessClass = 27,
    CompactClasses = 28,
    TimerSemaphore = 29,
    InterruptSemaphore = 30,
    CannotInterpretSelector = 34,
    SuspendedProcessClass = 35,
    StackChunkClass = 36,
    BoxClass = 37,
    ExternalObjects = 38,
    FinalizationSemaphore = 41,
    LargeNegativeIntegerClass = 42,
    ModuleObject43 = 43,
    ModuleObject44 = 44,
    ModuleObject45 = 45,
    ModuleObject46 = 46,
    ModuleObject47 = 47,
    UnwindSelector = 48,
    Count
};

inline Oop wellKnown(WellKnown which) { return fieldOf(heap.wellKnownObjects, which); }

// The class with compact index i is element i - 1.
inline std::span<const Oop> compactClasses() { return referencesOf(wellKnown(WellKnown::CompactClasses)); }

// The loader, the allocator and class changes let no object have a compact index that names no class, so the
// class of an object is read without a bound.
inline bool namesCompactClass(uint32_t compactIndex) {
    const std::span<const Oop> classes = compactClasses();
    return compactIndex >= 1 && compactIndex <= classes.size() && classes[compactIndex - 1] != heap.nilObject;
}

inline Oop classOfObjectBody(Oop object) {
    const uint32_t compactIndex = compactIndexOfHeader(headerOf(object));
    if (compactIndex == 0) return classInClassWord(object);
    assert(compactIndex <= compactClasses().size());
    return fieldOf(wellKnown(WellKnown::CompactClasses), size_t{compactIndex} - 1);
}

inline Oop classOfObject(Oop oop) {
    return isSmallInteger(oop) ? wellKnown(WellKnown::SmallIntegerClass) : classOfObjectBody(oop);
}

inline bool isInstanceOf(Oop oop, WellKnown aClass) {
    return !isSmallInteger(oop) && classOfObjectBody(oop) == wellKnown(aClass);
}

// The fields that precede the indexed part.
inline uint32_t fixedFieldCount(Oop object) {
    const Format format = formatOf(object);
    if (format == Format::Indexed || !isPointerFormat(format)) return 0;
    const uint32_t all = pointerSlotCount(object);
    if (!isIndexableFormat(format)) return all;
    const uint32_t fixed = ClassFormatWord{classOfObjectBody(object)}.fixedFieldCount();
    return fixed < all ? fixed : all;
}

}  // namespace gorvel::core
