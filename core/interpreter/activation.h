// Activating methods from outside the loop, and growing the stack for them.
#pragma once

#include <cstdint>

#include "core/interpreter/method_cache.h"

namespace gorvel::core {

// Replaces the active chunk by one in which that many bytes fit above the stack pointer. May collect.
void growStackChunk(uint32_t neededBytes);
// Grows the chunk, if it must, so that that many items can be pushed.
void ensureStackRoom(uint32_t slots);

// Enters `newMethod`, whose receiver and arguments lie on the stack. Does not count down.
void activateNewMethod();
// What a send does once it has found its method: runs the primitive, or else activates and counts down.
void executeNewMethod();
// The same for a method whose named primitive the method cache has found bound.
void executeBoundPrimitive(BoundPrimitive bound);

}  // namespace gorvel::core
