// The part of a byte or word object that a primitive hands to a file or a socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gorvel/value.h"

namespace gorvel {

struct BufferRange {
    std::span<uint8_t> bytes;
    size_t elementSize;
};

// `count` bytes or words, whichever the object holds, from index `start` on. Fails unless all of them exist.
inline BufferRange bufferRange(Value buffer, int64_t start, int64_t count) {
    if (!buffer.isWords()) return {slice(buffer.bytes(), start, count), 1};
    const std::span<uint32_t> words = slice(buffer.words(), start, count);
    return {{reinterpret_cast<uint8_t*>(words.data()), words.size_bytes()}, sizeof(uint32_t)};
}

}  // namespace gorvel
