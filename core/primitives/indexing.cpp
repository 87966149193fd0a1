// Primitives on the indexed part of objects: single elements, streams, ranges and raw data.
#include <algorithm>
#include <cstring>

#include "core/interpreter/indexed_access.h"
#include "core/interpreter/lookup.h"
#include "core/primitives/dispatch.h"
#include "core/primitives/protocol.h"

namespace gorvel::core {
namespace {

// ---- Single elements

// The special bytecodes use a cache entry in place of a send, so only the very send that they make may fill
// one.
const IndexedPart* partThroughCache(Access access, bool asCharacters) {
    const Oop object = receiver();
    if (registers.messageSelector !=
            specialSelector(access == Access::Read ? Bytecode::At : Bytecode::AtPut) ||
        classOfObjectBody(object) != registers.lookupClass)
        return nullptr;
    const IndexedPart& entry = indexedCacheEntry(access, object);
    return entry.object == object || fillIndexedCache(access, object, asCharacters) ? &entry : nullptr;
}

template <bool AsCharacter>
void primitiveAt() {
    const uint32_t index = unsigned32ValueOf(argument(0));
    if (primitiveFailed() || !check(!isSmallInteger(receiver()))) return;
    const IndexedPart* part = partThroughCache(Access::Read, AsCharacter);
    if (part != nullptr && part->hasIndex(index)) return answer(readElement(*part, index));

    const Oop element = indexedAt(receiver(), index);
    if (!AsCharacter) return answer(element);
    if (check(isByteValue(element))) answer(characterFor(static_cast<uint8_t>(untagInteger(element))));
}

template <bool AsCharacter>
void primitiveAtPut() {
    const uint32_t index = unsigned32ValueOf(argument(0));
    const Oop value = argument(1);
    if (primitiveFailed() || !check(!isSmallInteger(receiver()))) return;
    const IndexedPart* part = partThroughCache(Access::Write, AsCharacter);
    if (part != nullptr && part->hasIndex(index) && writeElement(*part, index, value)) return answer(value);

    const Oop element = AsCharacter ? codeOfCharacter(value) : value;
    if (!AsCharacter || check(isSmallInteger(element))) indexedAtPut(receiver(), index, element);
    answer(value);
}

void primitiveSize() {
    if (check(isIndexable(receiver()))) answerInteger(indexedPartOf(receiver()).size);
}

// Unlike the size, this counts the unused slots of a stack chunk.
void primitiveCapacity() {
    if (check(isIndexable(receiver())))
        answerInteger(slotOrByteCount(receiver()) - fixedFieldCount(receiver()));
}

// ---- Streams

enum class StreamField { Collection, Position, ReadLimit, Count };

struct StreamPosition {
    int32_t position = 0;
    bool isAtEnd = true;
};

StreamPosition readStreamPosition(Oop stream) {
    if (!check(hasFields(stream, StreamField::Count))) return {};
    const int32_t position = smallValueOf(fieldOf(stream, StreamField::Position));
    return {position, position >= smallValueOf(fieldOf(stream, StreamField::ReadLimit))};
}

struct StreamStep {
    const IndexedPart* part = nullptr;
    int32_t index = 0;
};

// A stream steps only over a collection that is in the cache. When this fails, the image's own code sends at:
// or at:put:, which puts it there.
StreamStep nextStreamStep(Access access) {
    const auto [position, isAtEnd] = readStreamPosition(receiver());
    if (primitiveFailed()) return {};
    const Oop collection = fieldOf(receiver(), StreamField::Collection);
    const IndexedPart& part = indexedCacheEntry(access, collection);
    check(!isAtEnd && part.object == collection && part.hasIndex(position + 1));
    return {&part, position + 1};
}

void primitiveNext() {
    const auto [part, index] = nextStreamStep(Access::Read);
    if (primitiveFailed()) return;
    initField(receiver(), StreamField::Position, tagInteger(index));
    answer(readElement(*part, index));
}

void primitiveNextPut() {
    const auto [part, index] = nextStreamStep(Access::Write);
    if (primitiveFailed() || !check(writeElement(*part, index, argument(0)))) return;
    initField(receiver(), StreamField::Position, tagInteger(index));
    answer(argument(0));
}

void primitiveAtEnd() { answerBoolean(readStreamPosition(receiver()).isAtEnd); }

// ---- Ranges

// Element by element from the first: a range that is copied over its own tail repeats its head.
template <class T>
void copyAscending(const T* from, T* to, uint32_t count) {
    if (to <= from || to >= from + count) {
        std::memmove(to, from, count * sizeof(T));
        return;
    }
    for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
}

void primitiveReplaceRange() {
    const int32_t start = smallValueOf(argument(0));
    const int32_t stop = smallValueOf(argument(1));
    const int32_t sourceStart = smallValueOf(argument(3));
    if (primitiveFailed() || !check(isIndexable(receiver()) && isIndexable(argument(2)))) return;

    const IndexedPart target = indexedPartOf(receiver());
    const IndexedPart source = indexedPartOf(argument(2));
    if (!check(baseFormat(formatOf(target.object)) == baseFormat(formatOf(source.object)) && start >= 1 &&
               start <= stop && target.hasIndex(stop) && sourceStart >= 1 &&
               source.hasIndex(stop - start + sourceStart)))
        return;

    const uint32_t count = stop - start + 1;
    if (target.kind == ElementKind::Byte)
        copyAscending(&source.byte(sourceStart), &target.byte(start), count);
    else
        copyAscending(&source.word(sourceStart), &target.word(start), count);
    if (target.kind == ElementKind::Reference && target.object < heap.youngStart)
        for (const Oop element : std::span{&target.word(start), count}) storeCheck(target.object, element);
    answerReceiver();
}

// ---- Raw data. These reach whole words, the unused bytes of the last one included.

// The place of the element that the first argument names; null on failure.
template <class T>
std::byte* rawElement() {
    const int32_t index = smallValueOf(argument(0));
    if (!check(isWordsOrBytes(receiver()))) return nullptr;
    const auto body = std::as_writable_bytes(wordsOf(receiver()));
    if (!check(index >= 1 && static_cast<size_t>(index) <= body.size() / sizeof(T))) return nullptr;
    return &body[(index - 1) * sizeof(T)];
}

template <class T>
void answerRawElement() {
    T value = 0;
    if (const std::byte* element = rawElement<T>()) std::memcpy(&value, element, sizeof value);
    answerInteger(value);
}

template <class T>
void storeRawElement(T value) {
    std::byte* element = rawElement<T>();
    if (!primitiveFailed()) std::memcpy(element, &value, sizeof value);
}

void primitiveShortAtPut() {
    const int32_t value = smallValueOf(argument(1));
    if (check(value >= INT16_MIN && value <= INT16_MAX)) storeRawElement(static_cast<int16_t>(value));
    answerReceiver();
}

void primitiveIntegerAt() {
    if (check(isWords(receiver()))) answerRawElement<int32_t>();
}

void primitiveIntegerAtPut() {
    if (check(isWords(receiver()))) storeRawElement(valueOrFail(asSigned32(argument(1))));
    answer(argument(1));
}

void primitiveConstantFill() {
    constexpr uint32_t EveryByte = 0x01010101;
    const uint32_t value = unsigned32ValueOf(argument(0));
    const bool fillsBytes = isBytes(receiver());
    if (primitiveFailed() || !check(isWordsOrBytes(receiver()) && (!fillsBytes || value <= UINT8_MAX)))
        return;
    std::ranges::fill(wordsOf(receiver()), fillsBytes ? value * EveryByte : value);
    answerReceiver();
}

}  // namespace

std::span<const PrimitiveRow> indexingPrimitives() {
    static constexpr PrimitiveRow rows[] = {
        {AtPrimitive, 1, primitiveAt<false>},
        {AtPutPrimitive, 2, primitiveAtPut<false>},
        {62, 0, primitiveSize},
        {CharacterAtPrimitive, 1, primitiveAt<true>},
        {CharacterAtPutPrimitive, 2, primitiveAtPut<true>},
        {65, 0, primitiveNext},
        {66, 1, primitiveNextPut},
        {67, 0, primitiveAtEnd},
        {79, 0, primitiveCapacity},
        {105, 4, primitiveReplaceRange},
        {143, 1, answerRawElement<int16_t>},
        {144, 2, primitiveShortAtPut},
        {145, 1, primitiveConstantFill},
        {165, 1, primitiveIntegerAt},
        {166, 2, primitiveIntegerAtPut},
    };
    return rows;
}

}  // namespace gorvel::core
