// Primitives on objects as a whole: making and copying them, their fields, identity and class.
#include <algorithm>

#include "core/host.h"
#include "core/interpreter/caches.h"
#include "core/memory/classes.h"
#include "core/memory/remembered_set.h"
#include "core/primitives/protocol.h"

namespace gorvel::core {
namespace {

// ---- Instantiation

// Covers the largest fixed part, and leaves the image some room to deal with a failure.
constexpr uint32_t InstantiationMargin = 2504;

bool makeSpaceForBody(uint64_t bodyBytes) {
    const uint64_t needed = bodyBytes + heap.lowSpaceThreshold + InstantiationMargin;
    return freeBytes() >= needed || (bodyBytes < host::MaxHeapReservation && ensureFreeSpace(needed));
}

void primitiveNew() {
    if (check(isInstantiable(receiver()) && makeSpaceForBody(0))) answer(newInstance(receiver(), 0));
}

void primitiveNewWithSize() {
    const uint32_t size = unsigned32ValueOf(argument(0));
    if (primitiveFailed() || !check(isInstantiable(receiver()))) return;
    const Format format = ClassFormatWord{receiver()}.format();
    const uint64_t bodyBytes = isByteFormat(format) ? size : uint64_t{size} * WordSize;
    if (check((size == 0 || isIndexableFormat(format)) && makeSpaceForBody(bodyBytes)))
        answer(newInstance(receiver(), size));
}

// The receiver, which must not be a SmallInteger. If it is the running chunk, its stack pointer is made true.
Oop objectReceiver() {
    if (receiver() == registers.activeStackChunk) saveStackPointer();
    return check(!isSmallInteger(receiver())) ? receiver() : heap.nilObject;
}

// Unlike instantiation, this does not fail when space is low: the allocator signals it.
void primitiveShallowCopy() {
    if (check(!isSmallInteger(receiver()))) answer(copyObject(receiver()));
}

// ---- Fields

// The slots that come to life held anything at all.
void storeStackPointer(Oop chunk, Oop stackPointer) {
    const uint32_t oldEnd = referenceFieldCount(chunk);
    storeField(chunk, StackChunkField::StackPointer, stackPointer);
    for (uint32_t field = oldEnd; field < referenceFieldCount(chunk); ++field)
        storeField(chunk, field, heap.nilObject);
}

void primitiveStoreStackPointer() {
    const Oop chunk = receiver();
    const int32_t used = smallValueOf(argument(0));
    if (primitiveFailed() || !check(isStackChunk(chunk) && chunk != registers.activeStackChunk && used >= 0 &&
                                    used + StackChunkFixedFields <= pointerSlotCount(chunk)))
        return;
    storeStackPointer(chunk, argument(0));
    answerReceiver();
}

// The fixed field that the first argument names, counted from 0.
uint32_t fixedFieldArgument(Oop object) {
    const uint32_t field = smallValueOf(argument(0)) - 1;
    check(field < fixedFieldCount(object));
    return field;
}

void primitiveFieldAt() {
    const Oop object = objectReceiver();
    const uint32_t field = fixedFieldArgument(object);
    if (!primitiveFailed()) answer(fieldOf(object, field));
}

void primitiveFieldAtPut() {
    const Oop object = objectReceiver();
    const uint32_t field = fixedFieldArgument(object);
    if (primitiveFailed()) return;
    if (isStackChunk(object) && field == static_cast<uint32_t>(StackChunkField::StackPointer))
        storeStackPointer(object, argument(1));
    else
        storeField(object, field, argument(1));
    answer(argument(1));
}

// A weak reference does not count.
void primitivePointsTo() {
    if (isSmallInteger(receiver())) return answerBoolean(false);
    const Oop object = objectReceiver();
    const uint32_t count =
        formatOf(object) == Format::Weak ? fixedFieldCount(object) : referenceFieldCount(object);
    const auto fields = wordsOf(object).first(count);
    answerBoolean(std::ranges::find(fields, argument(0)) != fields.end());
}

// ---- Identity and class

void primitiveIdentityHash() { answerInteger(identityHashOf(objectReceiver())); }
void primitiveIdentical() { answerBoolean(receiver() == argument(0)); }
void primitiveClass() { answer(classOfObject(receiver())); }

bool canTakeClass(Oop object, const ClassFormatWord& newFormat) {
    const Format format = formatOf(object);
    if (newFormat.format() != baseFormat(format)) return false;
    // Every header but the two-word one takes the compact index; a one-word header has nothing else.
    const uint32_t headerType = headerTypeOf(headerOf(object));
    if (headerType == HeaderTypeShort && newFormat.compactIndex() == 0) return false;
    if (headerType != HeaderTypeClass && newFormat.compactIndex() != 0 &&
        !namesCompactClass(newFormat.compactIndex()))
        return false;
    // In any other object, a chunk's dead slots would be taken for references.
    if (isStackChunk(object) && !isStackChunkHeader(newFormat.headerTemplate())) return false;
    return isIndexableFormat(format) ? chunkByteSize(object) >= newFormat.fixedByteSize()
                                     : chunkByteSize(object) == newFormat.fixedByteSize();
}

void primitiveChangeClass() {
    const Oop object = objectReceiver();
    if (primitiveFailed() || !check(!isSmallInteger(argument(0)))) return;
    const Oop newClass = classOfObjectBody(argument(0));
    const ClassFormatWord newFormat{newClass};
    if (!check(canTakeClass(object, newFormat))) return;

    // A compact index overrides the class word, and is what tells a short header from one with a class word.
    uint32_t& header = headerOf(object);
    if (headerTypeOf(header) != HeaderTypeClass)
        header = (header & ~CompactClassBits) | newFormat.compactIndex() << CompactClassShift;
    if (headerTypeOf(header) != HeaderTypeShort) storeClassWord(object, newClass);
    flushMethodCache();
    flushIndexedAccessCache();
    answerReceiver();
}

}  // namespace

std::span<const PrimitiveRow> objectPrimitives() {
    static constexpr PrimitiveRow rows[] = {
        {70, 0, primitiveNew},        {71, 1, primitiveNewWithSize},  {73, 1, primitiveFieldAt},
        {74, 2, primitiveFieldAtPut}, {75, 0, primitiveIdentityHash}, {76, 1, primitiveStoreStackPointer},
        {110, 1, primitiveIdentical}, {111, 0, primitiveClass},       {115, 1, primitiveChangeClass},
        {132, 1, primitivePointsTo},  {148, 0, primitiveShallowCopy},
    };
    return rows;
}

}  // namespace gorvel::core
