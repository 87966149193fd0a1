// Storing a segment.
//
// Marking from the system's roots, with the segment's roots as a fence, tells what belongs outside. The rest
// is copied breadth first. An object that has been dealt with holds what references to it become in its
// header, with the type of a free chunk; the real header waits in the unused end of one of the two arrays.
#include <algorithm>
#include <cstring>

#include "core/image/segment.h"
#include "core/image/segment_format.h"
#include "core/memory/heap_walk.h"
#include "core/memory/marker.h"
#include "core/memory/remembered_set.h"
#include "core/memory/roots.h"

namespace gorvel::core {
namespace {

constexpr uint32_t BigHeaderBytes = extraBytesOfHeader(HeaderTypeBig) + WordSize;
// Each of the two tables at the end of the segment takes this fraction of it.
constexpr uint32_t TableFraction = 16;

// Objects whose headers stand for a translated reference.
class DisplacedHeaders {
public:
    DisplacedHeaders(std::span<Oop> objects, std::span<uint32_t> headers)
        : objects_(objects), headers_(headers) {}

    uint32_t count() const { return count_; }
    bool isFull() const { return count_ == objects_.size(); }

    uint32_t displace(Oop object, uint32_t translation) {
        objects_[count_] = object;
        headers_[count_++] = headerOf(object);
        headerOf(object) = translation | HeaderTypeFree;
        return translation;
    }

    void restore() const {
        for (uint32_t i = 0; i < count_; ++i) headerOf(objects_[i]) = headers_[i];
    }

private:
    std::span<Oop> objects_;
    std::span<uint32_t> headers_;
    uint32_t count_ = 0;
};

DisplacedHeaders tablesAtEndOf(std::span<uint32_t> words) {
    const size_t length = words.size() / TableFraction;
    return {words.last(2 * length).first(length), words.last(length)};
}

DisplacedHeaders tablesInHalvesOf(std::span<Oop> elements) {
    const size_t length = std::max<size_t>(elements.size() / 2, 1) - 1;
    return {elements.first(length), elements.last(length)};
}

class SegmentWriter {
public:
    SegmentWriter(Oop segment, Oop outPointers)
        : segment_(segment),
          outPointers_(outPointers),
          end_(segment + SegmentPrefixSize),
          limit_(segment + chunkByteSize(segment) - pointerSlotCount(segment) / TableFraction * 2 * WordSize),
          copied_(tablesAtEndOf(wordsOf(segment))),
          outside_(tablesInHalvesOf(wordsOf(outPointers))) {}

    // Leaves every header as it found it.
    bool write(Oop roots) {
        const bool isComplete = copy(roots) != 0 && translateCopies();
        copied_.restore();
        outside_.restore();
        return isComplete;
    }

    uint32_t segmentSize() const { return end_ - segment_; }
    uint32_t outPointersSize() const { return (1 + outside_.count()) * WordSize; }

private:
    bool translateCopies() {
        for (Address chunk = segment_ + SegmentPrefixSize; chunk < end_;) {
            const Oop object = chunk + extraBytesOfHeader(wordAt(chunk));
            if (!translateReferences(object, [this](Oop target) { return translate(target); })) return false;
            chunk = object + chunkByteSize(object);
        }
        return true;
    }

    uint32_t translate(Oop object) {
        if (isFreeWord(headerOf(object))) return headerOf(object) & ~HeaderTypeBits;
        if (!isMarked(object)) return copy(object);
        return outside_.isFull() ? 0 : outside_.displace(object, OutPointerBit | outPointersSize());
    }

    uint32_t copy(Oop object) {
        const uint32_t extraBytes = extraHeaderBytes(object);
        const uint32_t bytes = extraBytes + chunkByteSize(object);
        // The two arrays are in no state to be copied.
        if (object == segment_ || object == outPointers_) return 0;
        if (copied_.isFull() || end_ + bytes >= limit_) return 0;

        std::memcpy(pointerTo(end_), pointerTo(object - extraBytes), bytes);
        const Oop duplicate = end_ + extraBytes;
        headerOf(duplicate) &= ~RootBit;
        end_ += bytes;
        return copied_.displace(object, duplicate - segment_);
    }

    Oop segment_;
    Oop outPointers_;
    Address end_;
    Address limit_;
    DisplacedHeaders copied_;
    DisplacedHeaders outside_;
};

void setMark(Oop oop, bool isSet) {
    if (!isSmallInteger(oop)) headerOf(oop) = (headerOf(oop) & ~MarkBit) | (isSet ? MarkBit : 0);
}

void markWhatLiesOutside(Oop roots) {
    const auto setFence = [roots](bool isUp) {
        setMark(roots, isUp);
        for (const Oop root : wordsOf(roots)) setMark(root, isUp);
    };
    setFence(true);
    markAllRoots(Generation::All);
    setFence(false);
}

bool hasSizeWord(Oop object) { return headerTypeOf(headerOf(object)) == HeaderTypeBig; }
bool canShrink(Oop array, uint32_t size) { return size + BigHeaderBytes <= chunkByteSize(array); }

// What is cut off becomes an object like the segment, so that nothing reads its contents.
void shrink(Oop array, uint32_t size, Oop segment) {
    const Oop rest = array + size + extraBytesOfHeader(HeaderTypeBig);
    sizeWordOf(rest) = (array + chunkByteSize(array) - rest) | HeaderTypeBig;
    classWordOf(rest) = classWordOf(segment);
    headerOf(rest) = headerOf(segment) & ~RootBit;
    sizeWordOf(array) = size | HeaderTypeBig;
    storeCheckAll(rest);
}

}  // namespace

bool storeSegment(Oop roots, Oop segment, Oop outPointers) {
    if (!isPointerArray(roots) || !isWords(segment) || !isPointerArray(outPointers)) return false;
    if (!hasSizeWord(segment) || !hasSizeWord(outPointers) || pointerSlotCount(segment) == 0) return false;
    initField(segment, 0, imageFormatWord());

    saveActiveRegisters();
    const Rearrangement rearrangement;
    markWhatLiesOutside(roots);
    SegmentWriter writer{segment, outPointers};
    const bool isStored = writer.write(roots) && canShrink(segment, writer.segmentSize()) &&
                          canShrink(outPointers, writer.outPointersSize());
    forEachObject([](Oop object) { setMark(object, false); });

    if (isStored) {
        shrink(outPointers, writer.outPointersSize(), segment);
        shrink(segment, writer.segmentSize(), segment);
    } else {
        std::ranges::fill(wordsOf(outPointers), heap.nilObject);
    }
    storeCheckAll(outPointers);
    return isStored;
}

}  // namespace gorvel::core
