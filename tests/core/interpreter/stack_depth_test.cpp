/*
 * Feeds short bytecode sequences to stackDepthAtPc and checks the depth it finds, or that it finds
 * none.
 */
#include "core/interpreter/stack_depth.h"

#include <gtest/gtest.h>

#include <vector>

namespace gorvel::core {
namespace {

using Bytes = std::vector<uint8_t>;

// Positions count from 1, so the end of n bytes is n + 1, and with no bytes at all it is 1.
std::optional<int32_t> depthAtEnd(const Bytes& bytes) {
    return stackDepthAtPc(bytes, static_cast<int32_t>(bytes.size()) + 1);
}

Bytes repeated(const Bytes& bytes, int times) {
    Bytes all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), bytes.begin(), bytes.end());
    return all;
}

TEST(StackDepth, FollowsTheFirstPathThatLeadsThere) {
    const std::pair<Bytes, std::optional<int32_t>> cases[] = {
        {{}, 0},
        {{47, 3}, 3},
        {{47, 9, 1, 2, 85, 3, 127, 4, 2}, 2},
        {{47, 9, 128, 4, 5, 2, 129, 1, 149, 87}, 1},
        {{48, 78, 2, 91, 0, 52}, 1},            // round a return
        {{48, 82, 0, 4, 52, 80, 0, 1, 53}, 1},  // either arm of a conditional
        {{48, 78, 9, 52, 52}, 2},               // the branch leads beyond
        {{52, 76, 9, 52}, std::nullopt},        // and so does the only path
        {{52, 75, 3, 52}, std::nullopt},
        {{52, 52, 88}, std::nullopt},
        {{52, 128, 4}, std::nullopt},  // cut short
    };
    for (const auto& [bytes, depth] : cases)
        EXPECT_EQ(depthAtEnd(bytes), depth) << testing::PrintToString(bytes);
    // One byte ends at position 2, so 3 lies outside.
    EXPECT_EQ(stackDepthAtPc(Bytes{52}, 3), std::nullopt);
}

TEST(StackDepth, GivesUpAfterThirtyOpenBranchesAndNeverTakesLong) {
    // Either way through this piece leaves the depth at 0, so only the number of branches still
    // open can decide the result.
    const Bytes conditional{48, 78, 2, 52, 0};
    EXPECT_EQ(depthAtEnd(repeated(conditional, 30)), 0);
    EXPECT_EQ(depthAtEnd(repeated(conditional, 31)), std::nullopt);

    // The two added bytes keep every path from reaching the end. Thirty conditionals give 2^30
    // paths, about a billion, so a search that walked the same code again for each of them would
    // take far too long.
    Bytes billionDeadEnds = repeated(conditional, 30);
    billionDeadEnds.insert(billionDeadEnds.end(), {90, 52});
    EXPECT_EQ(depthAtEnd(billionDeadEnds), std::nullopt);
}

}  // namespace
}  // namespace gorvel::core
