// Weak references, which do not keep their referents alive.
#pragma once

#include <cstdint>

#include "core/memory/marker.h"

namespace gorvel::core {

// The strong fields, which precede the weak slots. An object that is not weak ends the program.
uint32_t fixedFieldsOfWeak(Oop object);

// Between marking and sweeping: sets the weak slots whose referents are dead to nil, and has the interrupt
// service tell the image.
void clearDeadWeakRefs(const Survivors& survivors);

}  // namespace gorvel::core
