// The extent of the heap: the memory that the host has committed, and the free chunk at its top.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/heap.h"

namespace gorvel::core {

// Forgets the last heap, and takes `size` committed bytes at `base` as the new one. It has no free chunk yet.
void resetHeap(std::byte* base, uint32_t size);

// Makes everything from `start` up to the forwarding reserve the free chunk.
void placeFreeBlock(Address start);

// Lengthens the free chunk by at least that much, if the host can.
void growHeap(uint64_t bytes);
// Gives memory back to the host if the free chunk has become very large.
void shrinkHeap();

}  // namespace gorvel::core
