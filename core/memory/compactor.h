// The compactor, which slides objects down over the free chunks between them, keeping their order.
#pragma once

#include "core/memory/heap.h"

namespace gorvel::core {

// Starting at the free chunk `compStart` of a swept heap, moves as many objects as there are forwarding
// blocks. Answers the free chunk above them, which is freeBlock when none is left to move. Once a pass has
// moved anything, passes must go on until then: only the last restores the end marker.
Address compactPass(Address compStart);

}  // namespace gorvel::core
