// SHA-1, with the names that its standard gives to the working variables.
#include "sha1.h"

#include <array>
#include <bit>
#include <cstddef>
#include <span>

#include "gorvel/numeric.h"

namespace gorvel::dsa {
namespace {

constexpr size_t RoundsPerStage = 20;
// Each stage adds a constant of its own in every round.
constexpr std::array<uint32_t, 4> StageConstants{0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

// Takes the bit of c where b has a 1 and that of d where b has a 0: 1100, 1010 and 0110 give 1010.
uint32_t choose(uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (~b & d); }
uint32_t parity(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
// Sets the bits that at least two of the three have: 1100, 1010 and 0110 give 1110.
uint32_t majority(uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (b & d) | (c & d); }

// Stage picks both the constant and the 20 schedule words: stage 2 runs over words 40 to 59.
template <size_t Stage, uint32_t (*Mix)(uint32_t, uint32_t, uint32_t)>
void runStage(HashState& variables, const Schedule& schedule) {
    constexpr uint32_t Constant = StageConstants[Stage];
#pragma GCC unroll 20
    for (const uint32_t word : std::span{schedule}.subspan<Stage * RoundsPerStage, RoundsPerStage>()) {
        const auto [a, b, c, d, e] = variables;
        variables = {std::rotl(a, 5) + Mix(b, c, d) + e + word + Constant, a, std::rotl(b, 30), c, d};
    }
}

}  // namespace

void expandBlock(const Block& block, Schedule& schedule) {
    constexpr size_t BlockWords = sizeof(Block) / sizeof(uint32_t);
    for (size_t t = 0; t < BlockWords; ++t) schedule[t] = loadBigEndian32(&block[t * sizeof(uint32_t)]);
    // Starts at 16 because the rule reaches 16 words back: word 16 is made from words 13, 8, 2 and
    // 0.
    for (size_t t = BlockWords; t < schedule.size(); ++t)
        schedule[t] = std::rotl(schedule[t - 3] ^ schedule[t - 8] ^ schedule[t - 14] ^ schedule[t - 16], 1);
}

// The state goes in and out, so the caller fills it before the first block and passes it on from
// block to block. The rounds work on a copy because the old state is still needed for the sums at
// the end.
void hashBlock(const Schedule& schedule, HashState& state) {
    HashState variables = state;
    runStage<0, choose>(variables, schedule);
    runStage<1, parity>(variables, schedule);
    runStage<2, majority>(variables, schedule);
    runStage<3, parity>(variables, schedule);
    for (size_t i = 0; i < state.size(); ++i) state[i] += variables[i];
}

}  // namespace gorvel::dsa
