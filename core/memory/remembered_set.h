// The write barrier. An incremental collection looks at no old object but those that are remembered here.
#pragma once

#include <cstdint>

#include "core/memory/heap.h"

namespace gorvel::core {

// Enters an old object that is not yet remembered. A full set ignores it: the next collection is a full one.
void remember(Oop object);
uint32_t rememberedCount();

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

// For an object that has a class word.
inline void storeClassWord(Oop object, Oop aClass) {
    classWordOf(object) = aClass | headerTypeOf(headerOf(object));
    storeCheck(object, aClass);
}

}  // namespace gorvel::core
