// The indexed part of objects, and the cache through which at:, at:put: and streams reach it without a send.
#pragma once

#include <array>
#include <cstdint>

#include "core/interpreter/caches.h"
#include "core/interpreter/layouts.h"
#include "core/memory/numbers.h"
#include "core/memory/remembered_set.h"

namespace gorvel::core {

enum class ElementKind : uint32_t { Reference, Word, Byte, Character };

// Good until objects move or shrink.
struct IndexedPart {
    Oop object = 0;
    uint32_t size = 0;
    ElementKind kind = ElementKind::Reference;
    Address first = 0;

    // Indexes count from 1. Compared without sign, a negative one is too large.
    bool hasIndex(uint32_t index) const { return index - 1 < size; }
    uint32_t& word(uint32_t index) const { return pointerTo(first)[index - 1]; }
    uint8_t& byte(uint32_t index) const { return pointerTo<uint8_t>(first)[index - 1]; }
};

// Of a stack chunk, only the used slots.
IndexedPart indexedPartOf(Oop object);

inline Oop characterFor(uint8_t code) { return fieldOf(wellKnown(WellKnown::CharacterTable), code); }

// What a Character holds as its code; nil for anything else.
inline Oop codeOfCharacter(Oop oop) {
    return isInstanceOf(oop, WellKnown::CharacterClass) ? fieldOf(oop, CharacterField::Code) : heap.nilObject;
}

constexpr bool isByteValue(Oop oop) { return (oop & ~(0xFFU << 1)) == 1; }

inline Oop byteElement(const IndexedPart& part, uint32_t index) {
    return part.kind == ElementKind::Character ? characterFor(part.byte(index))
                                               : tagInteger(part.byte(index));
}

// May collect.
inline Oop readElement(const IndexedPart& part, uint32_t index) {
    if (part.kind == ElementKind::Reference) return part.word(index);
    return part.kind == ElementKind::Word ? unsigned32ToOop(part.word(index)) : byteElement(part, index);
}

// Answers false for a value that the object cannot hold.
[[gnu::always_inline]] inline bool writeElement(const IndexedPart& part, uint32_t index, Oop value) {
    if (part.kind == ElementKind::Reference) [[likely]] {
        const Oop object = part.object;
        part.word(index) = value;
        storeCheck(object, value);
        return true;
    }
    if (part.kind == ElementKind::Word) {
        if (!isUnsigned32(value)) return false;
        part.word(index) = wordOfUnsigned32(value);
        return true;
    }
    const Oop code = part.kind == ElementKind::Character ? codeOfCharacter(value) : value;
    if (!isByteValue(code)) return false;
    part.byte(index) = static_cast<uint8_t>(untagInteger(code));
    return true;
}

// These two take any value for `oop`, and fail the primitive when the element is missing or does not fit.
Oop indexedAt(Oop oop, uint32_t index);
void indexedAtPut(Oop oop, uint32_t index, Oop value);

// ---- The cache

enum class Access { Read, Write };

constexpr uint32_t IndexedCacheWays = 8;

// An object is entered only once its class has been seen to answer at: or at:put: with the plain primitive.
alignas(64) inline std::array<std::array<IndexedPart, IndexedCacheWays>, 2> indexedAccessCache;

inline IndexedPart& indexedCacheEntry(Access access, Oop oop) {
    return indexedAccessCache[static_cast<size_t>(access)][oop / WordSize % IndexedCacheWays];
}

// Refuses stack chunks, whose size keeps changing, and characters in anything but bytes.
bool fillIndexedCache(Access access, Oop object, bool asCharacters);

// Does what a send of at: or at:put: would do to the cache, provided that the method cache shows that the
// send would end in the plain primitive. Loops over many collections miss all the time, and are spared the
// send.
bool refillIndexedCache(Access access, Oop oop);

}  // namespace gorvel::core
