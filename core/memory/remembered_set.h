// The write barrier. An incremental collection looks at no old object but those that are remembered here.
#pragma once

#include <cstdint>
#include <span>

#include "core/memory/heap.h"

namespace gorvel::core {

constexpr uint32_t RememberedSetCapacity = 2500;

// Enters an old object that is not yet remembered. A full set ignores it: the next collection is a full one.
void remember(Oop object);
// The same for an object whose header is kept elsewhere for the moment.
void remember(Oop object, uint32_t& header);

uint32_t rememberedCount();
std::span<const Oop> rememberedObjects();
// A full set may have missed objects.
inline bool isRememberedSetFull() { return rememberedCount() == RememberedSetCapacity; }

// Empties the set, and clears the root bits of its objects.
void forgetRememberedObjects();
// Empties the set of a heap that is gone.
void resetRememberedSet();

inline void rememberIfOld(Oop object) {
    if (object < heap.youngStart && (headerOf(object) & RootBit) == 0) remember(object);
}

// Must accompany every store of `value` into an object that may be old.
inline void storeCheck(Oop object, Oop value) {
    if (!isSmallInteger(value) && value >= heap.youngStart) rememberIfOld(object);
}

inline void storeField(Oop object, FieldIndex auto index, Oop value) {
    initField(object, index, value);
    storeCheck(object, value);
}

inline void storeWellKnown(WellKnown which, Oop value) { storeField(heap.wellKnownObjects, which, value); }

// The barrier for all of an object's references at once.
void storeCheckAll(Oop object);

// For an object that has a class word.
inline void storeClassWord(Oop object, Oop aClass) {
    classWordOf(object) = aClass | headerTypeOf(headerOf(object));
    storeCheck(object, aClass);
}

}  // namespace gorvel::core
