/*
 * Checks the large integer primitives without GMP: by fixed answers, by an identity that ties
 * division to multiplication, addition and comparison, and by calls that must fail. Operands are
 * written as digits with the least significant first, and go through the module like calls from
 * the image. The last tests also use the integers functions directly, for targets and sizes that
 * are awkward to reach through a primitive.
 */
#include "plugins/LargeIntegers/integer.h"
#include "tests/plugins/LargeIntegers/operands.h"
#include "tests/support/module_test.h"
#include "tests/support/test_host.h"

namespace gorvel::test {
namespace {

GORVEL_MODULE_SUITE(LargeIntegers, "LargeIntegers");

struct Case {
    const char* function;
    Literals operands;
    Literal expected;
};

TEST_P(LargeIntegers, AnswerInTheFormThatTheImageExpects) {
    // This is 2^32, so its only set bit is bit 33, counted from 1.
    const Literal big = positive({0, 0, 0, 0, 1});
    // The digits {255, 255, 255, 63} are the largest small integer and {0, 0, 0, 64} is one more,
    // which with a minus sign is still the smallest one. In comparisons a small integer counts as
    // less than a large one, so 5 is below even a large {1}. Two small ones compare with their
    // signs, two large ones by magnitude alone.
    const Case cases[] = {
        {"primNormalize", {nil, positive({255, 255, 255, 63})}, MaxSmallInteger},
        {"primNormalize", {nil, positive({0, 0, 0, 64, 0})}, positive({0, 0, 0, 64})},
        {"primNormalizeNegative", {negative({0, 0, 0, 64})}, MinSmallInteger},
        {"primNormalizeNegative", {negative({1, 0, 0, 64})}, negative({1, 0, 0, 64})},
        {"primNormalizePositive", {positive({})}, 0},
        {"primAsLargeInteger", {nil, MinSmallInteger}, negative({0, 0, 0, 64})},
        {"primAsLargeInteger", {nil, 0}, positive({0})},
        {"primDigitAddWith", {nil, -255, 1}, negative({0, 1})},
        {"primDigitSubtractWith", {nil, 5, -7}, -2},
        {"primDigitMultiplyWithNegative", {nil, positive({}), big, true}, 0},
        {"primDigitDivWithNegative", {nil, -256, 3, false}, arrayOf({positive({85, 0}), negative({1})})},
        {"primDigitBitLogicWithOp", {nil, 6, 3, 2}, 5},
        {"primDigitBitShiftMagnitude", {-3, -1}, -1},
        {"_primDigitBitShift", {nil, 1, 3}, positive({8})},
        {"primDigitBitShift", {big, MinSmallInteger}, 0},
        {"primDigitCompare", {MinSmallInteger, MaxSmallInteger}, -1},
        {"primDigitCompare", {5, negative({1})}, -1},
        {"primDigitCompare", {negative({1}), 5}, 1},
        {"primDigitCompare", {negative({0, 0, 0, 0, 1}), big}, 0},
        {"primDigitCompareWith", {nil, positive({0, 2}), positive({9, 1})}, 1},
        {"primDigitCompareWith", {nil, positive({9}), positive({0, 1})}, -1},
        {"primAnyBitFromTo", {big, 33, MaxSmallInteger}, true},
        {"primAnyBitFromTo", {255, 5, 4}, false},
        {"primCheckIfCModuleExists", {nil}, true},
        {"primGetModuleName", {nil}, "LargeIntegers v1.2 5 September 2002 (i)"},
    };
    for (const auto& [function, operands, expected] : cases)
        EXPECT_EQ(callWith(function, operands), expected) << function << arrayOf(operands);
}

// Needs no oracle, so it also checks the narrower limbs of a 32-bit build.
TEST_P(LargeIntegers, QuotientTimesDivisorPlusRemainderIsTheDividend) {
    std::mt19937 random{2};
    const auto normalise = [&](const Literal& integer) {
        return call("primNormalize", nil, integer).literal();
    };
    for (int round = 0; round < (collectsAtEveryAllocation() ? 50 : 1500); ++round) {
        // The dividend may have leading zeros; the divisor is normalised and may become a small
        // integer.
        const Literal dividend = positive(awkwardDigits(random, 1 + random() % 60));
        const Literal divisor = normalise(positive(awkwardDigits(random, 1 + random() % 24)));
        // A zero divisor would make the division fail.
        if (divisor == 0) continue;
        const Handle pair = call("primDigitDivNegative", dividend, divisor, false);
        const Handle product = call("primDigitMultiplyNegative", pair[0], divisor, false);
        // Sums keep spare digits and the dividend may have leading zeros, so both sides are
        // normalised before they are compared.
        ASSERT_EQ(normalise(call("primDigitAdd", product, pair[1])), normalise(dividend));
        // The remainder must be normalised first: as a large integer, {5, 0} would rank above a
        // small divisor of 7.
        ASSERT_EQ(call("primDigitCompare", normalise(pair[1]), divisor), -1);
    }
}

TEST_P(LargeIntegers, AnswerTheOperandItselfWhereNothingChanges) {
    // This is 2^30, the smallest positive value that is not a small integer, so there is nothing
    // to shorten or convert.
    const Handle big = make(positive({0, 0, 0, 64}));
    EXPECT_EQ(call("primNormalizePositive", big), big);
    EXPECT_EQ(call("primAsLargeInteger", nil, big), big);
    // The divisor has more digits than the dividend, so the quotient is a plain 0 despite the flag
    // for a negative result, and the dividend itself is the remainder.
    const Handle pair = call("primDigitDivNegative", big, positive({0, 0, 0, 0, 1}), true);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], big);
}

TEST_P(LargeIntegers, HeirsKeepTheSignOfTheirAncestor) {
    defineClass("Credit", {Layout::Bytes}, "LargePositiveInteger");
    defineClass("Debt", {Layout::Bytes}, "LargeNegativeInteger");
    EXPECT_EQ(call("primNormalize", nil, byteObject("Credit", Digits{5, 0})), 5);
    EXPECT_EQ(call("primNormalize", nil, byteObject("Debt", Digits{5, 0})), -5);
    // The sum has the class of the first operand, here Debt itself and not its ancestor.
    EXPECT_EQ(call("primDigitAdd", byteObject("Debt", Digits{5}), 1), byteObject("Debt", Digits{6}));
}

TEST_P(LargeIntegers, RefuseBadOperands) {
    // An heir of Integer that holds two fields instead of bytes, so its ancestry alone must not
    // get it accepted.
    defineClass("Pair", Shape::fixed(2), "Integer");
    // Several rows are one step from valid: operation 3 follows the exclusive or, bits count from
    // 1 so 0 is no start, and a shift distance must be a small integer even where a large one
    // holds just 1. A divisor of {0, 0} is zero in spite of its digits.
    const std::pair<const char*, Literals> calls[] = {
        {"primDigitAdd", {1, "bytes"}},
        {"primDigitAdd", {instanceOf("Pair", {1, 2}), 1}},
        {"primDigitAddWith", {1, 1}},
        {"primDigitMultiplyNegative", {1, 1, nil}},
        {"primDigitDivNegative", {1, positive({0, 0}), false}},
        {"primDigitBitAnd", {1, -1}},
        {"primDigitBitOr", {negative({1}), 1}},
        {"primDigitBitLogicWithOp", {nil, 1, 1, 3}},
        {"primDigitBitShift", {1, positive({1})}},
        {"primDigitCompare", {0.5, 1}},
        {"primAnyBitFromTo", {1, 0, 1}},
        {"primAnyBitFromTo", {1, 1, 0}},
        {"primNormalizePositive", {1}},
        {"primNormalizeNegative", {positive({1})}},
    };
    for (const auto& [function, operands] : calls)
        EXPECT_EQ(callWith(function, operands), failure) << function;
}

// Each target is an allocation of its own, where the address sanitizer sees its end.
TEST(Magnitudes, AreStoredOnlyIntoATargetThatHoldsThemAndFillIt) {
    const integers::Magnitude square = integers::multiply(Digits{0xFF, 0}, Digits{0xFF});  // 0xFE01
    // One digit cannot hold 0xFE01, and the refusal must leave the 9 in place.
    Digits tooShort{9};
    EXPECT_FALSE(square.storeIn(tooShort));
    EXPECT_EQ(tooShort, Digits{9});
    // The nines show that the digit above the value is really set to zero.
    Digits roomy{9, 9, 9};
    EXPECT_TRUE(square.storeIn(roomy));
    EXPECT_EQ(roomy, (Digits{0x01, 0xFE, 0}));
}

TEST_P(LargeIntegers, TheHeapGrowsForALongResultButOneThatNoHeapCanHoldFails) {
    constexpr int Megabyte = 1 << 20;
    // The shift of 8 * 20 MiB bits moves the single set bit to the digit after 20 MiB of zeros,
    // hence the one extra.
    EXPECT_EQ(call("primDigitBitShift", 1, 8 * 20 * Megabyte).size(), 20U * Megabyte + 1);

    // A primitive would need an operand of most of that size to get there.
    static_assert(integers::HeapCeiling == host::MaxHeapReservation);
    // Makes sure that the failure seen below comes from the next call.
    ASSERT_FALSE(failed());
    integers::newLargeInteger(integers::largeClassOfSign(false), {}, integers::HeapCeiling);
    EXPECT_TRUE(failed());
}

}  // namespace
}  // namespace gorvel::test
