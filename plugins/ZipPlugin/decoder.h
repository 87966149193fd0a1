// Decoding symbols through a table that the image has built.
//
// Such a table has levels, each of which takes a fixed number of bits. Word 0 holds that number for the first
// level, which follows it; an entry is a leaf, or a link with the number and start of a further level. Since
// no level can be wider than its shortest code, most symbols lie several levels deep. So each code that has
// been followed once is entered into a flat table, which finds it in one step from then on.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "bit_reader.h"

namespace gorvel::zip {

using InflateDecodeTable = std::span<const uint32_t>;

enum class Reading { Complete, OutOfInput, Corrupt };

template <uint32_t ShortcutBits>
class Decoder {
public:
    explicit Decoder(InflateDecodeTable table) : table_(table) {}

    Reading decode(BitReader& reader, uint32_t& leaf) {
        const uint32_t shortcut = shortcuts_[reader.peek(ShortcutBits)];
        const uint32_t codeBits = (shortcut & LinkBits) >> BitCountShift;
        // An empty shortcut wraps round, and fails this test as well.
        if (codeBits - 1 < reader.buffered()) [[likely]] {
            reader.take(codeBits);
            leaf = shortcut & ~LinkBits;
            return Reading::Complete;
        }
        const Walk walk = followLevels(reader);
        reader = walk.reader;
        leaf = walk.leaf;
        return walk.reading;
    }

private:
    static constexpr int BitCountShift = 24;
    static constexpr uint32_t LinkBits = 0x3F << BitCountShift;
    static constexpr uint32_t StartBits = 0xFFFF;

    // Passed by value, so that the caller's reader can live in registers.
    struct Walk {
        Reading reading;
        uint32_t leaf;
        BitReader reader;
    };

    [[gnu::noinline]] Walk followLevels(BitReader reader) {
        if (table_.empty()) return {Reading::Corrupt, 0, reader};
        reader.refill();
        const BitReader before = reader;
        uint32_t entry = table_[0];
        for (uint32_t start = 1;; start = (entry & StartBits) - 1) {
            const uint32_t levelBits = entry >> BitCountShift;
            if (levelBits > MaxCodeBits) return {Reading::Corrupt, 0, reader};
            if (!reader.has(levelBits)) return {Reading::OutOfInput, 0, reader};
            const uint32_t index = start + reader.take(levelBits);
            if (index >= table_.size()) return {Reading::Corrupt, 0, reader};
            entry = table_[index];
            if ((entry & LinkBits) == 0) break;
        }
        if (const uint64_t codeBits = before.bitsLeft() - reader.bitsLeft(); codeBits <= ShortcutBits)
            addShortcut(before, static_cast<uint32_t>(codeBits), entry);
        return {Reading::Complete, entry, reader};
    }

    void addShortcut(const BitReader& atCode, uint32_t codeBits, uint32_t leaf) {
        for (uint32_t i = atCode.peek(codeBits); i < shortcuts_.size(); i += 1U << codeBits)
            shortcuts_[i] = leaf | codeBits << BitCountShift;
    }

    InflateDecodeTable table_;
    // Leaves, with the length of their code in the bits that would mark a link.
    std::array<uint32_t, 1U << ShortcutBits> shortcuts_{};
};

}  // namespace gorvel::zip
