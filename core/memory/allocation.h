// Allocation: objects are cut from the bottom of the one free chunk.
//
// Whatever allocates may collect, and so move every object. The interpreter's registers must be up to date
// before, and a reference that is needed afterwards must lie on the stack or on the GC-safe stack.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/memory/heap.h"

namespace gorvel::core {

// Overflow is a fatal error.
void pushGcSafeRef(Oop oop);
inline Oop popGcSafeRef() { return heap.gcSafeOopStack[--heap.gcSafeCount]; }

// Keeps a reference up to date across allocations for as long as it is in scope.
class Rooted {
public:
    explicit Rooted(Oop oop) : index_(heap.gcSafeCount) { pushGcSafeRef(oop); }
    Rooted(const Rooted&) = delete;
    Rooted& operator=(const Rooted&) = delete;
    ~Rooted() { heap.gcSafeCount = index_; }

    Oop get() const { return heap.gcSafeOopStack[index_]; }

private:
    uint32_t index_;
};

// Collects, then grows the heap, until that many bytes are free. Answers whether they are.
bool ensureFreeSpace(uint64_t bytes);

// Whether a chunk can be taken with no collection due and no call on the low-space reserve.
inline bool hasRoomFor(uint32_t bytes) {
    return heap.allocationCount < heap.allocationsBetweenGCs &&
           freeBytes() >= bytes + heap.lowSpaceThreshold + WordSize;
}

// The slow path of every allocation: afterwards a chunk of that size can be taken, or the program has ended.
void makeRoomFor(uint64_t bytes);

// While this is set, makeRoomFor calls it in place of the collection that is due, and a newly loaded image
// finds one due at every allocation. Tests use it to move all objects as often as they may move.
inline void (*substituteCollection)() = nullptr;

inline Address takeChunk(uint32_t bytes) {
    const Address chunk = heap.freeBlock;
    const Address rest = chunk + bytes;
    const uint32_t restSize = heap.endOfMemory - rest;
    heap.freeBlock = rest;
    ++heap.allocationCount;
    wordAt(rest) = restSize | HeaderTypeFree;
    return chunk;
}

// The next identity hash, in its place in a header.
inline uint32_t nextHashBits() {
    constexpr uint32_t Multiplier = 27181;
    constexpr uint32_t Increment = 13849;
    heap.lastHash = (heap.lastHash * Multiplier + Increment) & UINT16_MAX;
    return heap.lastHash << HashShift & HashBits;
}

// The most that an object below BigObjectSize takes from the free chunk.
constexpr uint32_t roomForSmallInstance(uint32_t byteSize) { return byteSize + WordSize; }

// The fast path of newSmallInstance, for a caller that has seen to the room. Moves nothing.
inline Oop placeSmallInstance(Oop aClass, uint32_t byteSize) {
    const ClassFormatWord format{aClass};
    const uint32_t header = format.headerTemplate() | byteSize | nextHashBits();
    if (format.compactIndex() != 0) {
        const Oop object = takeChunk(byteSize);
        headerOf(object) = header | HeaderTypeShort;
        return object;
    }
    const Oop object = takeChunk(byteSize + WordSize) + WordSize;
    classWordOf(object) = aClass | HeaderTypeClass;
    headerOf(object) = header | HeaderTypeClass;
    return object;
}

// `byteSize` counts the base header and is below BigObjectSize. The caller sets every field.
Oop newSmallInstance(Oop aClass, uint32_t byteSize);
Oop newSmallInstanceFilled(Oop aClass, uint32_t byteSize, uint32_t fill);

// An instance with `count` indexed elements, its references nil and its raw data 0.
Oop newInstance(Oop aClass, uint32_t count);
// Unless `shouldFill` is set, the caller sets the fields before it allocates again.
Oop newInstanceWithFill(Oop aClass, uint32_t count, bool shouldFill, uint32_t fill);

// A String of these characters. `text` must not lie in the heap.
Oop newString(std::string_view text);

// A shallow copy with an identity hash of its own.
Oop copyObject(Oop object);

}  // namespace gorvel::core
