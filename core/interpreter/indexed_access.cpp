/*
 * Describes where the indexed elements of an object lie, and reads, writes and caches them through
 * that description. The primitives compute it afresh for each access and fail on a bad receiver,
 * index or value. The cache keeps it per object, and is filled only if the method cache shows that
 * a send would reach a plain primitive.
 */
#include "core/interpreter/indexed_access.h"

#include "core/interpreter/lookup.h"
#include "core/interpreter/method_cache.h"
#include "core/interpreter/registers.h"
#include "core/primitives/dispatch.h"

namespace gorvel::core {

IndexedPart indexedPartOf(Oop object) {
    const Format format = formatOf(object);
    const Address body = object + WordSize;
    if (format == Format::Indexed) return {object, pointerSlotCount(object), ElementKind::Reference, body};
    if (isByteFormat(format)) return {object, bodyByteSize(object), ElementKind::Byte, body};
    if (!isPointerFormat(format)) return {object, pointerSlotCount(object), ElementKind::Word, body};

    // The count of used slots depends on the saved stack pointer, so it is brought up to date
    // first.
    if (object == registers.activeStackChunk) saveStackPointer();
    const uint32_t fixed = fixedFieldCount(object);
    const uint32_t all = referenceFieldCount(object);
    // With 5 reference fields of which 2 are fixed, the size is 3 and the first element lies 8
    // bytes into the body. The comparison keeps the unsigned difference from wrapping.
    return {object, all > fixed ? all - fixed : 0, ElementKind::Reference, body + fixed * WordSize};
}

Oop indexedAt(Oop oop, uint32_t index) {
    if (!check(!isSmallInteger(oop))) return 0;
    const IndexedPart part = indexedPartOf(oop);
    return check(part.hasIndex(index)) ? readElement(part, index) : 0;
}

void indexedAtPut(Oop oop, uint32_t index, Oop value) {
    if (!check(!isSmallInteger(oop))) return;
    const IndexedPart part = indexedPartOf(oop);
    // The index is tested first, so writeElement is not reached with one outside the object.
    check(part.hasIndex(index) && writeElement(part, index, value));
}

bool fillIndexedCache(Access access, Oop object, bool asCharacters) {
    if (isStackChunk(object) || (asCharacters && !isBytes(object))) return false;
    IndexedPart& entry = indexedCacheEntry(access, object);
    entry = indexedPartOf(object);
    if (asCharacters) entry.kind = ElementKind::Character;
    return true;
}

[[gnu::flatten]] bool refillIndexedCache(Access access, Oop oop) {
    if (isSmallInteger(oop)) return false;
    const bool reads = access == Access::Read;
    const MethodCacheEntry* send =
        findInMethodCache(specialSelector(reads ? Bytecode::At : Bytecode::AtPut), classOfObjectBody(oop));
    if (send == nullptr) return false;
    if (send->primitiveIndex == (reads ? AtPrimitive : AtPutPrimitive))
        return fillIndexedCache(access, oop, false);
    return send->primitiveIndex == (reads ? CharacterAtPrimitive : CharacterAtPutPrimitive) &&
           fillIndexedCache(access, oop, true);
}

// An empty entry has size 0, so no index passes hasIndex.
void flushIndexedAccessCache() { indexedAccessCache = {}; }

}  // namespace gorvel::core
