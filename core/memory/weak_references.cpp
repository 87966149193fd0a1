// Clearing the weak references to dead objects.
#include "core/memory/weak_references.h"

#include "core/interpreter/fatal_error.h"
#include "core/interpreter/interrupts.h"
#include "core/memory/heap_walk.h"

namespace gorvel::core {
namespace {

bool isDead(Oop oop) { return !isSmallInteger(oop) && oop >= heap.youngStart && !isMarked(oop); }

void clearDeadSlotsOf(Oop object) {
    if (formatOf(object) != Format::Weak || !isMarked(object)) return;
    for (Oop& slot : wordsOf(object).subspan(fixedFieldsOfWeak(object))) {
        if (!isDead(slot)) continue;
        slot = heap.nilObject;
        ++interrupts.finalizationCount;
        forceInterruptCheck();
    }
}

}  // namespace

uint32_t fixedFieldsOfWeak(Oop object) {
    if (formatOf(object) != Format::Weak) fatalError("Called fixedFieldsOfWeak: with a non-weak oop");
    return fixedFieldCount(object);
}

void clearDeadWeakRefs(const Survivors& survivors) {
    if (survivors.firstWeak == 0) return;
    if (survivors.addresses != nullptr) return survivors.addresses->forEach(clearDeadSlotsOf);
    forEachObjectIn(survivors.firstWeak - extraHeaderBytes(survivors.firstWeak),
                    survivors.lastWeak + chunkByteSize(survivors.lastWeak), clearDeadSlotsOf);
}

}  // namespace gorvel::core
