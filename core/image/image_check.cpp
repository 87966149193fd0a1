// Relocating and checking a freshly read heap.
#include "core/image/image_check.h"

#include <algorithm>

#include "core/image/foreign_objects.h"
#include "core/image/process_classes.h"
#include "core/interpreter/bytecodes.h"
#include "core/interpreter/layouts.h"
#include "core/memory/heap_size.h"

namespace gorvel::core {
namespace {

constexpr uint32_t fieldsUpTo(FieldIndex auto last) { return static_cast<uint32_t>(last) + 1; }

// What relocation has found out about the objects, for the checks that need the well-known ones.
struct Census {
    bool isSound = true;
    uint32_t objectCount = 0;
    // Bit i stands for compact class index i.
    uint32_t compactIndexes = 0;
    uint32_t weakCompactIndexes = 0;
};

// The shift keeps references aligned, and so distinct from SmallIntegers.
[[gnu::flatten]] Census relocate(const AddressSet& objects, uint32_t shift) {
    Census census;
    objects.forEach([&](Oop object) {
        const uint32_t header = headerOf(object) &= ~RootBit;
        for (Oop& field : std::span{fieldsOf(object), referenceFieldCount(object, header)}) {
            if (isSmallInteger(field)) continue;
            field += shift;
            census.isSound &= objects.contains(field);
        }
        if (headerTypeOf(header) != HeaderTypeShort) {
            classWordOf(object) += shift;
            census.isSound &= objects.contains(classInClassWord(object));
        }

        const uint32_t compactIndex = compactIndexOfHeader(header);
        census.compactIndexes |= 1U << compactIndex;
        // The collector asks the class of a weak object where the weak slots begin.
        if (formatOfHeader(header) == Format::Weak) {
            census.weakCompactIndexes |= 1U << compactIndex;
            if (compactIndex == 0) census.isSound = census.isSound && hasFormatWord(classInClassWord(object));
        }
        ++census.objectCount;
    });
    return census;
}

bool hasWellKnownObjects() {
    if (!hasPlainFields(heap.wellKnownObjects, static_cast<uint32_t>(WellKnown::Count))) return false;
    for (const WellKnown which : {WellKnown::Nil, WellKnown::False, WellKnown::True,
                                  WellKnown::LiveProcessClass, WellKnown::SuspendedProcessClass})
        if (isSmallInteger(wellKnown(which))) return false;
    return hasPlainFields(wellKnown(WellKnown::CompactClasses), 0);
}

// What the core makes of a well-known class: the format that it gives or expects of the instances, and the
// fixed fields that it fills or reads. Instances take their header from the class, so a class that does not
// fit would have the core build objects that the collector misreads, or of a size that nobody asked for.
struct ClassUse {
    WellKnown which;
    Format format;
    uint32_t fixedFields;
    // The core reads only the first fields, and makes instances of the class's own size.
    bool mayHaveMore = false;
};

constexpr uint32_t ProcessFields = fieldsUpTo(ProcessField::ClearedOnActivation);

constexpr ClassUse ClassUses[] = {
    {WellKnown::WordArrayClass, Format::Words, 0},
    {WellKnown::StringClass, Format::Bytes, 0},
    {WellKnown::ArrayClass, Format::Indexed, 0},
    {WellKnown::FloatClass, Format::Words, 0},
    {WellKnown::FrameHandleClass, Format::Fixed, fieldsUpTo(FrameHandleField::HomeMarker)},
    {WellKnown::ClosureClass, Format::FixedAndIndexed, fieldsUpTo(ClosureField::Method)},
    {WellKnown::PointClass, Format::Fixed, fieldsUpTo(PointField::Y)},
    {WellKnown::LargePositiveIntegerClass, Format::Bytes, 0},
    {WellKnown::MessageClass, Format::Fixed, fieldsUpTo(MessageField::Arguments), true},
    {WellKnown::MethodClass, Format::FixedAndIndexed, fieldsUpTo(MethodField::Bytecodes), true},
    {WellKnown::SemaphoreClass, Format::Fixed, fieldsUpTo(SemaphoreField::ExcessSignals), true},
    {WellKnown::CharacterClass, Format::Fixed, fieldsUpTo(CharacterField::Code), true},
    {WellKnown::ByteArrayClass, Format::Bytes, 0},
    {WellKnown::LiveProcessClass, Format::Fixed, ProcessFields, true},
    {WellKnown::SuspendedProcessClass, Format::Fixed, ProcessFields, true},
    {WellKnown::StackChunkClass, Format::FixedAndIndexed, StackChunkFixedFields},
    {WellKnown::BoxClass, Format::Fixed, fieldsUpTo(BoxField::Value)},
    {WellKnown::LargeNegativeIntegerClass, Format::Bytes, 0},
};

// A class's own compact index, if it has one, must name it: the class of an instance is read from there.
bool isClass(Oop oop) {
    if (!hasPlainFields(oop, fieldsUpTo(ClassField::Format)) ||
        !isSmallInteger(fieldOf(oop, ClassField::Format)))
        return false;
    const uint32_t compactIndex = ClassFormatWord{oop}.compactIndex();
    const std::span<const Oop> classes = compactClasses();
    return compactIndex == 0 || (compactIndex <= classes.size() && classes[compactIndex - 1] == oop);
}

bool fits(const ClassUse& use) {
    const Oop aClass = wellKnown(use.which);
    if (!isClass(aClass)) return false;
    const ClassFormatWord format{aClass};
    // The base header and the fixed fields.
    const uint32_t words = format.fixedByteSize() / WordSize;
    if (format.format() != use.format || words == 0) return false;
    if (use.which == WellKnown::StackChunkClass && !isStackChunkHeader(format.headerTemplate())) return false;
    return use.mayHaveMore ? words - 1 >= use.fixedFields : words - 1 == use.fixedFields;
}

bool isSemaphoreOrNil(Oop oop) {
    return oop == heap.nilObject || (isInstanceOf(oop, WellKnown::SemaphoreClass) &&
                                     hasPlainFields(oop, fieldsUpTo(SemaphoreField::ExcessSignals)));
}

// Every well-known object that the core instantiates, tests for or sends, checked as what it must be. The
// display form and the external objects are the image's to set to anything, and are examined where used.
bool hasFittingWellKnownObjects() {
    if (!std::ranges::all_of(ClassUses, fits) || !isClass(wellKnown(WellKnown::SmallIntegerClass)))
        return false;
    for (const WellKnown which :
         {WellKnown::NotUnderstoodSelector, WellKnown::CannotReturnSelector, WellKnown::MustBeBooleanSelector,
          WellKnown::CannotInterpretSelector, WellKnown::UnwindSelector})
        if (!isBytes(wellKnown(which))) return false;
    for (const WellKnown which :
         {WellKnown::LowSpaceSemaphore, WellKnown::InputSemaphore, WellKnown::TimerSemaphore,
          WellKnown::InterruptSemaphore, WellKnown::FinalizationSemaphore})
        if (!isSemaphoreOrNil(wellKnown(which))) return false;
    constexpr uint32_t CharacterCount = 256;
    return hasPlainFields(wellKnown(WellKnown::SpecialSelectors), 2 * SpecialSelectorCount) &&
           hasPlainFields(wellKnown(WellKnown::CharacterTable), CharacterCount);
}

bool hasCompactClasses(const Census& census) {
    const std::span<const Oop> classes = compactClasses();
    for (uint32_t index = 1; index <= MaxCompactIndex; ++index) {
        if ((census.compactIndexes >> index & 1) == 0) continue;
        if (index > classes.size() || isSmallInteger(classes[index - 1])) return false;
        if ((census.weakCompactIndexes >> index & 1) != 0 && !hasFormatWord(classes[index - 1])) return false;
    }
    return true;
}

bool isCountBetween(Oop oop, uint32_t least, uint32_t most) {
    return isSmallInteger(oop) && untagInteger(oop) >= int64_t{least} && untagInteger(oop) <= int64_t{most};
}

bool isResumable(Oop process) {
    if (!isProcess(process)) return false;
    const Oop chunk = fieldOf(process, ProcessField::StackChunk);
    if (!isStackChunk(chunk) || pointerSlotCount(chunk) < StackChunkFixedFields) return false;
    const uint32_t capacity = pointerSlotCount(chunk) - StackChunkFixedFields;
    if (!isCountBetween(fieldOf(chunk, StackChunkField::StackPointer), 0, capacity)) return false;

    const Oop method = fieldOf(process, ProcessField::Method);
    return hasPlainFields(method, fieldsUpTo(MethodField::Bytecodes)) &&
           isSmallInteger(fieldOf(method, MethodField::Header)) && isBytes(bytecodesOf(method)) &&
           isCountBetween(fieldOf(process, ProcessField::SavedPc), 1, bodyByteSize(bytecodesOf(method)));
}

bool hasScheduler() {
    if (!hasPlainFields(wellKnown(WellKnown::SchedulerAssociation), fieldsUpTo(AssociationField::Value)) ||
        !hasPlainFields(scheduler(), fieldsUpTo(SchedulerField::ActiveProcess)))
        return false;
    const Oop lists = fieldOf(scheduler(), SchedulerField::ProcessLists);
    return hasPlainFields(lists, 0) && std::ranges::all_of(wordsOf(lists), isProcessList) &&
           isResumable(fieldOf(scheduler(), SchedulerField::ActiveProcess));
}

}  // namespace

bool adoptImageData(const ImageFileHeader& header, bool isSwapped) {
    if (header.savedBase % WordSize != 0 || header.dataSize % WordSize != 0) return false;
    const Address end = memoryStart + header.dataSize;
    if (isSwapped) reverseWords({pointerTo(memoryStart), header.dataSize / WordSize});
    const std::optional<AddressSet> objects = findObjects(memoryStart, end, ObjectSource::Image);
    if (!objects) return false;
    if (isSwapped) reverseByteObjects(*objects);

    const uint32_t shift = memoryStart - header.savedBase;
    const Census census = relocate(*objects, shift);
    heap.wellKnownObjects = header.wellKnownObjects + shift;
    if (!census.isSound || !objects->contains(heap.wellKnownObjects) || !hasWellKnownObjects()) return false;

    heap.nilObject = wellKnown(WellKnown::Nil);
    heap.falseObject = wellKnown(WellKnown::False);
    heap.trueObject = wellKnown(WellKnown::True);
    heap.youngStart = end;
    heap.forwardingReserve = census.objectCount;
    placeFreeBlock(end);
    return hasCompactClasses(census) && hasFittingWellKnownObjects() && hasScheduler();
}

}  // namespace gorvel::core
