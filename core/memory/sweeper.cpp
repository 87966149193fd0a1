// Sweeping, and the trimming of stack chunks.
#include "core/memory/sweeper.h"

#include <algorithm>

#include "core/interpreter/fatal_error.h"
#include "core/memory/forwarding.h"
#include "core/memory/heap_size.h"

namespace gorvel::core {
namespace {

// A frame is promised up to 255 slots when it is activated, and its pushes are not checked afterwards.
constexpr uint32_t SlotsKeptFree = 256;

[[noreturn]] void lostEndOfMemory() { fatalError("sweep failed to find exact end of memory"); }

// For a chunk with a size word. What is cut off must be made a free chunk.
void trimStackChunk(Oop chunk) {
    const int64_t words = chunkByteSize(chunk) / WordSize;
    if (words <= SlotsKeptFree) return;
    const Oop growth = fieldOf(chunk, StackChunkField::Growth);
    const Oop slack = fieldOf(chunk, StackChunkField::TrimSlack);
    if (!isSmallInteger(growth) || !isSmallInteger(slack)) return;

    const int64_t liveFields = referenceFieldCount(chunk);
    const int64_t usedSlots = liveFields - StackChunkFixedFields;
    if (words - usedSlots < int64_t{untagInteger(growth)} + untagInteger(slack)) return;
    const int64_t kept = std::max(usedSlots + untagInteger(growth), 1 + liveFields + SlotsKeptFree);
    if (kept < words) sizeWordOf(chunk) = static_cast<uint32_t>(kept) * WordSize | HeaderTypeBig;
}

// Is shown the survivors in address order.
class Sweeper {
public:
    Sweeper(uint32_t survivors, Generation generation)
        : isFull_(generation == Generation::All),
          survivorsLeft_(survivors),
          mostToMove_(isFull_ ? survivors : forwardingCapacity<ForwardingBlock>()) {}

    void keep(Oop object) {
        const uint32_t header = headerOf(object) &= ~MarkBit;
        const Address chunk = object - extraBytesOfHeader(header);
        if (chunk != gapStart_) closeGapAt(chunk);
        if (isFull_ && headerTypeOf(header) == HeaderTypeBig && isStackChunkHeader(header))
            trimStackChunk(object);
        gapStart_ = object + chunkByteSize(object, header);
        --survivorsLeft_;
    }

    Address finish() {
        if (gapStart_ > heap.freeBlock) lostEndOfMemory();
        if (!isFreeWord(wordAt(heap.freeBlock))) fatalError("expected to find at least one free object");
        placeFreeBlock(gapStart_);
        return compStart_ != 0 ? compStart_ : heap.freeBlock;
    }

private:
    void closeGapAt(Address end) {
        if (end < gapStart_) lostEndOfMemory();
        wordAt(gapStart_) = (end - gapStart_) | HeaderTypeFree;
        if (compStart_ == 0 && survivorsLeft_ <= mostToMove_) compStart_ = gapStart_;
    }

    bool isFull_;
    uint32_t survivorsLeft_;
    uint32_t mostToMove_;
    Address gapStart_ = heap.youngStart;
    Address compStart_ = 0;
};

// Unlike the other walks this one distrusts sizes, so that a damaged heap ends in a message.
void sweepEveryChunk(Sweeper& sweeper) {
    const Address end = heap.freeBlock;
    for (Address chunk = heap.youngStart; chunk != end;) {
        const uint32_t first = wordAt(chunk);
        const Oop object = chunk + extraBytesOfHeader(first);
        const uint32_t size = isFreeWord(first) ? sizeOfFreeWord(first) : chunkByteSize(object);
        if (size == 0 || uint64_t{object} + size > end) lostEndOfMemory();
        if (!isFreeWord(first) && isMarked(object)) sweeper.keep(object);
        chunk = object + size;
    }
}

}  // namespace

[[gnu::flatten]] Address sweepHeap(const Survivors& survivors, Generation generation) {
    Sweeper sweeper{survivors.count, generation};
    if (survivors.addresses != nullptr)
        survivors.addresses->forEach([&](Oop object) { sweeper.keep(object); });
    else
        sweepEveryChunk(sweeper);
    return sweeper.finish();
}

}  // namespace gorvel::core
