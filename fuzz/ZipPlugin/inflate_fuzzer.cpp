// On any tables and any source, inflating does just what a model does that reads one bit at a time.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "plugins/ZipPlugin/inflate.h"

namespace gorvel::test {
namespace {

using namespace zip;

// Its steps throw the result with which inflating ends.
struct Model {
    InflateBitReaderState state;

    // Bits come lowest first, and the i-th bit read becomes bit i of the result: from the byte 6,
    // binary 110, two bits make 2, and 1 stays pending with six bits. A byte is fetched only once
    // none are pending. A count above `most` is Corrupt even when the source is empty.
    uint32_t take(uint32_t count, uint32_t most) {
        if (count > most) throw InflateResult::Corrupt;
        uint32_t bits = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (state.pending.count == 0) {
                if (state.consumed == state.source.size()) throw InflateResult::Paused;
                state.pending = {state.source[state.consumed++], 8};
            }
            bits |= (state.pending.buffer & 1) << i;
            state.pending = {state.pending.buffer >> 1, state.pending.count - 1};
        }
        return bits;
    }

    uint32_t symbol(InflateDecodeTable table) {
        // Positions count from one, so the 2 means table[1], just after the header word, whose top
        // byte is the width of the first code: width 4 and bits 3 give index 5, table[4]. Each
        // further level takes at least one bit, so even a cycle of entries ends when the source
        // runs out.
        for (uint32_t entry = (table[0] & 0xFF000000) | 2;;) {
            const uint32_t index = (entry & 0xFFFF) + take(entry >> 24, 16);
            if (index < 1 || index > table.size()) throw InflateResult::Corrupt;
            entry = table[index - 1];
            if ((entry & 0x3F000000) == 0) return entry;
        }
    }

    uint32_t valueOf(uint32_t leaf, uint32_t bias) {
        // With bias 1, the leaf 0x0003000A takes two extra bits and yields 10 to 13. A zero count
        // less 1 wraps around to a huge one, which `take` refuses as Corrupt.
        return (leaf & 0xFFFF) + take((leaf >> 16 & 0xFF) - bias, 24);
    }

    void step(InflateDecodeTable literals, InflateDecodeTable distances) {
        if (state.produced == state.output.size()) throw InflateResult::Paused;
        const uint32_t leaf = symbol(literals);
        if (leaf == EndOfBlock) throw InflateResult::Finished;
        if (leaf < EndOfBlock) {
            state.output[state.produced++] = leaf;
            return;
        }
        uint32_t length = valueOf(leaf, 1);
        const uint32_t distance = valueOf(symbol(distances), 0);
        // Room is checked before the distance, so near the end of the output a bad distance still
        // gives Paused. A copy that would just fill the output pauses too: with 6 of 10 bytes
        // produced, length 3 goes ahead and 4 does not.
        if (state.produced + length >= state.output.size()) throw InflateResult::Paused;
        if (length == 0 || distance == 0 || distance > state.produced) throw InflateResult::Corrupt;
        // Going byte by byte lets the copy read what it has just written: distance 1 and length 5
        // repeat the last byte five times.
        for (; length > 0; --length, ++state.produced)
            state.output[state.produced] = state.output[state.produced - distance];
    }

    InflateResult run(InflateDecodeTable literals, InflateDecodeTable distances) {
        for (;;) {
            // A step that pauses midway has already taken bits, and the snapshot gives them back.
            // Output needs no undoing, as each pause comes before the step's first write.
            const InflateBitReaderState before = state;
            try {
                step(literals, distances);
            } catch (InflateResult result) {
                if (result == InflateResult::Paused) state = before;
                return result;
            }
        }
    }
};

// Most entries are of a kind that lets decoding go on.
std::vector<uint32_t> tableFrom(FuzzedDataProvider& input) {
    const auto upTo = [&](uint32_t most) { return input.ConsumeIntegralInRange<uint32_t>(0, most); };
    std::vector<uint32_t> table{upTo(4) << 24};
    for (uint32_t count = upTo(24); count > 0; --count) {
        // Kinds 2 to 4 lead to a further level of 1 to 3 bits, 5 to 9 are leaves with 1 to 5 in
        // the field for extra bits, and the rest hold just `low`.
        const uint32_t kind = upTo(15);
        const uint32_t low = upTo(20);
        if (kind == 0)
            table.push_back(input.ConsumeIntegral<uint32_t>());
        else if (kind == 1)
            table.push_back(EndOfBlock);
        else
            table.push_back(kind < 5 ? (kind - 1) << 24 | low : kind < 10 ? (kind - 4) << 16 | low : low);
    }
    return table;
}

void tryInflating(FuzzedDataProvider& input) {
    const std::vector<uint32_t> literals = tableFrom(input);
    const std::vector<uint32_t> distances = tableFrom(input);
    std::vector<uint8_t> output(input.ConsumeIntegralInRange<size_t>(0, 1000));
    for (size_t i = 0; i < output.size(); ++i) output[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> expectedOutput = output;
    const auto produced = input.ConsumeIntegralInRange<size_t>(0, output.size());
    const auto count = input.ConsumeIntegralInRange<uint32_t>(0, MaxPendingBits);
    const PendingBits pending{input.ConsumeIntegralInRange<uint32_t>(0, (1U << count) - 1), count};
    const std::vector<uint8_t> source = input.ConsumeRemainingBytes<uint8_t>();

    InflateBitReaderState state{output, produced, pending, source, 0};
    Model model{{expectedOutput, produced, pending, source, 0}};
    const InflateResult result = inflateBlockCodes(state, literals, distances);
    // `run` fills expectedOutput, so it has to come before the outputs are compared.
    if (result != model.run(literals, distances) || output != expectedOutput) std::abort();
    const auto fieldsOf = [](const InflateBitReaderState& each) {
        return std::array<size_t, 4>{each.produced, each.consumed, each.pending.buffer, each.pending.count};
    };
    // After Corrupt the two may stop at different places. Otherwise bytes read ahead must have
    // been given back, since the model fetches none early.
    if (result != InflateResult::Corrupt && fieldsOf(state) != fieldsOf(model.state)) std::abort();
}

}  // namespace
}  // namespace gorvel::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input{data, size};
    gorvel::test::tryInflating(input);
    return 0;
}
