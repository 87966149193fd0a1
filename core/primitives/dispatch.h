// Running a primitive by its number.
#pragma once

#include <cstdint>

namespace gorvel::core {

// Quick primitives answer a constant or a field of the receiver, and have no code of their own.
enum QuickPrimitive : uint32_t {
    QuickReceiver = 256,
    QuickTrue,
    QuickFalse,
    QuickNil,
    QuickMinusOne,
    QuickZero,
    QuickOne,
    QuickTwo,
    QuickFirstField,
    QuickLastField = 519,
};

constexpr bool isQuickPrimitive(uint32_t index) { return index >= QuickReceiver && index <= QuickLastField; }

// Runs primitive `primitiveIndex` on the receiver and `argumentCount` arguments. On success they have been
// replaced by the answer, or another frame or process is active; on failure the stack is unchanged.
bool dispatchPrimitive();

}  // namespace gorvel::core
