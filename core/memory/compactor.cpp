// One pass of compaction: forward, remap, slide.
#include "core/memory/compactor.h"

#include <cstring>

#include "core/memory/forwarding.h"
#include "core/memory/heap_size.h"

namespace gorvel::core {
namespace {

// Answers the start of the first object that got no block, or freeBlock.
Address forwardObjectsFrom(Address compStart) {
    ForwardingBlock* block = pointerTo<ForwardingBlock>(forwardingStart());
    const ForwardingBlock* const blocksEnd = block + forwardingCapacity<ForwardingBlock>();
    const Address end = heap.freeBlock;
    // The free bytes passed so far, which is how far down the next object moves. With 16 free
    // bytes at compStart, an object, and then 8 more free bytes, the first object moves by 16 and
    // the next by 24.
    uint32_t distance = 0;
    Address chunk = compStart;
    while (chunk < end) {
        const uint32_t first = wordAt(chunk);
        if (isFreeWord(first)) {
            distance += sizeOfFreeWord(first);
            chunk += sizeOfFreeWord(first);
            continue;
        }
        if (block == blocksEnd) break;
        const Oop object = chunk + extraBytesOfHeader(first);
        // The size comes from the header, so it must be read before forward puts a block address
        // there.
        chunk = object + chunkByteSize(object);
        forward(object, object - distance, *block++);
    }
    return chunk;
}

// Neighbours move together. Answers the end of the last object in its new place.
Address slideObjects(AddressRange range) {
    const ForwardingBlock* block = pointerTo<ForwardingBlock>(forwardingStart());
    Address destination = range.start;
    for (Address chunk = range.start; chunk < range.end;) {
        if (isFreeWord(wordAt(chunk))) {
            chunk += sizeOfFreeWord(wordAt(chunk));
            continue;
        }
        const Address runStart = chunk;
        do {
            // Blocks were handed out in address order, so the next one belongs to this object.
            const uint32_t header = block++->savedHeader;
            const Oop object = chunk + extraBytesOfHeader(header);
            headerOf(object) = header;
            chunk = object + chunkByteSize(object, header);
        } while (chunk < range.end && !isFreeWord(wordAt(chunk)));
        std::memmove(pointerTo(destination), pointerTo(runStart), chunk - runStart);
        destination += chunk - runStart;
    }
    return destination;
}

}  // namespace

Address compactPass(Address compStart) {
    const Address compEnd = forwardObjectsFrom(compStart);
    // References must be remapped while the headers still lead to the blocks, because sliding
    // restores them.
    remapAllPointers(heap.youngStart, {compStart, compEnd}, ForwardedFor::Compaction);
    const Address gap = slideObjects({compStart, compEnd});
    // Short of the end, the gap becomes one free chunk right below the first object that got no
    // block, and the next pass starts there.
    if (compEnd == heap.freeBlock)
        placeFreeBlock(gap);
    else
        wordAt(gap) = (compEnd - gap) | HeaderTypeFree;
    return gap;
}

}  // namespace gorvel::core
