// The contents of a segment: a version word, then whole objects, the array of roots first.
//
// A reference to one of these objects is its distance from the segment's own header. A reference to any other
// object has OutPointerBit set, and the rest of it is the distance of an element of the out-pointers array
// from that array's header.
#pragma once

#include <cstdint>

#include "core/image/image_file.h"
#include "core/memory/heap.h"

namespace gorvel::core {

constexpr uint32_t OutPointerBit = 1U << 31;
// The base header and the version word.
constexpr uint32_t SegmentPrefixSize = 2 * WordSize;

constexpr uint32_t VersionBits = 0x0000FFFF;
constexpr uint32_t ByteOrderBits = 0xFF000000;

constexpr bool hasSegmentVersion(uint32_t versionWord) {
    return isImageFormatVersion(versionWord & VersionBits);
}

// The top byte tells the byte order: it is one of a well-known selector's characters, and which one depends
// on the machine.
inline uint32_t imageFormatWord() {
    const Oop selector = wellKnown(WellKnown::NotUnderstoodSelector);
    const bool hasText = !isSmallInteger(selector) && pointerSlotCount(selector) > 0;
    return ImageFormatVersion | (hasText ? fieldOf(selector, 0) & ByteOrderBits : 0);
}

inline bool isPointerArray(Oop oop) { return !isSmallInteger(oop) && formatOf(oop) == Format::Indexed; }

// Replaces every reference of an object, its class word included, by what `translate` makes of it. That is 0
// for a reference which it refuses, and the answer is whether there was none.
template <class Translator>
bool translateReferences(Oop object, Translator translate) {
    for (Oop& field : referencesOf(object)) {
        if (isSmallInteger(field)) continue;
        field = translate(field);
        if (field == 0) return false;
    }
    if (!hasClassWord(object)) return true;
    const Oop aClass = translate(classInClassWord(object));
    classWordOf(object) = aClass | headerTypeOf(headerOf(object));
    return aClass != 0 && !isSmallInteger(aClass);
}

}  // namespace gorvel::core
