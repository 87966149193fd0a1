// The first half of deflating: turning the bytes of a window into literals and matches.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "format.h"

namespace gorvel::zip {

using HashTable = std::array<uint32_t, WindowSpan>;
using LiteralTally = std::array<uint32_t, LiteralCodeCount>;
using DistanceTally = std::array<uint32_t, DistanceCodeCount>;

// A literal is its byte with a distance of 0; a match is its length less MinMatch, with its distance.
struct Entries {
    std::span<uint8_t> literals;
    std::span<uint32_t> distances;  // at least as many
};

// Positions count from 0. Neither they nor the count of entries lie beyond their collection.
struct DeflateWindowState {
    std::span<const uint8_t> window;
    int32_t dataEnd;
    HashTable* heads;  // the newest position with each hash
    HashTable* chain;  // for each position, the one before it with the same hash
    uint32_t hash;
    int32_t position;
    Entries entries;
    LiteralTally* literalFrequencies;
    DistanceTally* distanceFrequencies;
    uint32_t entryCount;
    uint32_t matchCount;
};

struct Effort {
    int32_t chainLength;  // how many earlier positions to try
    int32_t goodMatch;    // a longer match than this ends the search
};

enum class ScanResult { ReachedLastIndex, BlockIsFull, BadPosition };

ScanResult deflateScan(DeflateWindowState& state, int32_t lastIndex, Effort effort);

// For when the image slides its window down. Positions that fall out of it become 0.
void rebasePositions(std::span<int32_t> positions, int32_t delta);

}  // namespace gorvel::zip
