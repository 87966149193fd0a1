// UUIDPlugin.
#include <set>

#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

GORVEL_MODULE_SUITE(Identifiers, "UUIDPlugin");

TEST_P(Identifiers, AreAllDifferentAndLieInMemoryOrder) {
    const Handle uuid = make(zeroBytes(16));
    std::set<std::vector<uint8_t>> seen;
    for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(call("primitiveMakeUUID", uuid), uuid);
        const auto bytes = uuid.elements();
        EXPECT_TRUE(seen.insert(bytes).second);
        // The version is the top of a little-endian field, and the variant the top of the byte after it.
        EXPECT_EQ(bytes[7] >> 4, 4);
        EXPECT_EQ(bytes[8] >> 6, 2);
    }
}

TEST_P(Identifiers, FillOnlySixteenBytesAndTakeNoArgument) {
    for (const Literal& contents : {zeroBytes(15), zeroBytes(17), zeroWords(4), Literal{16}}) {
        const Handle receiver = make(contents);
        EXPECT_EQ(call("primitiveMakeUUID", receiver), failure);
        EXPECT_EQ(receiver, contents);
    }
    EXPECT_EQ(call("primitiveMakeUUID", zeroBytes(16), zeroBytes(16)), failure);
}

}  // namespace
}  // namespace gorvel::test
