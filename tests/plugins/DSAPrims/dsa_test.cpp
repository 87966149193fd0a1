/*
 * Checks the big-number and SHA-1 primitives of DSAPrims against references that share no code
 * with them: the sha1sum tool for hashes, and a plain digit-by-digit routine for products and
 * quotients. Numbers are byte strings with the lowest digit first, so {0, 0, 7} means 7 * 65536.
 * Most tests go through the module's primitives, which write into operands the caller has made, so
 * the checks look at the targets as well as at the answer. One test calls the arithmetic functions
 * directly with targets that are too short.
 */
#include <iomanip>
#include <sstream>

#include "plugins/DSAPrims/big_numbers.h"
#include "tests/plugins/LargeIntegers/operands.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/process.h"

namespace gorvel::test {
namespace {

GORVEL_MODULE_SUITE(Signatures, "DSAPrims");

// a * b + c, with as many digits as c.
Digits multiplyAndAdd(const Digits& a, const Digits& b, Digits c) {
    // The inner loop runs on past the end of b, so that the last carry travels up through c;
    // whatever would go beyond c is dropped. The carry never exceeds 255: at worst 255 + 255 + 255
    // * 255 = 65535, which stores 255 and carries 255.
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0, carry = 0; i + j < c.size(); ++j, carry /= 256)
            c[i + j] = static_cast<uint8_t>(carry += c[i + j] + (j < b.size() ? a[i] * b[j] : 0));
    return c;
}

TEST_P(Signatures, HashAsSha1sumDoes) {
    std::mt19937 random{1};
    // The sizes sit on both sides of the padding's edge: 55 bytes, the 0x80 and the 8 bytes of
    // length fill one block of 64 exactly, while 56 bytes need a second block.
    for (const size_t size : {0, 3, 55, 56, 1000}) {
        Digits message = awkwardDigits(random, size);
        // The tool gets the bare message, so this has to come before the padding is appended.
        const std::string expected = runTool({"sha1sum"}, std::string(message.begin(), message.end()));
        message.push_back(0x80);
        while (message.size() % 64 != 56) message.push_back(0);
        // The length counts bits and goes in with the highest byte first, unlike the digits of the
        // numbers. For 1000 bytes it is 8000, or 0x1F40, so the message ends in 0x1F, 0x40.
        for (int shift = 56; shift >= 0; shift -= 8) message.push_back(uint64_t{size} * 8 >> shift);

        const Handle schedule = make(zeroWords(80));
        // Made once for the whole message, because each block hashes on from the state that the
        // previous one left. The schedule is merely refilled for each block.
        const Handle state =
            make(std::vector<uint32_t>{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0});
        for (size_t start = 0; start < message.size(); start += 64) {
            EXPECT_EQ(call("primitiveExpandBlock", 7, std::span{message}.subspan(start, 64), schedule), 7);
            EXPECT_EQ(call("primitiveHashBlock", 7, schedule, state), 7);
        }
        std::ostringstream digest;
        for (const uint32_t word : state.elements<uint32_t>())
            digest << std::hex << std::setw(8) << std::setfill('0') << word;
        // The tool prints the file name after the 40 hexadecimal digits. The width has to be set
        // again for each word, since the stream forgets it after one output.
        EXPECT_EQ(digest.str(), expected.substr(0, 40));
    }
}

TEST_P(Signatures, MultiplyAndDivideInPlace) {
    std::mt19937 random{1};
    for (int round = 0; round < 1500; ++round) {
        const Digits quotient = awkwardDigits(random, 1 + random() % 30);
        Digits divisor = awkwardDigits(random, 1 + random() % 30);
        // From a third of the base on, the estimates are still good enough without the shift.
        divisor.back() = 96 + random() % 160;
        // One less in the top digit makes the remainder smaller than the divisor, as a division
        // must leave it. The top digit is at least 96, so nothing is borrowed. The zeros added
        // next give it the full length of quotient and divisor together, which is also enough for
        // the product plus the remainder.
        Digits remainder = divisor;
        --remainder.back();
        remainder.resize(quotient.size() + divisor.size());

        const Handle product = make(positive(Digits(remainder.size())));
        ASSERT_EQ(call("primitiveBigMultiply", 7, positive(quotient), positive(divisor), product), 7);
        ASSERT_EQ(product, positive(multiplyAndAdd(quotient, divisor, Digits(remainder.size()))));

        const Handle rest = make(positive(multiplyAndAdd(quotient, divisor, remainder)));
        // Filled with nines, so that a quotient digit the division fails to write shows up, even
        // where it should be 0.
        const Handle result = make(positive(Digits(quotient.size(), 9)));
        ASSERT_EQ(call("primitiveBigDivide", 7, rest, positive(divisor), result), 7);
        ASSERT_EQ(result, positive(quotient));
        // The dividend is used up in place: what remains of it is the remainder, with zeros above.
        ASSERT_EQ(rest, positive(remainder));
    }
}

TEST_P(Signatures, LeaveAloneTheDigitsThatNoStepReaches) {
    // Zero digits of the first factor are skipped, so the nines at both ends survive. The middle
    // digit adds to what is there: 200 * 3 + 9 = 609 = 2 * 256 + 97. The carry 2 then replaces the
    // next digit.
    const Handle product = make(positive({9, 9, 9, 9}));
    call("primitiveBigMultiply", nil, positive({0, 200, 0}), positive({3}), product);
    EXPECT_EQ(product, positive({9, 97, 2, 9}));

    // 257 / 128 is 2. The dividend's top digit 1 is below 128, so the upper quotient digit is not
    // touched and keeps its 9.
    const Handle quotient = make(positive({9, 9}));
    call("primitiveBigDivide", nil, positive({1, 1}), positive({128}), quotient);
    EXPECT_EQ(quotient, positive({2, 9}));
}

// Each target is one digit too short for its result, in an allocation of its own where the address sanitizer
// sees its end.
TEST(SignatureArithmetic, RefusesATargetTooShortForTheResultAndLeavesItAlone) {
    const Digits nines(5, 0xFF);
    // The product of two five-digit numbers full of 0xFF needs ten digits. The second target
    // starts with a digit that is not zero, so clearing it before the refusal would show as well.
    for (const Digits& product : {Digits(9), Digits{1, 0, 0, 0, 0, 0, 0, 0, 0}}) {
        Digits target = product;
        EXPECT_FALSE(dsa::multiplyInto(target, nines, nines));
        EXPECT_EQ(target, product);
    }

    // 0x80 has its top bit set and 0x01 has not, which covers a divisor that needs no shift and
    // one that does. A dividend shifted before the refusal would fail the comparison below.
    for (const uint8_t divisorTop : {0x80, 0x01}) {
        const Digits divisor{7, divisorTop};
        Digits dividend{1, 2, 3, 4, 0x7F};
        Digits quotient(2, 9);
        EXPECT_FALSE(dsa::divideInPlace(dividend, divisor, quotient));
        EXPECT_EQ(dividend, (Digits{1, 2, 3, 4, 0x7F}));
        EXPECT_EQ(quotient, Digits(2, 9));
    }
}

TEST_P(Signatures, FindTheHighestDigitAndAdmitToHashing) {
    // The index counts from one. A number without any digit other than zero, even an empty one,
    // answers 1.
    for (const auto& [digits, index] : {std::pair{Digits{5, 0, 0}, 1}, {{0, 0, 7}, 3}, {{0, 0}, 1}, {{}, 1}})
        EXPECT_EQ(call("primitiveHighestNonZeroDigitIndex", positive(digits)), index);
    EXPECT_EQ(call("primitiveHasSecureHashPrimitive"), true);
}

TEST_P(Signatures, RefuseBadOperandsBeforeWriting) {
    const Handle target = make(positive({1, 2, 3}));
    // In turn: a product of up to four digits for a target of three, a negative factor, a zero
    // divisor, an empty one, one with a leading zero, a block of 63 bytes, a state of bytes where
    // words belong, and a small integer where digits are expected.
    const std::pair<const char*, Literals> calls[] = {
        {"primitiveBigMultiply", {nil, positive({1, 1}), positive({1, 1}), target}},
        {"primitiveBigMultiply", {nil, negative({1, 1}), positive({1}), target}},
        {"primitiveBigDivide", {nil, target, positive({200}), positive({0})}},
        {"primitiveBigDivide", {nil, target, positive({}), positive({0, 0, 0})}},
        {"primitiveBigDivide", {nil, target, positive({1, 0}), positive({0})}},
        {"primitiveExpandBlock", {nil, zeroBytes(63), zeroWords(80)}},
        {"primitiveHashBlock", {nil, zeroWords(80), zeroBytes(20)}},
        {"primitiveHighestNonZeroDigitIndex", {1}},
    };
    for (const auto& [function, operands] : calls)
        EXPECT_EQ(callWith(function, operands), failure) << function;
    EXPECT_EQ(target, positive({1, 2, 3}));
}

}  // namespace
}  // namespace gorvel::test
