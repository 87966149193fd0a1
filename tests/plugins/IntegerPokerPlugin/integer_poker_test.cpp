/*
 * Checks that putInteger and getInteger agree on how a SmallInteger is laid out in four bytes, and
 * that both refuse what does not fit.
 */
#include <vector>

#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

using Bytes = std::vector<uint8_t>;

GORVEL_MODULE_SUITE(IntegerPoker, "IntegerPokerPlugin");

TEST_P(IntegerPoker, ReadsBackWhatItWrites) {
    // Offsets count from 1 and the high byte comes first. A negative number is stored as
    // 0x40000000 plus its magnitude: -1 gives 0x40000001 and the smallest integer 0x80000000.
    const std::pair<int, Bytes> cases[] = {
        {0x01020304, {0, 1, 2, 3, 4}},
        {-1, {0, 0x40, 0, 0, 1}},
        {MaxSmallInteger, {0, 0x3F, 0xFF, 0xFF, 0xFF}},
        {MinSmallInteger, {0, 0x80, 0, 0, 0}},
    };
    for (const auto& [value, bytes] : cases) {
        EXPECT_EQ(call("putInteger", zeroBytes(5), value, 2), bytes);
        EXPECT_EQ(call("getInteger", bytes, 2), value);
    }
}

TEST_P(IntegerPoker, RefusesWordsThatAreNoSmallIntegerAndOffsetsOutside) {
    // 0x40000000 would be a negative zero, and the others exceed the largest magnitude.
    for (const Bytes& bytes : {Bytes{0x40, 0, 0, 0}, {0x80, 0, 0, 1}, {0xFF, 0xFF, 0xFF, 0xFF}})
        EXPECT_EQ(call("getInteger", bytes, 1), failure);
    // Four bytes fit into five only at offsets 1 and 2.
    for (const Literal& offset : Literals{0, 3, nil}) {
        EXPECT_EQ(call("getInteger", zeroBytes(5), offset), failure);
        EXPECT_EQ(call("putInteger", zeroBytes(5), 1, offset), failure);
    }
    EXPECT_EQ(call("putInteger", zeroWords(5), 1, 1), failure);
}

}  // namespace
}  // namespace gorvel::test
