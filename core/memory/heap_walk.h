// Walking the heap in address order.
#pragma once

#include "core/memory/heap.h"

namespace gorvel::core {

// Visits the objects in [start, end), which are both boundaries between chunks.
template <class Visitor>
void forEachObjectIn(Address start, Address end, Visitor visit) {
    for (Address chunk = start; chunk < end;) {
        const uint32_t first = wordAt(chunk);
        if (isFreeWord(first)) {
            chunk += sizeOfFreeWord(first);
            continue;
        }
        const Oop object = chunk + extraBytesOfHeader(first);
        chunk = object + chunkByteSize(object);
        visit(object);
    }
}

// The visitor must not allocate.
template <class Visitor>
void forEachObject(Visitor visit) {
    forEachObjectIn(memoryStart, heap.freeBlock, visit);
}

Oop firstLiveObject();
// 0 after the last object.
Oop objectFollowing(Oop object);

// Ends the program unless the word lies inside the heap.
uint32_t readWordChecked(Address address);

// Whether any word can pass for a SmallInteger, or for an object with the format that its class prescribes.
bool checkOopSane(Oop oop);

}  // namespace gorvel::core
