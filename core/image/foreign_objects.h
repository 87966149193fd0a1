// Objects that arrive as plain data, in an image file or a segment. Nothing about them is trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/memory/address_set.h"

namespace gorvel::core {

enum class ObjectSource {
    Image,    // may hold free chunks and root bits
    Segment,  // holds neither
};

// Answers the addresses of the objects in [start, end), if well-formed chunks fill that range exactly.
// The objects can then be walked and measured, though their references are still unchecked.
std::optional<AddressSet> findObjects(Address start, Address end, ObjectSource source);

void reverseWords(std::span<uint32_t> words);
// Bytes are stored in memory order on every machine, so reversing all words has turned these round.
void reverseByteObjects(const AddressSet& objects);

}  // namespace gorvel::core
