// The loop over a block's literals and matches.
#include "inflate.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace gorvel::zip {
namespace {

using LiteralDecoder = Decoder<11>;
using DistanceDecoder = Decoder<8>;

// With the rest of a byte, no more than this fit a word.
constexpr uint32_t MaxExtraBits = 24;

// The leaf of a length or distance holds a base and a count of extra bits. A length's count is one too high,
// which keeps its leaf apart from the literals.
constexpr uint32_t LeafBaseBits = 0xFFFF;
constexpr int LeafCountShift = 16;
constexpr uint32_t LeafCountBits = 0xFF;

Reading addExtraBits(BitReader& reader, uint32_t& leaf, uint32_t countBias) {
    const uint32_t count = (leaf >> LeafCountShift & LeafCountBits) - countBias;
    if (count > MaxExtraBits) return Reading::Corrupt;
    if (!reader.has(count)) return Reading::OutOfInput;
    leaf = (leaf & LeafBaseBits) + reader.take(count);
    return Reading::Complete;
}

// In steps of a Chunk, the last of which overlaps the one before. Length and distance are at least a Chunk.
template <class Chunk>
void copyInChunks(uint8_t* target, const uint8_t* source, size_t length) {
    const size_t last = length - sizeof(Chunk);
    for (size_t i = 0; i < last; i += sizeof(Chunk)) std::memcpy(target + i, source + i, sizeof(Chunk));
    std::memcpy(target + last, source + last, sizeof(Chunk));
}

// A match that overlaps itself repeats its pattern.
void copyMatch(uint8_t* target, size_t distance, size_t length) {
    const uint8_t* const source = target - distance;
    const size_t widest = std::min(distance, length);
    if (widest >= sizeof(uint64_t))
        copyInChunks<uint64_t>(target, source, length);
    else if (widest >= sizeof(uint32_t))
        copyInChunks<uint32_t>(target, source, length);
    else if (widest >= sizeof(uint16_t))
        copyInChunks<uint16_t>(target, source, length);
    else
        std::memset(target, *source, length);
}

// Leaves the state as if just that many bits had been read, a byte at a time.
void consumeBits(InflateBitReaderState& state, uint64_t bitCount) {
    PendingBits& pending = state.pending;
    if (bitCount <= pending.count) {
        pending = {pending.buffer >> bitCount, pending.count - static_cast<uint32_t>(bitCount)};
        return;
    }
    const uint64_t fromSource = bitCount - pending.count;
    state.consumed += static_cast<size_t>((fromSource + 7) / 8);
    pending.count = static_cast<uint32_t>(-fromSource % 8);
    pending.buffer = state.source[state.consumed - 1] >> (8 - pending.count);
}

class Inflater {
public:
    explicit Inflater(const InflateBitReaderState& state)
        : reader_(state.pending, state.source.subspan(state.consumed)),
          output_(state.output),
          produced_(state.produced) {}

    size_t produced() const { return produced_; }
    // Those of a symbol that was put off count as unread.
    uint64_t unreadBits() const { return unreadBits_; }

    InflateResult run(LiteralDecoder& literals, DistanceDecoder& distances) {
        for (;;) {
            unreadBits_ = reader_.bitsLeft();
            if (produced_ == output_.size()) return InflateResult::Paused;
            reader_.refill();
            uint32_t leaf = 0;
            if (const Reading reading = literals.decode(reader_, leaf); reading != Reading::Complete)
                return resultOf(reading);
            if (leaf < EndOfBlock) {
                output_[produced_++] = static_cast<uint8_t>(leaf);
            } else if (leaf == EndOfBlock) {
                unreadBits_ = reader_.bitsLeft();
                return InflateResult::Finished;
            } else if (const auto result = expandMatch(leaf, distances)) {
                return *result;
            }
        }
    }

private:
    static InflateResult resultOf(Reading reading) {
        return reading == Reading::Corrupt ? InflateResult::Corrupt : InflateResult::Paused;
    }

    // Answers a result if the loop must end.
    std::optional<InflateResult> expandMatch(uint32_t length, DistanceDecoder& distances) {
        uint32_t distance = 0;
        Reading reading = addExtraBits(reader_, length, 1);
        if (reading == Reading::Complete) reading = distances.decode(reader_, distance);
        if (reading == Reading::Complete) reading = addExtraBits(reader_, distance, 0);
        if (reading != Reading::Complete) return resultOf(reading);

        // Even a match that would just fill the output waits for more room.
        if (length >= output_.size() - produced_) return InflateResult::Paused;
        // An empty match in a code of no bits would come round for ever.
        if (length == 0 || distance == 0 || distance > produced_) return InflateResult::Corrupt;
        copyMatch(&output_[produced_], distance, length);
        produced_ += length;
        return {};
    }

    BitReader reader_;
    std::span<uint8_t> output_;
    size_t produced_;
    uint64_t unreadBits_ = reader_.bitsLeft();
};

}  // namespace

[[gnu::flatten]] InflateResult inflateBlockCodes(InflateBitReaderState& state,
                                                 InflateDecodeTable literalTable,
                                                 InflateDecodeTable distanceTable) {
    if (state.consumed > state.source.size()) return InflateResult::Paused;
    LiteralDecoder literals{literalTable};
    DistanceDecoder distances{distanceTable};
    Inflater inflater{state};
    const uint64_t bitsAtFirst = inflater.unreadBits();
    const InflateResult result = inflater.run(literals, distances);
    state.produced = inflater.produced();
    consumeBits(state, bitsAtFirst - inflater.unreadBits());
    return result;
}

}  // namespace gorvel::zip
