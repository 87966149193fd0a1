// Values come from GMP; lengths and classes from the rules for each operation.
#include <gmpxx.h>

#include "tests/plugins/LargeIntegers/operands.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

// The least significant digit comes first, and zeros pad the top: 256 with a least length of 4
// gives {0, 1, 0, 0}. For zero GMP reports a size of 1 and exports nothing, so the result is {0}.
// The sign is ignored.
Digits digitsOf(const mpz_class& value, size_t leastLength) {
    Digits digits(mpz_sizeinbase(value.get_mpz_t(), 256));
    mpz_export(digits.data(), nullptr, -1, 1, 0, 0, value.get_mpz_t());
    digits.resize(std::max(digits.size(), leastLength));
    return digits;
}

Literal large(bool isNegative, const mpz_class& magnitude, size_t leastLength = 1) {
    return largeInteger(isNegative, digitsOf(magnitude, leastLength));
}

Literal normalised(bool isNegative, const mpz_class& magnitude) {
    // Zero loses its sign here, and a negative magnitude, as from a difference, flips it.
    const mpz_class value = isNegative ? -magnitude : magnitude;
    return value.fits_sint_p() ? Literal{value.get_si()} : large(value < 0, abs(value));
}

// One number in two forms: as the primitive gets it, and as GMP computes with it. The length
// counts the leading zeros that the literal has.
struct Operand {
    Literal literal;
    mpz_class magnitude;
    bool isNegative;
    size_t length;
};

struct LargeIntegersAndGmp : ModuleTest {
    LargeIntegersAndGmp() : ModuleTest("LargeIntegers") {}

    static int rounds() { return collectsAtEveryAllocation() ? 150 : 4000; }

    Operand operand(bool isNegative) {
        // One operand in six may have up to 1300 digits; the others stay short, which keeps the
        // rounds quick.
        const size_t most = std::array{5, 17, 40, 40, 40, 1300}[random() % 6];
        const Digits digits = awkwardDigits(random, 1 + random() % most);
        mpz_class magnitude;
        mpz_import(magnitude.get_mpz_t(), digits.size(), -1, 1, 0, 0, digits.data());
        // Half of the operands keep their leading zeros, and a zero among them keeps its sign. The
        // rest are normalised, so a zero there is not negative.
        if (random() % 2 == 0)
            return {largeInteger(isNegative, digits), magnitude, isNegative, digits.size()};
        return {normalised(isNegative, magnitude), magnitude, isNegative && magnitude != 0,
                digitsOf(magnitude, 1).size()};
    }
    Operand operand() { return operand(random() % 2 == 0); }

    // A fixed seed, so each run meets the same operands in the same order.
    std::mt19937 random{1};
};
GORVEL_RUN_BOTH_WAYS(LargeIntegersAndGmp);

TEST_P(LargeIntegersAndGmp, AgreeOnSumsDifferencesAndProducts) {
    for (int round = 0; round < rounds(); ++round) {
        const Operand a = operand();
        const Operand b = operand();
        const bool flag = round % 2 == 0;
        // The primitive adds magnitudes and takes the sign of the first operand. Its result is not
        // normalised: it has at least as many digits as the longer operand.
        ASSERT_EQ(call("primDigitAdd", a.literal, b.literal),
                  large(a.isNegative, a.magnitude + b.magnitude, std::max(a.length, b.length)));
        // For -5 and 7 the magnitudes give 5 - 7 = -2, which the sign of the first operand turns
        // into 2.
        ASSERT_EQ(call("primDigitSubtract", a.literal, b.literal),
                  normalised(a.isNegative, a.magnitude - b.magnitude));
        // The flag alone decides the sign of the product, whatever the signs of the operands.
        ASSERT_EQ(call("primDigitMultiplyNegative", a.literal, b.literal, flag),
                  normalised(flag, a.magnitude * b.magnitude));
        ASSERT_EQ(call("primNormalize", nil, a.literal), normalised(a.isNegative, a.magnitude));
    }
}

TEST_P(LargeIntegersAndGmp, AgreeOnDivision) {
    for (int round = 0; round < rounds(); ++round) {
        const Operand b = operand();
        Operand a = operand();
        // Just short of a multiple, the leading limbs promise a quotient that is one too large.
        if (round % 3 == 0 && a.magnitude * b.magnitude > 0) {
            // The quotient is now one less than the old dividend and the remainder one less than
            // the divisor. The literal has to be rebuilt to match.
            a.magnitude = a.magnitude * b.magnitude - 1;
            a.literal = large(a.isNegative, a.magnitude, a.length);
        }
        const bool flag = round % 2 == 0;
        // Leading zeros don't count in the choice below, though the dividend's literal may have
        // them.
        const size_t dividendLength = digitsOf(a.magnitude, 1).size();
        const size_t divisorLength = digitsOf(b.magnitude, 1).size();
        // A dividend shorter than the divisor comes back whole as the remainder, with its leading
        // zeros. Otherwise the quotient has a fixed length, even if its top digit is 0: 256 / 3
        // gets 2 - 1 + 1 = 2 digits, {85, 0}.
        Literal expected = arrayOf({0, large(a.isNegative, a.magnitude, a.length)});
        if (b.magnitude == 0)
            expected = failure;
        else if (dividendLength >= divisorLength)
            expected = arrayOf({large(flag, a.magnitude / b.magnitude, dividendLength - divisorLength + 1),
                                large(a.isNegative, a.magnitude % b.magnitude)});
        ASSERT_EQ(call("primDigitDivNegative", a.literal, b.literal, flag), expected)
            << a.literal << " / " << b.literal;
    }
}

TEST_P(LargeIntegersAndGmp, AgreeOnBitsAndShifts) {
    for (int round = 0; round < rounds(); ++round) {
        // The bit operations refuse negative operands, so both are positive here.
        const Operand a = operand(false);
        const Operand b = operand(false);
        ASSERT_EQ(call("primDigitBitAnd", a.literal, b.literal),
                  normalised(false, a.magnitude & b.magnitude));
        ASSERT_EQ(call("primDigitBitOr", a.literal, b.literal), normalised(false, a.magnitude | b.magnitude));
        ASSERT_EQ(call("primDigitBitXor", a.literal, b.literal),
                  normalised(false, a.magnitude ^ b.magnitude));

        const Operand c = operand();
        const int count = 1 + random() % 150;
        const int to = count + random() % 20;
        // A left shift by 0 to 149 bits. The result stays a large integer even if it is small,
        // except for zero.
        ASSERT_EQ(call("primDigitBitShift", c.literal, count - 1),
                  c.magnitude == 0 ? 0 : large(c.isNegative, c.magnitude << (count - 1)));
        // The magnitude is shifted, so negative numbers round towards zero: -3 by one bit gives
        // -1.
        ASSERT_EQ(call("primDigitBitShift", c.literal, -count),
                  normalised(c.isNegative, c.magnitude >> count));
        // The primitive counts bits from 1 and includes both ends, while GMP counts from 0. For 4
        // and bits 2 to 3 the scan starts at 1 and finds bit 2, which is less than 3. If no bit is
        // left, GMP answers its largest count and the comparison is false.
        ASSERT_EQ(call("primAnyBitFromTo", c.literal, count, to),
                  mpz_scan1(c.magnitude.get_mpz_t(), count - 1) < static_cast<mp_bitcnt_t>(to));
    }
}

}  // namespace
}  // namespace gorvel::test
