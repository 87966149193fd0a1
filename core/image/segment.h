// Image segments: groups of objects, packed into a word array.
#pragma once

#include "gorvel/oop.h"

namespace gorvel::core {

// Both take any three or two values, refuse unsuitable ones, and allocate nothing.

// Copies what only `roots` reaches into `segment`, and lists what that refers to in `outPointers`.
bool storeSegment(Oop roots, Oop segment, Oop outPointers);
// Turns the contents of `segment` into objects, in place. Answers its array of roots, or 0.
Oop loadSegment(Oop segment, Oop outPointers);

}  // namespace gorvel::core
