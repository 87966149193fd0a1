// Codes of up to 16 bits in a stream of bytes, most significant bit first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace gorvel::adpcm {

constexpr int ByteBits = 8;

constexpr uint32_t lowBits(uint32_t word, int count) { return word & ((1U << count) - 1); }

// Whoever reads or writes has made sure that the bytes suffice.
struct BitStream {
    std::span<uint8_t> bytes;
    size_t byteIndex;  // of the next byte to take or to store
    uint32_t pending;  // `pendingCount` bits, at the low end: still to be read, or written but not yet stored
    int pendingCount;

    int32_t read(int count) {
        for (; pendingCount < count; pendingCount += ByteBits)
            pending = pending << ByteBits | bytes[byteIndex++];
        pendingCount -= count;
        const uint32_t code = pending >> pendingCount;
        pending = lowBits(pending, pendingCount);
        return static_cast<int32_t>(code);
    }

    void write(int32_t code, int count) {
        pending = pending << count | lowBits(static_cast<uint32_t>(code), count);
        for (pendingCount += count; pendingCount >= ByteBits; pendingCount -= ByteBits)
            bytes[byteIndex++] = static_cast<uint8_t>(pending >> (pendingCount - ByteBits));
        pending = lowBits(pending, pendingCount);
    }

    // The written bits as they will stand in their byte.
    uint8_t unfinishedByte() const { return static_cast<uint8_t>(pending << (ByteBits - pendingCount)); }

    uint64_t bitsInLaterBytes() const { return uint64_t{bytes.size() - byteIndex} * ByteBits; }
};

}  // namespace gorvel::adpcm
