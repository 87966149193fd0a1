/*
 * Calls the primitives on arrays of single-precision numbers and compares their answers with exact
 * values. Arithmetic overwrites its receiver and also answers it, so the tests look at both the
 * answer and the array. Refused calls must leave the receiver as it was.
 */
#include <limits>
#include <vector>

#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

using Floats = std::vector<float>;

constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr float NotANumber = std::numeric_limits<float>::quiet_NaN();

GORVEL_MODULE_SUITE(FloatArrays, "FloatArrayPlugin");

TEST_P(FloatArrays, StoreAndReadElementsInSinglePrecision) {
    const Handle array = make(Floats{0, 0});
    const Handle tenth = make(0.1);
    // The answer is the very object that was passed in, still in double precision, while the array
    // keeps the value rounded to a float.
    EXPECT_EQ(call("primitiveAtPut", array, 1, tenth), tenth);
    EXPECT_EQ(call("primitiveAtPut", array, 2, 3), 3);
    EXPECT_EQ(call("primitiveAt", array, 1), double{0.1F});
    EXPECT_EQ(call("primitiveAt", array, 2), 3.0);
}

TEST_P(FloatArrays, DoArithmeticInPlace) {
    // Dividing -6 by an element of -0.0 is allowed and gives positive infinity, although an
    // element of 0 makes the primitive fail.
    const struct {
        const char* function;
        Literal operand;
        Floats expected;
    } cases[] = {
        {"primitiveAddFloatArray", Floats{0.5, 2}, {3.5, -4}},
        {"primitiveSubFloatArray", Floats{0.5, 2}, {2.5, -8}},
        {"primitiveMulFloatArray", Floats{0.5, 2}, {1.5, -12}},
        {"primitiveDivFloatArray", Floats{0.5, -0.0F}, {6, Infinity}},
        {"primitiveAddScalar", 0.25, {3.25, -5.75}},
        {"primitiveSubScalar", 0.25, {2.75, -6.25}},
        {"primitiveMulScalar", 0.25, {0.75, -1.5}},
        {"primitiveDivScalar", 0.25, {12, -24}},
        // Rounded to single precision first, this scalar would cancel the 3 entirely.
        {"primitiveSubScalar", 3 + 0x1p-30, {-0x1p-30F, -9}},
    };
    for (const auto& [function, operand, expected] : cases) {
        // Each case needs a new array because the primitives change their receiver.
        const Handle array = make(Floats{3, -6});
        EXPECT_EQ(call(function, array, operand), array) << function;
        EXPECT_EQ(array, expected) << function;
    }
}

TEST_P(FloatArrays, SumProductsInDoublePrecision) {
    // 2^40 + 1 needs 41 bits. A float has 24, so a sum kept in single precision would lose the 1.
    EXPECT_EQ(call("primitiveDotProduct", Floats{0x1p20F, 1}, Floats{0x1p20F, 1}), 0x1p40 + 1);
}

TEST_P(FloatArrays, CompareByValueButHashByBits) {
    EXPECT_EQ(call("primitiveEqual", Floats{1, 0.0F}, Floats{1, -0.0F}), true);
    EXPECT_EQ(call("primitiveEqual", Floats{NotANumber}, Floats{NotANumber}), false);
    EXPECT_EQ(call("primitiveEqual", Floats{1, 2}, Floats{1, 2, 3}), false);
    // The words add up to 0xE0000002 in 32 bits, and the answer keeps only low bits of that, which
    // leaves 2.
    EXPECT_EQ(call("primitiveHashArray", std::vector<uint32_t>{0xFFFFFFFF, 0xE0000003}), 2);
}

TEST_P(FloatArrays, RefuseBadOperandsAndStayUnchanged) {
    const Handle array = make(Floats{1, 2});
    // In the division by {2, 0} the first element is harmless, so all divisors must be checked
    // before anything is stored. Unlike storing an element, adding a scalar does not accept an
    // integer.
    const std::pair<const char*, Literals> calls[] = {
        {"primitiveAt", {array, 0}},
        {"primitiveAt", {array, 3}},
        {"primitiveAt", {zeroBytes(8), 1}},
        {"primitiveAt", {array}},
        {"primitiveAtPut", {array, 1, nil}},
        {"primitiveAddFloatArray", {array, Floats{1}}},
        {"primitiveDivFloatArray", {array, Floats{2, 0}}},
        {"primitiveAddScalar", {array, 1}},
        {"primitiveDivScalar", {array, -0.0}},
        {"primitiveDotProduct", {array, Floats{1, 2, 3}}},
        {"primitiveEqual", {array, arrayOf({1.0, 2.0})}},
        {"primitiveHashArray", {7}},
    };
    for (const auto& [function, operands] : calls)
        EXPECT_EQ(callWith(function, operands), failure) << function;
    EXPECT_EQ(array, (Floats{1, 2}));
}

}  // namespace
}  // namespace gorvel::test
