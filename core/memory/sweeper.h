// The sweeper, which turns whatever lies between the marked objects into free chunks.
#pragma once

#include "core/memory/marker.h"

namespace gorvel::core {

// Sweeps from youngStart on, and clears the marks. What lies above the last survivor joins the free chunk.
// A full collection also trims the stack chunks that have much unused room.
//
// Answers the free chunk at which compaction should start, or freeBlock if there is nothing to do. That is
// the first one for a full collection; otherwise, the first above which one pass can move everything.
Address sweepHeap(const Survivors& survivors, Generation generation);

}  // namespace gorvel::core
