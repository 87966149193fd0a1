// Forwarding, which compaction and identity exchange share.
//
// The header of a forwarded object holds the mark bit, its own type bits, and half the address of a block.
// The block tells what references to the object shall become, and keeps the real header. Blocks lie in the
// free chunk and the reserve above it, so that whoever has used them must place the free chunk again.
#pragma once

#include <cstdint>

#include "core/memory/heap.h"

namespace gorvel::core {

struct ForwardingBlock {
    Oop target;
    uint32_t savedHeader;
};

constexpr uint32_t ForwardingAlignment = sizeof(ForwardingBlock);

// Leaves room for the smallest free chunk and an end marker.
inline Address forwardingStart() {
    return (heap.freeBlock + 2 * WordSize + ForwardingAlignment - 1) & ~(ForwardingAlignment - 1);
}

template <class Block>
uint32_t forwardingCapacity() {
    const Address start = forwardingStart();
    return start < heap.memoryLimit ? (heap.memoryLimit - start) / uint32_t{sizeof(Block)} : 0;
}

inline void forward(Oop object, Oop target, ForwardingBlock& block) {
    const uint32_t header = headerOf(object);
    block = {target, header};
    headerOf(object) = addressOf(&block) / 2 | MarkBit | headerTypeOf(header);
}

inline ForwardingBlock& blockOfHeader(uint32_t header) {
    return *pointerTo<ForwardingBlock>((header & ~(MarkBit | HeaderTypeBits)) * 2);
}

inline Oop followForwarding(Oop object) {
    const uint32_t header = headerOf(object);
    return (header & MarkBit) != 0 ? blockOfHeader(header).target : object;
}

struct AddressRange {
    Address start;
    Address end;

    bool contains(Address address) const { return address - start < end - start; }
};

enum class ForwardedFor {
    Compaction,  // every object of a range, with their blocks in the same order
    Exchange,
};

// Replaces the references to forwarded objects, which all lie in `forwarded`, by their targets: in the roots,
// in the objects from `start` on, and in the remembered objects below. Keeps the write barrier.
void remapAllPointers(Address start, AddressRange forwarded, ForwardedFor purpose);

}  // namespace gorvel::core
