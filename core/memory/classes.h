// Questions about classes.
#pragma once

#include <string_view>

#include "core/memory/heap.h"

namespace gorvel::core {

// Whether the allocator can make sound instances of this.
inline bool isInstantiable(Oop oop) {
    if (!hasFields(oop, static_cast<uint32_t>(ClassField::Format) + 1)) return false;
    const ClassFormatWord format{oop};
    if (!isSmallInteger(fieldOf(oop, ClassField::Format)) || format.fixedByteSize() == 0) return false;
    return format.compactIndex() == 0 || namesCompactClass(format.compactIndex());
}

inline bool classNameEquals(Oop aClass, std::string_view name) {
    if (!hasFields(aClass, static_cast<uint32_t>(ClassField::Name) + 1)) return false;
    const Oop ownName = fieldOf(aClass, ClassField::Name);
    return isBytes(ownName) && textOf(ownName) == name;
}

// Whether the test holds for a class or for one of its superclasses.
bool anyInClassChain(Oop aClass, auto test) {
    for (; aClass != heap.nilObject; aClass = fieldOf(aClass, ClassField::Superclass))
        if (test(aClass)) return true;
    return false;
}

// Every class inherits from nil.
inline bool inheritsFromClass(Oop aClass, Oop ancestor) {
    return ancestor == heap.nilObject || anyInClassChain(aClass, [=](Oop each) { return each == ancestor; });
}

}  // namespace gorvel::core
