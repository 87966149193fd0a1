// Decoding the coefficients of a block from a baseline scan.
#pragma once

#include <cstdint>
#include <span>

#include "block.h"

namespace gorvel::jpegreader {

struct BitStream {
    // The buffer is kept in a SmallInteger between calls.
    static constexpr int32_t MostHeldBits = 30;

    std::span<const uint8_t> data;
    size_t position = 0;  // of the next byte
    uint32_t bitBuffer = 0;
    int32_t bitCount = 0;
};

// Word 0 has the bit count of the first level in its top byte, and that level follows. An entry with any of
// bits 24 to 29 set leads to a further level: its top byte is the bit count, its low half the start, counted
// from 1. Any other entry is a symbol. The table is not empty.
using HuffmanTable = std::span<const uint32_t>;

// `dc` is the previous block's first coefficient. Answers false when the data makes no sense or ends.
bool jpegReaderDecodeBlock(BitStream& stream, HuffmanTable dcTable, HuffmanTable acTable, int32_t dc,
                           Block& block);

}  // namespace gorvel::jpegreader
