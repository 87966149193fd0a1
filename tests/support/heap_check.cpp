// The heap verifier. It decodes headers for itself, and believes none of them.
#include "tests/support/heap_check.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/memory/collector.h"
#include "core/memory/remembered_set.h"
#include "core/memory/roots.h"

namespace gorvel::test {
namespace {

using namespace core;

// Thrown by `require` and caught in `heapFault`. `what` points at a string literal, so it stays
// good while the stack unwinds.
struct Fault {
    const char* what;
    Address where;
};

void require(bool condition, const char* otherwise, Address where) {
    if (!condition) throw Fault{otherwise, where};
}

class Verifier {
public:
    // The order matters. The bounds must hold before the walk can use them, and the walk fills the
    // two tables that `isObject` and the later checks read. The first fault throws, so a later
    // check can build on what the earlier ones have established.
    void run() {
        checkBounds();
        findObjects();
        checkRoots();
        checkRememberedSet();
        for (const Oop object : objects_) checkReferences(object);
    }

private:
    static void checkBounds() {
        require(!isHeapBeingRearranged(), "a collection has not ended", 0);
        require(memoryStart <= heap.youngStart && heap.youngStart <= heap.freeBlock &&
                    heap.freeBlock < heap.endOfMemory && heap.endOfMemory <= heap.memoryLimit,
                "the heap's registers are out of order", heap.freeBlock);
        require(wordAt(heap.freeBlock) == (freeBytes() | HeaderTypeFree), "damaged free chunk",
                heap.freeBlock);
        require(wordAt(heap.endOfMemory) == (WordSize | HeaderTypeFree), "damaged end marker",
                heap.endOfMemory);
    }

    static uint32_t checkedSizeOf(Oop object, HeaderType type) {
        constexpr uint32_t UnusedBit = 1U << 29;
        const uint32_t header = wordAt(object);
        require((header & (MarkBit | UnusedBit)) == 0, "stray bit in a header", object);
        require(headerTypeOf(header) == type, "header words of different types", object);
        if (type == HeaderTypeBig) {
            require(headerTypeOf(classWordOf(object)) == type, "header words of different types", object);
            require((header & SizeBits) == 0, "size bits beside a size word", object);
            return sizeWordOf(object);
        }
        // Big headers have returned above. Of the rest, a short one must name its class by a
        // compact index, and one with a class word must have index 0.
        require((compactIndexOfHeader(header) != 0) == (type == HeaderTypeShort), "wrong header type",
                object);
        return header & SizeBits;
    }

    // Walks the chunks from the bottom of the heap up to the free chunk. `starts_` has one entry
    // for each word of that range: an object whose base header lies 12 bytes up marks entry 3.
    // Free chunks are stepped over without a mark, so a reference to one counts as dangling.
    void findObjects() {
        starts_.resize((heap.freeBlock - memoryStart) / WordSize);
        for (Address chunk = memoryStart; chunk != heap.freeBlock;) {
            const HeaderType type = headerTypeOf(wordAt(chunk));
            const Address base = chunk + extraBytesOfHeader(type);
            require(base < heap.freeBlock, "a header runs into the free chunk", chunk);
            const uint32_t size = type == HeaderTypeFree ? wordAt(chunk) - type : checkedSizeOf(base, type);
            // A zero size could keep the walk on the spot, and one too large would carry it past
            // the free chunk, which the loop's `!=` would then miss. The check of `base` above
            // keeps the subtraction from wrapping.
            require(size != 0 && size <= heap.freeBlock - base, "impossible size", base);
            require(chunk >= heap.youngStart || base + size <= heap.youngStart, "chunk in both spaces", base);
            if (type != HeaderTypeFree) {
                objects_.push_back(base);
                starts_[(base - memoryStart) / WordSize] = 1;
            }
            chunk = base + size;
        }
    }

    bool isObject(Oop oop) const {
        // The tests of alignment and range come first because they keep the index within
        // `starts_`.
        return oop % WordSize == 0 && oop >= memoryStart && oop < heap.freeBlock &&
               starts_[(oop - memoryStart) / WordSize] != 0;
    }

    void checkRoots() const {
        // The comparison is unsigned, so a count that has dropped below zero comes out huge and is
        // caught.
        require(heap.gcSafeCount <= heap.gcSafeOopStack.size(), "the GC-safe stack has underflowed", 0);
        forEachRoot(
            [&](Oop root) { require(isSmallInteger(root) || isObject(root), "dangling root", root); });

        const Oop chunk = registers.activeStackChunk;
        require(isStackChunk(chunk), "the active chunk is no stack chunk", chunk);
        require(registers.stackLimit == chunk + chunkByteSize(chunk) - WordSize, "wrong stack limit", chunk);
        require(
            slotAddress(chunk, 0) <= registers.stackPointer && registers.stackPointer <= registers.stackLimit,
            "the stack pointer has left its chunk", chunk);
        require(isCovered(chunk), "the active chunk is not remembered", chunk);
    }

    void checkRememberedSet() const {
        for (const Oop object : rememberedObjects()) {
            require(isObject(object) && object < heap.youngStart, "remembered, but no old object", object);
            require(hasRootBit(object), "remembered without the root bit", object);
        }
        // The loop has shown that the entries have the bit. The counts also catch an object that
        // has the bit but no entry, and one entered twice, which gives two entries for one bit.
        require(std::ranges::count_if(objects_, hasRootBit) == std::ssize(rememberedObjects()),
                "root bits and remembered set disagree", 0);
    }

    static bool hasRootBit(Oop object) { return (wordAt(object) & RootBit) != 0; }

    // Whether the next collection will look at the object's references.
    static bool isCovered(Oop object) {
        return object >= heap.youngStart || hasRootBit(object) || isRememberedSetFull();
    }

    void checkReferences(Oop object) const {
        const auto checkOne = [&](Oop referent) {
            require(isObject(referent), "dangling reference in the object", object);
            // Only an old object that refers to a young one needs cover. References from young
            // objects, and those between old ones, pass.
            require(referent < heap.youngStart || isCovered(object), "store without write barrier into",
                    object);
        };
        // The running chunk's own stack pointer is stale.
        const uint32_t count = object == registers.activeStackChunk
                                   ? (registers.stackPointer - object) / WordSize
                                   : referenceFieldCount(object);
        // Words above the stack pointer are not checked, since they are no longer part of the
        // stack.
        for (const Oop value : std::span{fieldsOf(object), count})
            if (!isSmallInteger(value)) checkOne(value);
        if (hasClassWord(object)) checkOne(classInClassWord(object));
    }

    std::vector<Oop> objects_;
    std::vector<uint8_t> starts_;
};

}  // namespace

std::string heapFault() {
    try {
        Verifier{}.run();
        return {};
    } catch (const Fault& fault) {
        // A fault at 0x1A40 adds " (at 1A40)". Faults that have no place of their own report 0.
        // Eight hex digits fit with room to spare.
        std::array<char, 32> place{};
        std::snprintf(place.data(), place.size(), " (at %X)", static_cast<unsigned>(fault.where));
        return fault.what + std::string{place.data()};
    }
}

}  // namespace gorvel::test
