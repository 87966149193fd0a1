// The compactor, which slides objects down over the free chunks between them, keeping their order.
#pragma once

#include "core/memory/heap.h"

namespace gorvel::core {

// Starting at the free chunk `compStart` of a swept heap, moves as many objects as there are forwarding
// blocks. Answers the free chunk above them, which is freeBlock when none is left to move.
Address compactPass(Address compStart);

}  // namespace gorvel::core
