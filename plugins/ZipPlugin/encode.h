// The second half of deflating: writing a block's literals and matches in the codes that the image has
// chosen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "format.h"
#include "scan.h"

namespace gorvel::zip {

struct ZipBitWriterState {
    std::span<uint8_t> output;
    size_t position;  // not beyond the output
    PendingBits pending;
};

// The two have the same size. The codes are stored in the order in which their bits are sent.
struct ZipCodeTable {
    std::span<const uint32_t> bitLengths;
    std::span<const uint32_t> codes;
};

struct Progress {
    size_t entryCount = 0;
    int64_t byteCount = 0;  // what those entries stand for
};

// Sends entries for as long as the output has room. Answers nothing at one that has no proper code.
std::optional<Progress> encodeBlockCodes(ZipBitWriterState& state, Entries entries,
                                         const ZipCodeTable& literalTree, const ZipCodeTable& distanceTree);

}  // namespace gorvel::zip
