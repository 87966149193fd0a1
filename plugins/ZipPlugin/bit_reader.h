// Reading a stream of bits, least significant first, several bytes ahead of their use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "format.h"

namespace gorvel::zip {

class BitReader {
public:
    // The pending bits come before those of the source.
    BitReader(PendingBits pending, std::span<const uint8_t> source)
        : buffer_(pending.buffer), count_(pending.count), next_(source.data()), end_(next_ + source.size()) {}

    // Buffers at least 56 bits, or all that are left. Bits above the count are zeros or the very bits that
    // come next, so reading them in again does no harm.
    void refill() {
        constexpr uint32_t FullCount = 56;
        if (end_ - next_ >= static_cast<ptrdiff_t>(sizeof buffer_)) [[likely]] {
            buffer_ |= loadUnaligned<uint64_t>(next_) << count_;
            next_ += (FullCount + 7 - count_) / 8;
            count_ |= FullCount;
        } else {
            for (; count_ < FullCount && next_ != end_; count_ += 8) buffer_ |= uint64_t{*next_++} << count_;
        }
    }

    uint32_t buffered() const { return count_; }
    uint64_t bitsLeft() const { return static_cast<uint64_t>(end_ - next_) * 8 + count_; }

    // Whether that many bits can be taken.
    bool has(uint32_t bitCount) {
        if (bitCount > count_) [[unlikely]]
            refill();
        return bitCount <= count_;
    }

    uint32_t peek(uint32_t bitCount) const { return static_cast<uint32_t>(buffer_) & ((1U << bitCount) - 1); }

    uint32_t take(uint32_t bitCount) {
        const uint32_t bits = peek(bitCount);
        buffer_ >>= bitCount;
        count_ -= bitCount;
        return bits;
    }

private:
    uint64_t buffer_;
    uint32_t count_;
    const uint8_t* next_;
    const uint8_t* end_;
};

}  // namespace gorvel::zip
