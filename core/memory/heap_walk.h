// Walking the heap in address order.
#pragma once

#include "core/memory/heap.h"

namespace gorvel::core {

Oop firstLiveObject();
// 0 after the last object.
Oop objectFollowing(Oop object);

// Ends the program unless the word lies inside the heap.
uint32_t readWordChecked(Address address);

}  // namespace gorvel::core
