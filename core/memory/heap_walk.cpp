// Finding objects by address, and telling them from what only looks like one.
#include "core/memory/heap_walk.h"

#include <cstring>

#include "core/interpreter/fatal_error.h"

namespace gorvel::core {
namespace {

Oop firstObjectFrom(Address chunk) {
    while (chunk < heap.freeBlock) {
        const uint32_t first = wordAt(chunk);
        if (!isFreeWord(first)) return chunk + extraBytesOfHeader(first);
        chunk += sizeOfFreeWord(first);
    }
    return 0;
}

// Whether the header words and the fields that a header at this address claims lie inside the heap.
bool liesInHeap(Oop oop) {
    // These tests come first because headerOf reads the word at this address.
    if (oop % WordSize != 0 || oop < memoryStart || oop >= heap.endOfMemory) return false;
    const uint32_t header = headerOf(oop);
    if (headerTypeOf(header) != impliedHeaderType(header)) return false;
    // Extra header words lie below the object, so an object at memoryStart itself can have none.
    if (oop - memoryStart < extraBytesOfHeader(header)) return false;
    const uint32_t size = chunkByteSize(oop);
    // Comparing with the bytes left, instead of adding size to oop, cannot wrap around. With 100
    // bytes left, a size of 96 passes and 100 does not.
    return size >= WordSize && size < heap.endOfMemory - oop;
}

}  // namespace

Oop firstLiveObject() {
    const Oop first = firstObjectFrom(memoryStart);
    if (first == 0) fatalError("heap is empty");
    return first;
}

Oop objectFollowing(Oop object) { return firstObjectFrom(object + chunkByteSize(object)); }

uint32_t readWordChecked(Address address) {
    if (address < memoryStart) fatalError("bad address: negative");
    // The last word that may be read starts WordSize below endOfMemory.
    if (address > heap.endOfMemory - WordSize) fatalError("bad address: past end of heap");
    uint32_t word = 0;
    std::memcpy(&word, pointerTo<std::byte>(address), sizeof word);
    return word;
}

bool checkOopSane(Oop oop) {
    if (isSmallInteger(oop)) return true;
    if (!liesInHeap(oop)) return false;
    // classOfObjectBody relies on the index lying within the table, so an arbitrary word has to be
    // tested first.
    if (compactIndexOfHeader(headerOf(oop)) > compactClasses().size()) return false;
    const Oop aClass = classOfObjectBody(oop);
    // The class is as doubtful as the object, so it must pass the same test before its format is
    // read.
    return liesInHeap(aClass) && hasFormatWord(aClass) &&
           baseFormat(ClassFormatWord{aClass}.format()) == baseFormat(formatOf(oop));
}

}  // namespace gorvel::core
