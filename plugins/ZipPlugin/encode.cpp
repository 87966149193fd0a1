// Huffman encoding.
#include "encode.h"

namespace gorvel::zip {
namespace {

// A match may need more. What does not fit stays pending until the image has made room.
constexpr size_t RoomPerEntry = 5;

// Works on copies of the position and the pending bits, so the caller's state changes only when
// state() is assigned to it. New bits go in above those already held, and whole bytes leave from
// the bottom.
class BitWriter {
public:
    explicit BitWriter(const ZipBitWriterState& state)
        : output_(state.output),
          position_(state.position),
          buffer_(state.pending.buffer),
          count_(state.pending.count) {}

    // The cast loses nothing. An entry finds at most 7 bits pending and adds at most 16 + 5 + 16 +
    // 13 = 50. Of these 57, the 5 bytes of room take 40, and 17 stay.
    ZipBitWriterState state() const { return {output_, position_, {static_cast<uint32_t>(buffer_), count_}}; }
    bool hasRoomForEntry() const { return output_.size() - position_ >= RoomPerEntry; }

    // The buffer holds a whole entry between two flushes.
    void put(uint32_t value, uint32_t bitCount) {
        buffer_ |= uint64_t{value} << count_;
        count_ += bitCount;
    }

    bool putCode(const ZipCodeTable& tree, uint32_t symbol) {
        if (symbol >= tree.codes.size()) return false;
        const uint32_t code = tree.codes[symbol];
        const uint32_t bitCount = tree.bitLengths[symbol];
        // The length is tested first, as a shift by 32 or more is undefined. Bits above a code's
        // length would run into whatever is put next.
        if (bitCount > MaxCodeBits || code >> bitCount != 0) return false;
        put(code, bitCount);
        return true;
    }

    void flush() {
        for (; count_ >= 8 && position_ < output_.size(); count_ -= 8, buffer_ >>= 8)
            output_[position_++] = static_cast<uint8_t>(buffer_);
    }

private:
    std::span<uint8_t> output_;
    size_t position_;
    uint64_t buffer_;
    uint32_t count_;
};

// A length of 11 lies in range 9, whose base is 10, so it goes out as code 266 and then a 1 in one
// extra bit.
bool putLength(BitWriter& writer, const ZipCodeTable& tree, uint8_t length) {
    const uint32_t range = lengthRange(length);
    if (!writer.putCode(tree, FirstLengthCode + range)) return false;
    writer.put(length - LengthBases[range], LengthExtraBits[range]);
    return true;
}

bool putDistance(BitWriter& writer, const ZipCodeTable& tree, uint32_t distance) {
    // The distance counts from 0 here; 100 becomes code 13 and a 4 in five bits. From 32768 on,
    // distanceCode would index past its table.
    if (distance >= WindowSpan) return false;
    const uint32_t code = distanceCode(distance);
    if (!writer.putCode(tree, code)) return false;
    writer.put(distance - DistanceBases[code], DistanceExtraBits[code]);
    return true;
}

}  // namespace

[[gnu::flatten]] std::optional<Progress> encodeBlockCodes(ZipBitWriterState& state, Entries entries,
                                                          const ZipCodeTable& literalTree,
                                                          const ZipCodeTable& distanceTree) {
    BitWriter writer{state};
    // Up to 31 bits can be pending at first. Once they are flushed, fewer than 8 remain wherever
    // there is room for an entry.
    writer.flush();
    Progress progress;
    for (; progress.entryCount < entries.literals.size() && writer.hasRoomForEntry(); ++progress.entryCount) {
        const uint8_t literal = entries.literals[progress.entryCount];
        const uint32_t distance = entries.distances[progress.entryCount];
        const bool hasCodes = distance == 0 ? writer.putCode(literalTree, literal)
                                            : putLength(writer, literalTree, literal) &&
                                                  putDistance(writer, distanceTree, distance - 1);
        writer.flush();
        if (!hasCodes) return {};
        progress.byteCount += distance == 0 ? 1 : literal + MinMatch;
    }
    state = writer.state();
    return progress;
}

}  // namespace gorvel::zip
