// Comparing, hashing and searching strings of bytes. A table has an entry for every byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace gorvel::misc {

using Bytes = std::span<const uint8_t>;

constexpr size_t TableSize = 256;

enum class Order { First = 1, Equal, Last };

inline auto equalUnder(Bytes table) {
    return [=](uint8_t a, uint8_t b) { return table[a] == table[b]; };
}

// Where the first string sorts.
inline Order compareStrings(Bytes a, Bytes b, Bytes ranks) {
    const auto [inA, inB] = std::ranges::mismatch(a, b, equalUnder(ranks));
    if (inA == a.end()) return inB == b.end() ? Order::Equal : Order::First;
    return inB != b.end() && ranks[*inA] < ranks[*inB] ? Order::First : Order::Last;
}

// Saved hashed collections depend on this value.
inline uint32_t hashOfString(Bytes string, uint32_t seed) {
    constexpr uint32_t Multiplier = 1664525;
    constexpr uint32_t HashMask = 0x0FFFFFFF;
    uint32_t hash = seed;
    for (const uint8_t byte : string) hash = (hash + byte) * Multiplier;
    return hash & HashMask;
}

// The searches answer the rest of the string from what they have found, which is empty if they found nothing.

inline Bytes findIncluded(Bytes string, Bytes inclusionMap) {
    return {std::ranges::find_if(string, [=](uint8_t byte) { return inclusionMap[byte] != 0; }),
            string.end()};
}

inline Bytes findValue(Bytes string, int32_t value) {
    return {std::ranges::find(string, value), string.end()};
}

inline Bytes findSubstring(Bytes string, Bytes key, Bytes matchTable) {
    return {std::search(string.begin(), string.end(), key.begin(), key.end(), equalUnder(matchTable)),
            string.end()};
}

}  // namespace gorvel::misc
