// Finding the method for a send.
#pragma once

#include <cstdint>

#include "core/interpreter/bytecodes.h"
#include "core/memory/heap.h"

namespace gorvel::core {

// The special selectors are listed in pairs with their argument counts.
inline Oop specialSelector(Bytecode bytecode) {
    return fieldOf(wellKnown(WellKnown::SpecialSelectors),
                   2 * (codeOf(bytecode) - codeOf(FirstSpecialBytecode)));
}

// Sets `newMethod` and `primitiveIndex` for `messageSelector`, looked up from `lookupClass` on.
//
// A message that is not understood becomes the one argument of another, which changes the stack, the selector
// and the argument count, and may collect. Answers how many times that happened.
uint32_t probeMethodCache(Oop lookupClass);

}  // namespace gorvel::core
