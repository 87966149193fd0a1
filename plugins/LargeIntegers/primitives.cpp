// LargeIntegers: arithmetic on magnitudes. The image chooses the operation and the sign of its result, and
// normalises sums, left shifts, quotients and remainders itself.
#include <new>

#include "gorvel/module.h"
#include "integer.h"

namespace gorvel::integers {
namespace {

constexpr const char* Description = "LargeIntegers v1.2 5 September 2002 (i)";

// Most operations come in two forms, which differ in where the first operand is.
enum class First { Receiver, Argument };

// A call whose operands are counted alike in both forms.
class Operands : public Call {
public:
    Operands(int count, First first) : Call(first == First::Receiver ? count - 1 : count), first_(first) {}

    Value operator[](int index) const {
        if (first_ == First::Argument) return Call::operator[](index);
        return index == 0 ? receiver() : Call::operator[](index - 1);
    }

private:
    First first_;
};

template <void (*Operation)(const Operands&), int OperandCount, First Form>
void primitive() {
    try {
        Operation(Operands{OperandCount, Form});
    } catch (const std::bad_alloc&) {
        fail();
    }
}

void answerSum(const Operands& call) {
    const Integer a{call[0]};
    const Integer b{call[1]};
    if (failed()) return;
    const size_t longer = std::max(a.digits().size(), b.digits().size());
    call.answer(newLargeInteger(a.largeClass(), add(a.digits(), b.digits()).digits(), longer));
}

void answerDifference(const Operands& call) {
    const Integer a{call[0]};
    const Integer b{call[1]};
    if (failed()) return;
    const bool isReversed = compareDigits(significant(a.digits()), significant(b.digits())) < 0;
    const Magnitude difference =
        isReversed ? subtract(b.digits(), a.digits()) : subtract(a.digits(), b.digits());
    call.answer(newNormalised(largeClassOfSign(a.isNegative() != isReversed), difference));
}

void answerProduct(const Operands& call) {
    const Integer a{call[0]};
    const Integer b{call[1]};
    const bool isNegative = call[2].boolean();
    if (failed()) return;
    call.answer(newNormalised(largeClassOfSign(isNegative), multiply(a.digits(), b.digits())));
}

Value newPair(const GcSafe& first, const GcSafe& second) {
    const Value pair = newArray(2);
    const Fields fields = pair.fields();
    fields.set(0, first.get());
    fields.set(1, second.get());
    return pair;
}

void answerQuotientAndRemainder(const Operands& call) {
    const Integer dividend{call[0]};
    const Integer divisor{call[1]};
    const bool isNegative = call[2].boolean();
    const Digits divisorDigits = significant(divisor.digits());
    require(!divisorDigits.empty());
    if (failed()) return;

    // A dividend of zero keeps one digit, as it has when widened.
    const size_t length = std::max<size_t>(significant(dividend.digits()).size(), 1);
    if (length < divisorDigits.size() || dividend.digits().empty()) {
        const GcSafe quotient{Value::fromSmallInteger(0)};
        const GcSafe remainder{dividend.widened()};
        return call.answer(newPair(quotient, remainder));
    }

    const Division division = divide(dividend.digits().first(length), divisorDigits);
    const GcSafe remainder{newLargeInteger(dividend.largeClass(), division.remainder.digits(), 1)};
    const GcSafe quotient{newLargeInteger(largeClassOfSign(isNegative), division.quotient.digits(),
                                          length - divisorDigits.size() + 1)};
    call.answer(newPair(quotient, remainder));
}

void answerCombinedBits(const Operands& call, BitOperation operation) {
    const Integer a{call[0]};
    const Integer b{call[1]};
    if (failed() || !require(!a.isNegative() && !b.isNegative())) return;
    call.answer(newNormalised(largeClassOfSign(false), combineBits(a.digits(), b.digits(), operation)));
}

template <BitOperation Operation>
void answerBits(const Operands& call) {
    answerCombinedBits(call, Operation);
}

void answerChosenBits(const Operands& call) {
    answerCombinedBits(call, BitOperation{call[2].smallInteger(0, static_cast<int>(BitOperation::Xor))});
}

Value shiftedLeft(const Integer& integer, uint32_t count) {
    Magnitude magnitude{integer.digits(), 1};
    magnitude.shiftLeft(count % DigitBits);
    if (magnitude.digits().empty()) return Value::fromSmallInteger(0);
    return newLargeInteger(integer.largeClass(), magnitude.digits(), 0, count / DigitBits);
}

// It is the magnitude that moves, so a negative number is rounded toward zero.
Value shiftedRight(const Integer& integer, uint32_t count) {
    const Digits digits = integer.digits();
    Magnitude magnitude{digits.subspan(std::min<size_t>(count / DigitBits, digits.size()))};
    magnitude.shiftRight(count % DigitBits);
    return newNormalised(integer.largeClass(), magnitude);
}

void answerShifted(const Operands& call) {
    const Integer integer{call[0]};
    const int32_t count = call[1].smallInteger();
    if (failed()) return;
    call.answer(count >= 0 ? shiftedLeft(integer, count) : shiftedRight(integer, -count));
}

// Two SmallIntegers compare with their signs, and any SmallInteger is below any large integer.
int compare(const Integer& a, const Integer& b) {
    if (!a.value().isSmallInteger())
        return b.value().isSmallInteger() ? 1 : compareDigits(a.digits(), b.digits());
    if (!b.value().isSmallInteger()) return -1;
    return std::clamp(a.value().smallInteger() - b.value().smallInteger(), -1, 1);
}

void answerComparison(const Operands& call) {
    call.answerInteger(compare(Integer{call[0]}, Integer{call[1]}));
}

void answerWidened(const Operands& call) {
    const Integer integer{call[0]};
    if (!failed()) call.answer(integer.widened());
}

void answerNormalised(const Operands& call) {
    const Integer integer{call[0]};
    if (!failed()) call.answer(integer.normalised());
}

void answerNormalisedPositive(const Operands& call) {
    if (require(call[0].isKindOf("LargePositiveInteger"))) answerNormalised(call);
}

void answerNormalisedNegative(const Operands& call) {
    if (require(call[0].isKindOf("LargeNegativeInteger"))) answerNormalised(call);
}

void primAnyBitFromTo() {
    const Call call{2};
    const Integer integer{call.receiver()};
    const int32_t from = call[0].smallInteger(1);
    const int32_t to = call[1].smallInteger(1);
    if (failed()) return;
    call.answerBoolean(hasBitInRange(integer.digits(), from - 1, to - 1));
}

void primCheckIfCModuleExists() { Call{0}.answerBoolean(true); }

void primGetModuleName() { Call{0}.answerString(Description); }

}  // namespace

// clang-format off
GORVEL_MODULE(LargeIntegers, Description,
    GORVEL_ROW(primAnyBitFromTo),
    {"primAsLargeInteger", primitive<answerWidened, 1, First::Argument>},
    GORVEL_ROW(primCheckIfCModuleExists),
    {"primDigitAdd", primitive<answerSum, 2, First::Receiver>},
    {"primDigitAddWith", primitive<answerSum, 2, First::Argument>},
    {"primDigitBitAnd", primitive<answerBits<BitOperation::And>, 2, First::Receiver>},
    {"primDigitBitOr", primitive<answerBits<BitOperation::Or>, 2, First::Receiver>},
    {"primDigitBitXor", primitive<answerBits<BitOperation::Xor>, 2, First::Receiver>},
    {"primDigitBitLogicWithOp", primitive<answerChosenBits, 3, First::Argument>},
    {"primDigitBitShift", primitive<answerShifted, 2, First::Receiver>},
    {"primDigitBitShiftMagnitude", primitive<answerShifted, 2, First::Receiver>},
    {"_primDigitBitShift", primitive<answerShifted, 2, First::Argument>},
    {"primDigitCompare", primitive<answerComparison, 2, First::Receiver>},
    {"primDigitCompareWith", primitive<answerComparison, 2, First::Argument>},
    {"primDigitDivNegative", primitive<answerQuotientAndRemainder, 3, First::Receiver>},
    {"primDigitDivWithNegative", primitive<answerQuotientAndRemainder, 3, First::Argument>},
    {"primDigitMultiplyNegative", primitive<answerProduct, 3, First::Receiver>},
    {"primDigitMultiplyWithNegative", primitive<answerProduct, 3, First::Argument>},
    {"primDigitSubtract", primitive<answerDifference, 2, First::Receiver>},
    {"primDigitSubtractWith", primitive<answerDifference, 2, First::Argument>},
    GORVEL_ROW(primGetModuleName),
    {"primNormalize", primitive<answerNormalised, 1, First::Argument>},
    {"primNormalizePositive", primitive<answerNormalisedPositive, 1, First::Receiver>},
    {"primNormalizeNegative", primitive<answerNormalisedNegative, 1, First::Receiver>})
// clang-format on

}  // namespace gorvel::integers
