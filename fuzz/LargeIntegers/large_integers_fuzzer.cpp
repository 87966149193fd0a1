// Any integers, given to the arithmetic primitives of LargeIntegers and DSAPrims: of either kind and of heirs
// of their classes, with leading zeros and with runs of digits at the borders of a limb, now and then one
// object twice over. Each answer must be GMP's value with the length and class that the operation gives it,
// each refusal one that the operands call for, and no object may change but the targets that DSAPrims fills
// in.
#include <fuzzer/FuzzedDataProvider.h>
#include <gmpxx.h>

#include <cstdlib>
#include <iostream>

#include "tests/support/heap_check.h"
#include "tests/support/machine.h"

namespace gorvel::test {
namespace {

using Digits = std::vector<uint8_t>;

// Class names are compared as pointers further down, in large(), normalisation() and
// isBigNumber(). That works because operands carry these very constants. An equal string from
// elsewhere might not match.
constexpr const char* Positive = "LargePositiveInteger";
constexpr const char* Negative = "LargeNegativeInteger";
// Heirs of the two, and of Integer itself: each is a large integer of its ancestor's sign.
constexpr const char* Credit = "Credit";
constexpr const char* Debt = "Debt";
constexpr const char* Natural = "Natural";

const char* classOfSign(bool isNegative) { return isNegative ? Negative : Positive; }

// Digits are bytes with the least significant first, which is what the -1 asks of GMP: {0, 1}
// gives 256. Leading zeros stand at the end and do not alter the value, and no digits give 0.
mpz_class valueOf(const Digits& digits) {
    mpz_class value;
    mpz_import(value.get_mpz_t(), digits.size(), -1, 1, 0, 0, digits.data());
    return value;
}

// Zero has no digits.
Digits digitsOf(const mpz_class& value, size_t leastLength = 0) {
    // GMP reports one bit for zero, hence the separate case. Otherwise the bits are rounded up to
    // bytes: 256 has nine bits and so two digits.
    Digits digits(value == 0 ? 0 : (mpz_sizeinbase(value.get_mpz_t(), 2) + 7) / 8);
    mpz_export(digits.data(), nullptr, -1, 1, 0, 0, value.get_mpz_t());
    // Pads with leading zeros, which go at the end, and does not shorten a longer value. GMP
    // exports the magnitude without its sign, so the class has to carry that.
    digits.resize(std::max(digits.size(), leastLength));
    return digits;
}

Literal largeOf(const char* className, const mpz_class& magnitude, size_t leastLength = 0) {
    return byteObject(className, digitsOf(magnitude, leastLength));
}

// A SmallInteger when the value fits one, else a large integer of the class without leading zeros.
Literal normalisedOf(const char* className, bool isNegative, const mpz_class& magnitude) {
    // The negative range reaches one further. A magnitude of 2^30 becomes the SmallInteger -2^30
    // if negative, but as a positive value stays large, with the digits {0, 0, 0, 64}.
    if (magnitude < (mpz_class{1} << 30) + (isNegative ? 1 : 0))
        return isNegative ? -magnitude.get_si() : magnitude.get_si();
    return largeOf(className, magnitude);
}

// An argument together with what the checks need to know of it. For an integer, magnitude is the
// value of digits, and contents describes argument. Code that alters the digits has to renew the
// other three, as bigDivision does.
struct Operand {
    Handle argument;     // the object itself, or a SmallInteger or other value
    Literal contents{};  // what the object must hold after every call
    bool isInteger = true;
    bool isSmall = false;
    bool isNegative = false;
    const char* className = Positive;  // of the large integer that it is, or widens to
    Digits digits{};                   // as it has them, or widens to
    mpz_class magnitude{};

    // Counted from the magnitude, so leading zeros are left out. For a value of zero it is 0,
    // whatever digits the object has.
    size_t significantLength() const { return digitsOf(magnitude).size(); }
};

// Operands and a call that is made with them, as the image makes it.
class Scenario {
public:
    explicit Scenario(FuzzedDataProvider& input) : input_(input) {}

    void run() {
        // Operations with more cases come up more often: division has three in twenty, addition
        // one. Big division is not wrapped in expect, because its answer is in part unknown and it
        // makes its own checks.
        switch (below(20)) {
        case 0: return expect(addition());
        case 1: return expect(subtraction());
        case 2:
        case 3: return expect(multiplication());
        case 4:
        case 5:
        case 6: return expect(division());
        case 7: return expect(bitLogic());
        case 8:
        case 9: return expect(shift());
        case 10: return expect(comparison());
        case 11: return expect(normalisation());
        case 12: return expect(anyBit());
        case 13:
        case 14: return expect(bigMultiplication());
        case 15:
        case 16:
        case 17: return bigDivision();
        default: return expect(highestDigit());
        }
    }

private:
    // One call and the answer it must give. The module defaults to LargeIntegers, and the DSAPrims
    // operations name theirs.
    struct Expectation {
        const char* function;
        Literals operands{};
        Literal answer{};
        const char* module = "LargeIntegers";
    };

    int below(int limit) { return input_.ConsumeIntegralInRange(0, limit - 1); }
    bool rarely() { return below(16) == 0; }

    // ---- Operands

    // Runs of the digits that make long carries and estimates that are too large, or of bytes from the input.
    Digits digits() {
        // Three in four are shorter than 40 digits, to keep most calls quick. The rest reach 699.
        const size_t length = below(4) == 0 ? below(700) : below(40);
        Digits result;
        while (result.size() < length) {
            const uint8_t pattern = input_.PickValueInArray<uint8_t>({0, 0, 1, 0x7F, 0x80, 0xFF, 0xFF});
            const uint8_t digit = below(3) == 0 ? input_.ConsumeIntegral<uint8_t>() : pattern;
            // Each round adds a run of 1 to 16 equal digits, so the loop ends even when the input
            // is exhausted. The last run may overshoot, which the resize below cuts off.
            result.insert(result.end(), 1 + below(16), digit);
        }
        result.resize(length);
        // A quarter of the numbers get one to eight leading zeros. These follow the cut, so the
        // total may exceed the length drawn above.
        if (below(4) == 0) result.insert(result.end(), 1 + below(8), 0);
        return result;
    }

    Operand smallInteger() {
        // Half of the values sit at the borders of a byte or of the SmallInteger range, where
        // widening and normalising change their result.
        const int32_t value =
            below(2) == 0 ? input_.PickValueInArray<int32_t>({0, 1, -1, 255, -255, 256, -256, 65535, 1 << 24,
                                                              MaxSmallInteger, MinSmallInteger})
                          : input_.ConsumeIntegralInRange(MinSmallInteger, MaxSmallInteger);
        Operand small{Machine::make(value), value, true, true, value < 0, classOfSign(value < 0)};
        small.magnitude = std::abs(int64_t{value});
        // Widening gives at least one digit, so the SmallInteger 0 becomes {0}. A large integer of
        // value zero may have no digits at all.
        small.digits = digitsOf(small.magnitude, 1);
        return small;
    }

    Operand large(const char* className) {
        Operand result;
        result.className = className;
        // Debt inherits from the negative class, so it counts as negative. Credit and Natural
        // count as positive.
        result.isNegative = className == Negative || className == Debt;
        result.digits = digits();
        result.magnitude = valueOf(result.digits);
        result.contents = byteObject(className, result.digits);
        result.argument = Machine::make(result.contents);
        return result;
    }

    Operand large() {
        return large(input_.PickValueInArray({Positive, Positive, Negative, Credit, Debt, Natural}));
    }

    Operand notAnInteger() {
        // The Pair inherits from Integer, yet has two fields instead of bytes, so descent alone
        // must not make it pass as a number.
        const Literal junk[] = {nil, 1.5, zeroBytes(3), instanceOf("Pair", {1, 2}), true};
        Operand result{Machine::make(junk[below(std::size(junk))])};
        result.contents = result.argument.literal();
        result.isInteger = false;
        return result;
    }

    Operand integer() {
        if (rarely()) return notAnInteger();
        return below(4) == 0 ? smallInteger() : large();
    }

    // Now and then the very object of the first.
    Operand another(const Operand& first) { return below(8) == 0 ? first : integer(); }

    Literal flag() {
        // These are no Booleans, and the operations that take a flag must refuse them, the numbers
        // 0 and 1 included.
        if (rarely()) return input_.PickValueInArray<Literal>({nil, 0, 1});
        return input_.ConsumeBool();
    }

    // Two operands, which are now and then one object.
    std::pair<Operand, Operand> twoIntegers() {
        Operand a = integer();
        Operand b = another(a);
        // Noted before the moves below, which may empty the operands.
        remember({a, b});
        return {std::move(a), std::move(b)};
    }

    // A call in either form: the first operand is the receiver, unless the name says With.
    Expectation callOf(const char* function, const char* withForm, Literals operands) {
        // With operands {a, b}, the direct form calls a as the receiver. The other form puts nil
        // in front, and a becomes the first argument. The expected answer is the same for both.
        if (!input_.ConsumeBool()) return {function, std::move(operands)};
        operands.insert(operands.begin(), nil);
        return {withForm, std::move(operands)};
    }

    // ---- What each primitive answers

    Expectation addition() {
        const auto [a, b] = twoIntegers();
        Expectation result = callOf("primDigitAdd", "primDigitAddWith", {a.argument, b.argument});
        // Adds magnitudes without regard to signs, and gives the sum the class of a. It is not
        // normalised: {1, 0, 0} plus {2} stays {3, 0, 0}, and a longer sum such as 255 + 1 gets
        // its extra digit.
        result.answer = !a.isInteger || !b.isInteger ? failure
                                                     : largeOf(a.className, a.magnitude + b.magnitude,
                                                               std::max(a.digits.size(), b.digits.size()));
        return result;
    }

    Expectation subtraction() {
        const auto [a, b] = twoIntegers();
        Expectation result = callOf("primDigitSubtract", "primDigitSubtractWith", {a.argument, b.argument});
        // The smaller magnitude is taken from the larger, and the sign of a flips if that reversed
        // them: 3 less 5 is -2. The sign of b plays no part. Equal magnitudes give the
        // SmallInteger 0 whichever sign results.
        const bool isReversed = a.magnitude < b.magnitude;
        const bool isNegative = a.isNegative != isReversed;
        result.answer = !a.isInteger || !b.isInteger ? failure
                                                     : normalisedOf(classOfSign(isNegative), isNegative,
                                                                    abs(a.magnitude - b.magnitude));
        return result;
    }

    Expectation multiplication() {
        const auto [a, b] = twoIntegers();
        // The caller states the sign of the product. It need not agree with the signs of the
        // operands, which are ignored.
        const Literal isNegative = flag();
        Expectation result = callOf("primDigitMultiplyNegative", "primDigitMultiplyWithNegative",
                                    {a.argument, b.argument, isNegative});
        if (!a.isInteger || !b.isInteger || isNegative.kind() != Literal::Kind::Boolean)
            result.answer = failure;
        else
            result.answer = normalisedOf(classOfSign(isNegative.boolean()), isNegative.boolean(),
                                         a.magnitude * b.magnitude);
        return result;
    }

    Expectation division() {
        const auto [a, b] = twoIntegers();
        const Literal isNegative = flag();
        Expectation result =
            callOf("primDigitDivNegative", "primDigitDivWithNegative", {a.argument, b.argument, isNegative});
        // The flag must be a Boolean and the divisor more than zero. Returning here also keeps GMP
        // from dividing by zero below.
        if (!a.isInteger || !b.isInteger || isNegative.kind() != Literal::Kind::Boolean || b.magnitude == 0) {
            result.answer = failure;
            return result;
        }
        // A dividend of zero keeps one digit, as it has when widened.
        const size_t dividendLength = std::max<size_t>(a.significantLength(), 1);
        const size_t divisorLength = b.significantLength();
        // With fewer significant digits than the divisor, the quotient is 0 and the dividend comes
        // back with its leading zeros: {5, 0, 0} by {0, 1} gives 0 and {5, 0, 0}.
        if (a.digits.empty() || dividendLength < divisorLength) {
            result.answer = arrayOf({0, byteObject(a.className, a.digits)});
            return result;
        }
        // The quotient's length follows from those of the operands and is not trimmed: 65536 by
        // 65535 has 3 - 2 + 1 = 2 digits, {1, 0}. The remainder is trimmed, but keeps at least one
        // digit.
        result.answer = arrayOf({largeOf(classOfSign(isNegative.boolean()), a.magnitude / b.magnitude,
                                         dividendLength - divisorLength + 1),
                                 largeOf(a.className, a.magnitude % b.magnitude, 1)});
        return result;
    }

    Expectation bitLogic() {
        const auto [a, b] = twoIntegers();
        // Operations 0 to 2 are and, or and xor. The values -1 and 3 lie just outside and must be
        // refused.
        const int operation = rarely() ? input_.PickValueInArray({-1, 3}) : below(3);
        Expectation result{"primDigitBitLogicWithOp", {nil, a.argument, b.argument, operation}};
        // The range test comes first because operation indexes the array of names. A call by name
        // takes a as its receiver and needs no operation number.
        if (operation >= 0 && operation < 3 && input_.ConsumeBool()) {
            result.function = std::array{"primDigitBitAnd", "primDigitBitOr", "primDigitBitXor"}[operation];
            result.operands = {a.argument, b.argument};
        }
        const mpz_class combined[] = {a.magnitude & b.magnitude, a.magnitude | b.magnitude,
                                      a.magnitude ^ b.magnitude};
        // The bits of a magnitude are not those of a negative integer in two's complement, so an
        // operand of negative class makes the primitive refuse.
        const bool isRefused = !a.isInteger || !b.isInteger || a.isNegative || b.isNegative;
        result.answer = isRefused || operation < 0 || operation > 2
                            ? failure
                            : normalisedOf(Positive, false, combined[operation]);
        return result;
    }

    Expectation shift() {
        const Operand a = integer();
        // Counts to the left stop at 3000, which adds at most 375 digits. A shift to the right
        // cannot grow the answer, so any negative SmallInteger will do there.
        const int32_t count = below(8) == 0 ? input_.ConsumeIntegralInRange(MinSmallInteger, -1)
                                            : input_.ConsumeIntegralInRange(-3000, 3000);
        const Literal countArgument = rarely() ? Literal{nil} : Literal{count};
        remember({a});
        // A shift to the right drops bits of the magnitude and so rounds towards zero, -5 by one
        // place giving -2, and its result is normalised. One to the left is not: 1 by three places
        // stays a large {8}. Zero shifted left is the SmallInteger 0.
        Expectation result = callOf(input_.ConsumeBool() ? "primDigitBitShift" : "primDigitBitShiftMagnitude",
                                    "_primDigitBitShift", {a.argument, countArgument});
        if (!a.isInteger || countArgument.isNil())
            result.answer = failure;
        else if (count < 0)
            result.answer = normalisedOf(a.className, a.isNegative, a.magnitude >> -int64_t{count});
        else
            result.answer = a.magnitude == 0 ? Literal{0} : largeOf(a.className, a.magnitude << count);
        return result;
    }

    // SmallIntegers compare with their signs, large integers by their lengths and then their magnitudes.
    Expectation comparison() {
        const auto [a, b] = twoIntegers();
        // Leading zeros count towards the length, so {5, 0} is greater than {6}. Any SmallInteger
        // is less than any large integer, even one with a smaller value or a negative class.
        Expectation result = callOf("primDigitCompare", "primDigitCompareWith", {a.argument, b.argument});
        // Reduces any difference to -1, 0 or 1, since cmp promises no more than the sign. The
        // difference of two SmallIntegers is at most 2^31 - 1 and still fits in 32 bits.
        const auto sign = [](auto difference) { return difference < 0 ? -1 : difference > 0 ? 1 : 0; };
        if (!a.isInteger || !b.isInteger)
            result.answer = failure;
        else if (a.isSmall && b.isSmall)
            result.answer = sign(a.argument.integer() - b.argument.integer());
        else if (a.isSmall != b.isSmall)
            result.answer = a.isSmall ? -1 : 1;
        else if (a.digits.size() != b.digits.size())
            result.answer = a.digits.size() < b.digits.size() ? -1 : 1;
        else
            result.answer = sign(cmp(a.magnitude, b.magnitude));
        return result;
    }

    Expectation normalisation() {
        const Operand a = integer();
        remember({a});
        const Literal normalised = normalisedOf(a.className, a.isNegative, a.magnitude);
        switch (below(4)) {
        case 0:
            // Widens a SmallInteger to its digits, and hands a large integer back with its leading
            // zeros and its own class.
            return {"primAsLargeInteger",
                    {nil, a.argument},
                    a.isInteger ? byteObject(a.className, a.digits) : failure};
        case 1:
            return {"primNormalize",
                    {nil, a.argument},
                    !a.isInteger ? failure
                    : a.isSmall  ? a.contents
                                 : normalised};
        default: {
            const bool isNegative = input_.ConsumeBool();
            // Here the receiver's class must match the sign in the name. Heirs such as Credit and
            // Debt pass, but Natural inherits straight from Integer and is refused by both.
            const bool isKind =
                !a.isSmall && a.isInteger && a.isNegative == isNegative && a.className != Natural;
            return {isNegative ? "primNormalizeNegative" : "primNormalizePositive",
                    {a.argument},
                    isKind ? normalised : failure};
        }
        }
    }

    Expectation anyBit() {
        const Operand a = integer();
        const auto bit = [&] {
            // Positions count from 1, so 0 and -1 are refused. The others mostly go past the end
            // of a short number, where no bits are set.
            return rarely() ? input_.PickValueInArray({0, -1, MaxSmallInteger}) : below(720);
        };
        const int32_t from = bit();
        const int32_t to = bit();
        remember({a});
        Literal answer = failure;
        // GMP counts bits from 0, hence from - 1, and being less than the position to includes
        // that bit. For 8, bits 4 to 4 give 3 < 4, true, and 1 to 3 give 3 < 3, false. With no bit
        // left GMP answers its largest count, which is false too.
        if (a.isInteger && from >= 1 && to >= 1)
            answer = mpz_scan1(a.magnitude.get_mpz_t(), from - 1) < static_cast<mp_bitcnt_t>(to);
        return {"primAnyBitFromTo", {a.argument, from, to}, answer};
    }

    // ---- DSAPrims, on instances of the positive class alone

    // Mostly of the positive class itself.
    Operand bigNumber() { return below(8) == 0 ? integer() : large(Positive); }
    // Heirs are left out: Credit is positive, but DSAPrims must refuse it.
    static bool isBigNumber(const Operand& operand) {
        return operand.isInteger && !operand.isSmall && operand.className == Positive;
    }

    Expectation bigMultiplication() {
        const Operand a = bigNumber();
        const Operand b = another(a);
        const size_t length = a.digits.size() + b.digits.size();
        Digits product(length);
        // The target must be exactly as long as both factors together. Now and then it is one
        // digit longer or shorter, and longer if there is no digit to remove.
        if (rarely()) product.resize(below(2) == 0 || length == 0 ? length + 1 : length - 1);
        // A target that is not clear takes part in the sum, which productOf then works out row by
        // row.
        if (rarely() && !product.empty()) product[below(static_cast<int>(product.size()))] = 1 + below(255);
        // Made before product is turned into the expected result, so the object holds the old
        // digits. After a refusal those same digits are what it must still hold.
        const Handle target = Machine::make(byteObject(Positive, product));
        remember({a, b});
        const bool isRefused = !isBigNumber(a) || !isBigNumber(b) || product.size() != length;
        if (!isRefused) product = productOf(a.digits, b.digits, product);
        targets_.push_back({target, byteObject(Positive, product)});
        return {"primitiveBigMultiply",
                {7, a.argument, b.argument, target},
                isRefused ? failure : Literal{7},
                "DSAPrims"};
    }

    // Row by row, as the image expects: each row's carry lands in the digit above it.
    static Digits productOf(const Digits& a, const Digits& b, Digits product) {
        // On a clear target the rows add up to the plain product, so GMP can supply it, padded to
        // the target's length.
        if (valueOf(product) == 0) return digitsOf(valueOf(a) * valueOf(b), product.size());
        for (size_t i = 0; i < a.size(); ++i) {
            // The whole row is skipped, including the store of its carry, so on an unclear target
            // the digit above the row keeps its old value.
            if (a[i] == 0) continue;
            unsigned carry = 0;
            // The sum is at most 255 + 255 + 255 * 255 = 65535, so the carry into the next digit
            // stays below 256.
            for (size_t j = 0; j < b.size(); ++j, carry >>= 8)
                product[i + j] = static_cast<uint8_t>(carry += product[i + j] + a[i] * b[j]);
            // Stored, not added: {2} times {3} on a target of {1, 9} gives 1 + 6 = 7 and then a
            // carry of 0 over the 9, so {7, 0}.
            product[i + b.size()] = static_cast<uint8_t>(carry);
        }
        return product;
    }

    // With the divisor's top bit set and a quotient that fits, the division is exact; of any other operands
    // only the bounds of the writes are known.
    void bigDivision() {
        Operand divisor = bigNumber();
        // An empty divisor has no top digit to set, so it is kept out of the exact case.
        const bool makesExact = isBigNumber(divisor) && !divisor.digits.empty() && input_.ConsumeBool();
        if (makesExact) {
            // Changes the value, so magnitude, contents and the object itself are made anew from
            // the digits.
            divisor.digits.back() |= 0x80;
            divisor.magnitude = valueOf(divisor.digits);
            divisor.contents = byteObject(Positive, divisor.digits);
            divisor.argument = Machine::make(divisor.contents);
        }
        Digits quotient = digits();
        // In the exact case the dividend is quotient times divisor plus a remainder below the
        // divisor. That is sure to fit in the digits of both together.
        const Digits dividend =
            makesExact
                ? digitsOf(valueOf(quotient) * divisor.magnitude + valueOf(digits()) % divisor.magnitude,
                           quotient.size() + divisor.digits.size())
                : digits();
        const size_t divisorLength = divisor.digits.size();
        // The smaller of the two lengths is subtracted, so a dividend shorter than its divisor
        // gives 0 and does not wrap.
        const size_t quotientLength = dividend.size() - std::min(dividend.size(), divisorLength);
        // Sometimes a digit short, which must be refused, otherwise with up to two digits to
        // spare. Digits past quotientLength must survive the call.
        quotient.resize(rarely() && quotientLength > 0 ? quotientLength - 1 : quotientLength + below(3), 9);

        // One object is dividend and remainder: the primitive divides in place. It is therefore
        // checked as a target and not as an unchanged operand.
        const Handle remainder = Machine::make(byteObject(Positive, dividend));
        const Handle quotientObject = Machine::make(byteObject(Positive, quotient));
        remember({divisor});
        const bool isRefused = !isBigNumber(divisor) || divisor.digits.empty() ||
                               divisor.digits.back() == 0 || quotient.size() < quotientLength;
        const Handle answer =
            Machine::callIn("DSAPrims", "primitiveBigDivide", 7, remainder, divisor.argument, quotientObject);
        check(answer == (isRefused ? failure : Literal{7}), "primitiveBigDivide", answer);

        const mpz_class whole = valueOf(dividend);
        // The quotient fits if the dividend's part above quotientLength digits is less than the
        // divisor. By {0x80}, the dividend {0, 0x40} passes and gives 0x80, while {0, 0x90} would
        // give 0x120, too much for one digit.
        const bool isExact = !isRefused && quotientLength > 0 && divisor.digits.back() >= 0x80 &&
                             (whole >> (8 * quotientLength)) < divisor.magnitude;
        // A refused call writes nothing, nor does one whose dividend is no longer than the
        // divisor, so both objects must hold what they were made with.
        if (isRefused || quotientLength == 0) {
            targets_.push_back({remainder, byteObject(Positive, dividend)});
        } else if (isExact) {
            std::ranges::copy(digitsOf(whole / divisor.magnitude, quotientLength), quotient.begin());
            // The remainder keeps the length of the dividend, with zeros above its own digits.
            targets_.push_back({remainder, largeOf(Positive, whole % divisor.magnitude, dividend.size())});
        } else {
            // Only the digits that the dividend has beyond the divisor's are filled in.
            const Digits written = quotientObject.elements();
            // Takes the digits that were written as given, so the comparison below tests just
            // those after them. The remainder is not noted as a target, as its value is unknown
            // here.
            std::copy_n(written.begin(), quotientLength, quotient.begin());
        }
        targets_.push_back({quotientObject, byteObject(Positive, quotient)});
        checkUnchanged();
    }

    Expectation highestDigit() {
        const Operand a = bigNumber();
        remember({a});
        // The index counts from 1 and skips leading zeros: {0, 1, 0} gives 2. Zero gives 1, with
        // or without digits.
        return {"primitiveHighestNonZeroDigitIndex",
                {a.argument},
                isBigNumber(a) ? Literal{std::max<size_t>(a.significantLength(), 1)} : failure,
                "DSAPrims"};
    }

    // ---- Checks

    void remember(std::initializer_list<Operand> operands) {
        for (const Operand& operand : operands) unchanged_.push_back({operand.argument, operand.contents});
    }

    // The operands are compared after the call whether it succeeded or was refused, so a primitive
    // that spoils an argument is found even if its answer is right.
    void expect(const Expectation& expected) {
        const Handle answer = Machine::callInWith(expected.module, expected.function, expected.operands);
        check(answer == expected.answer, expected.function, answer, expected.answer);
        checkUnchanged();
    }

    void checkUnchanged() const {
        for (const auto& [object, contents] : unchanged_)
            check(object == contents, "an operand", object, contents);
        for (const auto& [object, contents] : targets_)
            check(object == contents, "a target", object, contents);
    }

    template <class Seen>
    static void check(bool holds, const char* what, const Seen& seen, const Literal& expected = nil) {
        if (holds) return;
        std::cerr << what << ": " << seen << ", expected " << expected << "\n";
        std::abort();
    }

    FuzzedDataProvider& input_;
    std::vector<std::pair<Handle, Literal>> unchanged_;
    std::vector<std::pair<Handle, Literal>> targets_;
};

}  // namespace
}  // namespace gorvel::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gorvel::test;
    static const Machine machine{"LargeIntegers"};
    // Runs once, on the first input, and after the machine above exists, as static locals are
    // initialised in order. Later inputs share the classes.
    [[maybe_unused]] static const bool hasClasses = [] {
        Machine::defineClass(Credit, {Layout::Bytes}, Positive);
        Machine::defineClass(Debt, {Layout::Bytes}, Negative);
        Machine::defineClass(Natural, {Layout::Bytes}, "Integer");
        Machine::defineClass("Pair", Shape::fixed(2), "Integer");
        return true;
    }();
    FuzzedDataProvider input{data, size};
    // Each call has a scenario of its own, so its operands are released before the next. Eight
    // calls at most keep a long input from becoming slow.
    for (int calls = 0; calls < 8 && input.remaining_bytes() > 0; ++calls) Scenario{input}.run();
    // By now the scenarios are gone, so their objects can be collected before the heap is checked.
    Machine::collectGarbage();
    if (!heapFault().empty()) std::abort();
    return 0;
}
