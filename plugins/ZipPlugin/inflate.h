// Inflating the coded data of one block. The image reads the block's header and builds its tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder.h"

namespace gorvel::zip {

struct InflateBitReaderState {
    std::span<uint8_t> output;
    size_t produced;      // not beyond the output
    PendingBits pending;  // with no bit set above their count
    std::span<const uint8_t> source;
    size_t consumed;
};

enum class InflateResult { Finished, Paused, Corrupt };

// Pauses before a symbol for which input or room is lacking. No byte is consumed before a bit of it is
// needed, so the image can go on reading where this has stopped.
InflateResult inflateBlockCodes(InflateBitReaderState& state, InflateDecodeTable literalTable,
                                InflateDecodeTable distanceTable);

}  // namespace gorvel::zip
