// The references that lie outside the heap, and how the interpreter steps aside while objects move.
#pragma once

#include "core/interpreter/registers.h"
#include "core/memory/heap.h"

namespace gorvel::core {

// The visitor gets each root as an `Oop&`. Any of them may hold a SmallInteger.
template <class Visitor>
void forEachRoot(Visitor visit) {
    for (Oop* root :
         {&heap.wellKnownObjects, &registers.activeMethod, &registers.messageSelector, &registers.newMethod,
          &registers.methodClass, &registers.lookupClass, &registers.receiverClass, &registers.activeProcess,
          &registers.activeStackChunk, &heap.nilObject, &heap.falseObject, &heap.trueObject})
        visit(*root);
    for (Oop& root : std::span{heap.gcSafeOopStack}.first(heap.gcSafeCount)) visit(root);
}

// The registers that point into objects cannot be remapped, so they wait in the active process as numbers.
void parkRegisters(bool isFullCollection);
void unparkRegisters();

// Empties whatever the interpreter has cached about the objects from `start` on.
void flushCachesFrom(Address start);

// While one of these exists, isHeapBeingRearranged() holds.
class Rearrangement {
public:
    Rearrangement();
    Rearrangement(const Rearrangement&) = delete;
    Rearrangement& operator=(const Rearrangement&) = delete;
    ~Rearrangement();
};

}  // namespace gorvel::core
