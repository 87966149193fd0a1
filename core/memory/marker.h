// The marker, which sets the mark bit of every object that can be reached.
#pragma once

#include <cstdint>

#include "core/memory/address_set.h"
#include "core/memory/heap.h"

namespace gorvel::core {

enum class Generation { Young, All };

struct Survivors {
    uint32_t count = 0;
    // The lowest and the highest weak one, or 0.
    Oop firstWeak = 0;
    Oop lastWeak = 0;
    // Where they all are, if the young space is small enough for that to be worth noting. It saves the
    // sweeper from visiting the dead, which are most. Valid until the next marking.
    const AddressSet* addresses = nullptr;
};

// The registers must have been saved. An object that is marked beforehand is neither traced nor counted.
Survivors markAllRoots(Generation generation);

inline bool isMarked(Oop object) { return (headerOf(object) & MarkBit) != 0; }

}  // namespace gorvel::core
