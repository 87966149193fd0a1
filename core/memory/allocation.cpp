// Instantiation and copying, and what happens when the free chunk runs short.
#include "core/memory/allocation.h"

#include <algorithm>
#include <cstring>

#include "core/interpreter/fatal_error.h"
#include "core/interpreter/interrupts.h"
#include "core/interpreter/registers.h"
#include "core/memory/collector.h"
#include "core/memory/heap_size.h"

namespace gorvel::core {
namespace {

// A full collection that frees hardly more than was asked for would soon be followed by the next.
constexpr uint64_t FullCollectionMargin = 15000;

// The threshold is dropped, so that the image gets the reserve to react with, and is told only once.
void raiseLowSpace() {
    interrupts.signalLowSpace = true;
    heap.lowSpaceThreshold = 0;
    forceInterruptCheck();
}

// Answers where `survivor` is once a chunk of that size can be taken.
Oop makeRoomKeeping(Oop survivor, uint64_t bytes) {
    // The 64-bit comparison comes first, so that the cast cannot cut off high bits: 2^32 + 16
    // bytes would otherwise be taken for 16.
    if (bytes < freeBytes() && hasRoomFor(static_cast<uint32_t>(bytes))) [[likely]]
        return survivor;
    const Rooted rooted{survivor};
    makeRoomFor(bytes);
    return rooted.get();
}

// The size and class words lie before the base header, and the reference points at the base
// header. The class is used only after room has been made, from its possibly new place.
Oop newBigInstance(Oop aClass, uint64_t byteSize) {
    constexpr uint32_t ExtraBytes = extraBytesOfHeader(HeaderTypeBig);
    aClass = makeRoomKeeping(aClass, byteSize + ExtraBytes);
    const auto size = static_cast<uint32_t>(byteSize);
    const Oop object = takeChunk(size + ExtraBytes) + ExtraBytes;
    sizeWordOf(object) = size | HeaderTypeBig;
    classWordOf(object) = aClass | HeaderTypeBig;
    headerOf(object) = ClassFormatWord{aClass}.headerTemplate() | nextHashBits() | HeaderTypeBig;
    return object;
}

Oop newUnfilledInstance(Oop aClass, uint32_t count) {
    const ClassFormatWord format{aClass};
    const bool holdsBytes = isByteFormat(format.format());
    // Bytes are padded to whole words: with a mask of 3, a count of 5 leaves 3 unused and the body
    // takes 8.
    const uint32_t unusedBytes = holdsBytes ? -count & UnusedBytesBits : 0;
    // The size is worked out in 64 bits, so a huge count reaches makeRoomFor without wrapping.
    const uint64_t bodySize = holdsBytes ? uint64_t{count} + unusedBytes : uint64_t{count} * WordSize;
    const uint64_t byteSize = format.fixedByteSize() + bodySize;
    const Oop object = byteSize < BigObjectSize ? newSmallInstance(aClass, static_cast<uint32_t>(byteSize))
                                                : newBigInstance(aClass, byteSize);
    headerOf(object) |= unusedBytes << FormatShift;
    return object;
}

void fillFields(Oop object, uint32_t fill) {
    constexpr size_t WordsPerStep = 4;
    // Whole steps come first and the remainder after them: 10 words take two steps and leave 2.
    std::span<uint32_t> rest = wordsOf(object);
    for (; rest.size() >= WordsPerStep; rest = rest.subspan(WordsPerStep))
        std::fill_n(rest.data(), WordsPerStep, fill);
    std::ranges::fill(rest, fill);
}

}  // namespace

void pushGcSafeRef(Oop oop) {
    if (heap.gcSafeCount >= heap.gcSafeOopStack.size()) fatalError("GC-safe reference stack overflow");
    heap.gcSafeOopStack[heap.gcSafeCount++] = oop;
}

// Goes from the cheapest means to the dearest: a young collection, a full one, then a larger heap.
bool ensureFreeSpace(uint64_t bytes) {
    collectYoung();
    if (freeBytes() >= bytes) return true;
    // While low space is already signalled, nothing beyond the young collection is tried.
    if (interrupts.signalLowSpace) return false;

    collectAll();
    if (freeBytes() >= bytes + FullCollectionMargin) return true;

    const uint64_t wanted = bytes + heap.growHeadroom;
    if (wanted > freeBytes()) growHeap(wanted - freeBytes());
    // The margin counts here too, so the answer can be false with the bytes free but little to
    // spare.
    return freeBytes() >= bytes + FullCollectionMargin;
}

[[gnu::noinline]] void makeRoomFor(uint64_t bytes) {
    if (heap.allocationCount >= heap.allocationsBetweenGCs)
        substituteCollection != nullptr ? substituteCollection() : collectYoung();

    // The free chunk always keeps the word that holds its size.
    const uint64_t needed = bytes + WordSize;
    // Missing the reserve only raises the low-space signal, while missing `needed` ends the
    // program. If 104 bytes are needed and the threshold is 1000, then 600 free bytes give the
    // signal and 50 the fatal error.
    const uint64_t comfortable = needed + heap.lowSpaceThreshold;
    if (freeBytes() < comfortable && !ensureFreeSpace(comfortable)) raiseLowSpace();
    if (freeBytes() < needed) fatalError("out of memory");
}

Oop newSmallInstance(Oop aClass, uint32_t byteSize) {
    // A compact class is given by an index in the header, so its instances take no extra word for
    // the class.
    const bool isCompact = ClassFormatWord{aClass}.compactIndex() != 0;
    return placeSmallInstance(makeRoomKeeping(aClass, isCompact ? byteSize : byteSize + WordSize), byteSize);
}

Oop newSmallInstanceFilled(Oop aClass, uint32_t byteSize, uint32_t fill) {
    const Oop object = newSmallInstance(aClass, byteSize);
    fillFields(object, fill);
    return object;
}

[[gnu::flatten]] Oop newInstance(Oop aClass, uint32_t count) {
    const Oop object = newUnfilledInstance(aClass, count);
    // nilObject is read after the allocation, which may have moved it.
    fillFields(object, isPointerFormat(formatOf(object)) ? heap.nilObject : 0);
    return object;
}

// `fill` is a plain word taken before the allocation, so a collection does not update it if it is
// a reference.
[[gnu::flatten]] Oop newInstanceWithFill(Oop aClass, uint32_t count, bool shouldFill, uint32_t fill) {
    const Oop object = newUnfilledInstance(aClass, count);
    if (shouldFill) fillFields(object, fill);
    return object;
}

// The characters are copied after the allocation, which is why a text inside the heap could have
// moved away by then.
Oop newString(std::string_view text) {
    const Oop string = newInstance(wellKnown(WellKnown::StringClass), static_cast<uint32_t>(text.size()));
    std::ranges::copy(text, bytesOf(string).begin());
    return string;
}

Oop copyObject(Oop object) {
    // The active chunk's size in use is known only to the register until it is written out, and
    // the copy takes its stack pointer from the chunk.
    if (object == registers.activeStackChunk) saveStackPointer();
    const uint32_t extraBytes = extraHeaderBytes(object);
    object = makeRoomKeeping(object, extraBytes + chunkByteSize(object));

    // The size is read again, since a collection may have trimmed a stack chunk.
    const uint32_t bytes = extraBytes + chunkByteSize(object);
    const Address chunk = takeChunk(bytes);
    // The copy starts at the extra header words, so the size and class words come along with the
    // body.
    std::memcpy(pointerTo(chunk), pointerTo(object - extraBytes), bytes);
    const Oop copy = chunk + extraBytes;
    // The old hash must be cleared before the new one is merged in, or their bits would mix. The
    // root mark belongs to the original alone.
    headerOf(copy) = (headerOf(copy) & ~(HashBits | RootBit)) | nextHashBits();
    return copy;
}

}  // namespace gorvel::core
