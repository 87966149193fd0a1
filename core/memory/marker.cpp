// Marking by pointer reversal, which needs no memory however deep a structure is.
//
// Fields are scanned from the last one down. On the way into an object, the field that led there is made to
// hold the way back: the address of the field that led to its own object. On the way out it is restored.
// An object that is being scanned has the type of a free chunk in its header. No field ends in those bits, so
// the scan knows when it has reached the header, and so which object it has been scanning.
#include "core/memory/marker.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/interpreter/compiler_hooks.h"
#include "core/memory/remembered_set.h"
#include "core/memory/roots.h"

namespace gorvel::core {
namespace {

// A way back that leads through a class word is the address of its object, with this bit.
constexpr Address ThroughClassWord = 1;
constexpr Address EndOfTrace = ThroughClassWord;

// Beyond this, looking through the set would take longer than walking the few objects that fill the space.
constexpr uint32_t LargestNotedSpace = 4 << 20;

constexpr uint32_t PrefetchDistance = 1024;

// Kept from one collection to the next for the sake of its memory.
AddressSet survivorAddresses;

class Marker {
public:
    explicit Marker(Generation generation)
        : boundary_(generation == Generation::Young ? heap.youngStart : memoryStart) {
        const std::span<const Oop> classes = compactClasses();
        std::copy_n(classes.begin(), std::min<size_t>(classes.size(), MaxCompactIndex),
                    compactClasses_.begin());
        if (generation == Generation::Young && heap.freeBlock - boundary_ <= LargestNotedSpace) {
            survivorAddresses.reset(boundary_, heap.freeBlock);
            survivors_.addresses = &survivorAddresses;
        }
    }

    // An old root matters only if it is remembered.
    void traceFromRoot(Oop root) {
        if (isSmallInteger(root) || !isUnreached(root)) return;
        headerOf(root) |= MarkBit;
        noteSurvivor(root);
        traceReferencesOf(root);
    }

    // A root holds on to all that it refers to, even through weak slots.
    void traceReferencesOf(Oop root) {
        for (const Oop value : referencesOf(root))
            if (!isSmallInteger(value) && isUnreached(value)) trace(value);
        if (hasClassWord(root) && isUnreached(classInClassWord(root))) trace(classInClassWord(root));
    }

    const Survivors& survivors() const { return survivors_; }

private:
    bool isUnreached(Oop object) const { return object >= boundary_ && !isMarked(object); }

    void noteSurvivor(Oop object) {
        ++survivors_.count;
        if (survivors_.addresses != nullptr) survivorAddresses.insert(object);
    }

    uint32_t strongFieldsOfWeak(Oop object, uint32_t header) {
        if (survivors_.firstWeak == 0 || object < survivors_.firstWeak) survivors_.firstWeak = object;
        survivors_.lastWeak = std::max(survivors_.lastWeak, object);

        const uint32_t index = compactIndexOfHeader(header);
        const Oop aClass = index != 0 ? compactClasses_[index - 1] : classInClassWord(object);
        return std::min(ClassFormatWord{aClass}.fixedFieldCount(), pointerSlotCount(object));
    }

    // Marks an object, and answers where its scan begins: at the header, if it has no field to trace.
    Address enter(Oop object) {
        // Objects that refer to each other were mostly made together.
        __builtin_prefetch(pointerTo(object - PrefetchDistance));
        __builtin_prefetch(pointerTo(object + PrefetchDistance));
        const uint32_t header = headerOf(object);
        const uint32_t fields = formatOfHeader(header) == Format::Weak ? strongFieldsOfWeak(object, header)
                                                                       : referenceFieldCount(object, header);
        headerOf(object) = (header & ~HeaderTypeBits) | HeaderTypeFree | MarkBit;
        noteSurvivor(object);
        return object + fields * WordSize;
    }

    // Restores the class words on the way back from `object`, which is left as the last of their instances.
    static void leaveClasses(Oop& object, Address& wayBack) {
        while ((wayBack & ThroughClassWord) != 0 && wayBack != EndOfTrace) {
            const Oop instance = wayBack - ThroughClassWord;
            wayBack = std::exchange(classWordOf(instance), object | headerTypeOf(headerOf(instance)));
            object = instance;
        }
    }

    [[gnu::flatten]] void trace(Oop start) {
        Address wayBack = EndOfTrace;
        Address cursor = enter(start);
        for (;;) {
            const uint32_t word = wordAt(cursor);
            if (!isFreeWord(word)) {
                if (isSmallInteger(word) || !isUnreached(word)) {
                    cursor -= WordSize;
                } else {
                    wordAt(cursor) = std::exchange(wayBack, cursor);
                    cursor = enter(word);
                }
                continue;
            }

            Oop object = cursor;
            const HeaderType type = impliedHeaderType(word);
            headerOf(object) = (word & ~HeaderTypeBits) | type;
            if (type != HeaderTypeShort && isUnreached(classInClassWord(object))) {
                const Oop aClass = classInClassWord(object);
                classWordOf(object) = std::exchange(wayBack, object | ThroughClassWord);
                cursor = enter(aClass);
                continue;
            }

            leaveClasses(object, wayBack);
            if (wayBack == EndOfTrace) return;
            cursor = wayBack - WordSize;
            wayBack = std::exchange(wordAt(wayBack), object);
        }
    }

    Address boundary_;
    Survivors survivors_;
    // A copy, because the fields that lead to these classes may be reversed when one of them is needed.
    std::array<Oop, MaxCompactIndex> compactClasses_{};
};

}  // namespace

Survivors markAllRoots(Generation generation) {
    runCompilerHook(CompilerHook::BeforeMarking);
    Marker marker{generation};
    forEachRoot([&](Oop root) { marker.traceFromRoot(root); });
    if (generation == Generation::Young)
        for (const Oop object : rememberedObjects()) marker.traceReferencesOf(object);
    return marker.survivors();
}

}  // namespace gorvel::core
