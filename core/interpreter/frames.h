// Frames as objects, and non-local return.
//
// A process chains its FrameHandles newest first. Frames nest strictly, so the first handle always belongs to
// the innermost frame that has one.
#pragma once

#include <cstdint>

namespace gorvel::core {

// Pushes the handle of the running frame, making it if need be.
void pushFrameHandle(uint32_t methodSlotDepth);

// The frame of the first handle has ended: unlinks the handle and marks it dead.
void retireFirstFrameHandle();

// With a home marker and a value on the stack, returns the value from the frame whose handle has that marker,
// or stops at a protected frame on the way and calls the unwind handler. Answers false if no handle has the
// marker.
bool unwindToFrame();

}  // namespace gorvel::core
