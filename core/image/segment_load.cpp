// Loading a segment. Until its last step the segment is a word array, whose contents can do no harm.
#include <algorithm>

#include "core/image/foreign_objects.h"
#include "core/image/segment.h"
#include "core/image/segment_format.h"
#include "core/memory/heap_walk.h"
#include "core/memory/remembered_set.h"
#include "core/modules/bindings.h"
#include "gorvel/numeric.h"

namespace gorvel::core {
namespace {

// Once one object fails, `holds` is not called again, though the walk goes on. A predicate that
// changes objects, as in relocate, therefore leaves the later ones untouched.
template <class Predicate>
bool holdsForAll(const AddressSet& objects, Predicate holds) {
    bool doesHold = true;
    objects.forEach([&](Oop object) { doesHold = doesHold && holds(object); });
    return doesHold;
}

// Needs at least one word. Reversal also turns round the contents of byte objects, which
// loadSegment has to undo later.
bool bringIntoWordOrder(std::span<uint32_t> words) {
    if (hasSegmentVersion(words.front())) return true;
    if (!hasSegmentVersion(reverseBytes(words.front()))) return false;
    reverseWords(words);
    return true;
}

// A chunk that has never run may have no stack pointer yet.
bool hasPlausibleStackPointer(Oop object) {
    if (!isStackChunk(object)) return true;
    // Without this test the subtraction below could wrap round. The cast there makes a negative
    // count huge, so it is refused too.
    if (pointerSlotCount(object) < StackChunkFixedFields) return false;
    const Oop used = fieldOf(object, StackChunkField::StackPointer);
    return !isSmallInteger(used) ||
           static_cast<uint32_t>(untagInteger(used)) <= pointerSlotCount(object) - StackChunkFixedFields;
}

bool relocate(const AddressSet& objects, Oop segment, Oop outPointers) {
    const auto resolve = [&](uint32_t word) -> Oop {
        if ((word & OutPointerBit) == 0) return objects.contains(segment + word) ? segment + word : 0;
        const uint32_t offset = word & ~OutPointerBit;
        // Offset 0 would be the array's own header. The word 0x80000008 gives offset 8, hence the
        // second element, provided the array is longer than 8 bytes.
        const bool isElement = offset % WordSize == 0 && offset != 0 && offset < chunkByteSize(outPointers);
        return isElement ? wordAt(outPointers + offset) : 0;
    };
    return holdsForAll(objects, [&](Oop object) { return translateReferences(object, resolve); });
}

bool isSane(Oop object) {
    return checkOopSane(object) && std::ranges::all_of(referencesOf(object), checkOopSane);
}

void shrinkToVersionWord(Oop segment) {
    if (headerTypeOf(headerOf(segment)) == HeaderTypeBig)
        sizeWordOf(segment) = SegmentPrefixSize | HeaderTypeBig;
    else
        headerOf(segment) = (headerOf(segment) & ~SizeBits) | SegmentPrefixSize;
}

}  // namespace

Oop loadSegment(Oop segment, Oop outPointers) {
    if (!isWords(segment) || !isPointerArray(outPointers)) return 0;
    if (chunkByteSize(segment) <= SegmentPrefixSize || !bringIntoWordOrder(wordsOf(segment))) return 0;

    const std::optional<AddressSet> objects =
        findObjects(segment + SegmentPrefixSize, segment + chunkByteSize(segment), ObjectSource::Segment);
    if (!objects || !holdsForAll(*objects, hasPlausibleStackPointer)) return 0;
    // The sanity check has to follow relocation, since until then the references are distances and
    // not addresses.
    if (!relocate(*objects, segment, outPointers) || !holdsForAll(*objects, isSane)) return 0;

    // A differing top byte means the other byte order: text abcd became dcba with its word, and is
    // turned back here.
    if (fieldOf(segment, 0) != imageFormatWord()) reverseByteObjects(*objects);
    shrinkToVersionWord(segment);
    // Relocation wrote the references without any store check, so it is made up for here.
    objects->forEach([](Oop object) {
        storeCheckAll(object);
        // A binding number means something only in the run that gave it out.
        forgetBindingOf(object);
    });
    // Only the shrunken size makes the first loaded object, the array of roots, the one that
    // follows.
    return objectFollowing(segment);
}

}  // namespace gorvel::core
