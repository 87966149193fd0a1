// Running a primitive by its number.
#pragma once

#include <cstdint>

#include "core/memory/heap.h"
#include "gorvel/function_table.h"

namespace gorvel::core {

// The primitives that the indexed-access cache stands in for.
constexpr uint32_t AtPrimitive = 60;
constexpr uint32_t AtPutPrimitive = 61;
constexpr uint32_t CharacterAtPrimitive = 63;
constexpr uint32_t CharacterAtPutPrimitive = 64;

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

[[gnu::always_inline]] inline Oop quickAnswer(uint32_t index, Oop receiver) {
    if (index >= QuickFirstField) [[likely]]
        return fieldOf(receiver, index - QuickFirstField);
    if (index >= QuickMinusOne) return tagInteger(static_cast<int32_t>(index - QuickZero));
    if (index == QuickReceiver) return receiver;
    return index == QuickNil ? heap.nilObject : booleanObject(index == QuickTrue);
}

// Runs primitive `primitiveIndex` on the receiver and `argumentCount` arguments. On success they have been
// replaced by the answer, or another frame or process is active; on failure the stack is unchanged.
bool dispatchPrimitive();
// The same for a named primitive whose function the method cache already knows.
bool dispatchBoundPrimitive(Primitive function);

}  // namespace gorvel::core
