// LargeIntegers: arithmetic on magnitudes. The image chooses the operation and the sign of its result, and
// normalises sums, left shifts, quotients and remainders itself.
#include "gorvel/module.h"
#include "integer.h"

namespace gorvel::integers {
namespace {

// Each table row at the end names an operation, and most wrap it in primitive, which builds an
// Operands from the operand count and the place of the first operand. The operation reads its
// operands through that, computes on their magnitudes and answers through the same call. A bad
// operand only marks the call as failed and control goes on, so failed() is asked before the
// operands are worked on. Allocation can move objects, so an Oop read before it may be stale after
// it.
constexpr const char* Description = "LargeIntegers v1.2 5 September 2002 (i)";

// Most operations come in two forms, which differ in where the first operand is.
enum class First { Receiver, Argument };

// A call whose operands are counted alike in both forms.
class Operands : public Call {
public:
    // The receiver is counted as an operand but not as an argument. With two operands,
    // primDigitAdd expects one argument and primDigitAddWith two.
    Operands(int count, First first)
        : Call(first == First::Receiver ? count - 1 : count),
          first_(first),
          positiveClass_(vm->largePosIntClassRef()) {}

    // In the receiver form the arguments move up by one, so operand 2 of primDigitDivNegative is
    // its argument 1, and in primDigitDivWithNegative it is argument 2.
    Value operator[](int index) const {
        if (first_ == First::Argument) return Call::operator[](index);
        return index == 0 ? receiver() : Call::operator[](index - 1);
    }

    Integer integer(int index) const { return Integer{(*this)[index], positiveClass_}; }

    // Until the first allocation.
    Oop largeClassOfSign(bool isNegative) const {
        return isNegative ? vm->largeNegIntClassRef() : positiveClass_;
    }

private:
    First first_;
    // Read once for the call and stale after an allocation, when the free largeClassOfSign has to
    // be used instead.
    Oop positiveClass_;
};

// The template arguments make a separate function without parameters for each row, which is what
// the table holds.
template <void (*Operation)(const Operands&), int OperandCount, First Form>
[[gnu::flatten]] void primitive() {
    failOnBadAlloc([] { Operation(Operands{OperandCount, Form}); });
}

// The sign of b plays no part and the answer takes the class of a, so 5 and -3 give 8.
void largeIntAddMagnitudes(const Operands& call) {
    const Integer a = call.integer(0);
    const Integer b = call.integer(1);
    if (failed()) return;
    const size_t longer = std::max(a.digits().size(), b.digits().size());
    call.answer(newLargeInteger(a.largeClass(), add(a.digits(), b.digits()).digits(), longer));
}

void largeIntSubtractMagnitudes(const Operands& call) {
    const Integer a = call.integer(0);
    const Integer b = call.integer(1);
    if (failed()) return;
    // The smaller magnitude has to be taken from the larger. Leading zeros are dropped first, so
    // that they cannot make a small operand look the larger.
    const bool isReversed = largeIntCompareMagnitudes(significant(a.digits()), significant(b.digits())) < 0;
    const Magnitude difference =
        isReversed ? subtract(b.digits(), a.digits()) : subtract(a.digits(), b.digits());
    // Swapping the operands flips the sign of a. For 3 and 5 the difference is 2 and reversed,
    // which gives -2; for -3 and 5 it gives 2.
    const bool isNegative = a.isNegative() != isReversed;
    call.answer(newNormalised(difference, isNegative, call.largeClassOfSign(isNegative)));
}

void largeIntMultiplyMagnitudes(const Operands& call) {
    const Integer a = call.integer(0);
    const Integer b = call.integer(1);
    // The sign of the product is the third operand; those of a and b are not looked at.
    const bool isNegative = call[2].boolean();
    if (failed()) return;
    call.answer(
        newNormalised(multiply(a.digits(), b.digits()), isNegative, call.largeClassOfSign(isNegative)));
}

// The two wait on the GC-safe stack itself, since a GcSafe would take three times as many calls.
Value newQuotientAndRemainder(auto makeQuotient, Value remainder) {
    // Pushed before the quotient is made, as that allocation may move the remainder. This is why
    // the quotient comes as a function and not as a value.
    vm->pushGcSafeRef(remainder.oop());
    vm->pushGcSafeRef(makeQuotient().oop());
    const Value pair = newArray(2);
    // The stack gives back the last reference first, so the quotient lands in slot 0 and the
    // remainder in slot 1.
    vm->storeReferenceField(0, pair.oop(), vm->popGcSafeRef());
    vm->storeReferenceField(1, pair.oop(), vm->popGcSafeRef());
    return pair;
}

void largeIntDivideMagnitudes(const Operands& call) {
    const Integer dividend = call.integer(0);
    const Integer divisor = call.integer(1);
    const bool isNegative = call[2].boolean();
    const Digits divisorDigits = significant(divisor.digits());
    // A divisor of zero has no significant digits, and fails the primitive.
    require(!divisorDigits.empty());
    if (failed()) return;

    // A dividend of zero keeps one digit, as it has when widened.
    const size_t length = std::max<size_t>(significant(dividend.digits()).size(), 1);
    // A shorter dividend is its own remainder, with a quotient of 0. A dividend without digits is
    // caught here too: its length was raised to 1, and first(length) below would run past its end.
    if (length < divisorDigits.size() || dividend.digits().empty()) {
        const auto makeZero = [] { return Value::fromSmallInteger(0); };
        return call.answer(newQuotientAndRemainder(makeZero, dividend.widened()));
    }

    const Division division = divide(dividend.digits().first(length), divisorDigits);
    // Made after the remainder, so the class is read afresh.
    const auto makeQuotient = [&] {
        // Dividing 5 digits by 2 gives at most 5 - 2 + 1 = 4, as 99999 / 10 = 9999 does in
        // decimal.
        return newLargeInteger(largeClassOfSign(isNegative), division.quotient.digits(),
                               length - divisorDigits.size() + 1);
    };
    // The remainder has the sign of the dividend, whatever the sign asked for the quotient: -7 by
    // 2 leaves -1.
    const Value remainder = newLargeInteger(dividend.largeClass(), division.remainder.digits(), 1);
    call.answer(newQuotientAndRemainder(makeQuotient, remainder));
}

void largeIntBitLogic(const Operands& call, BitOperation operation) {
    const Integer a = call.integer(0);
    const Integer b = call.integer(1);
    // Bits are combined on magnitudes, so a negative operand fails the primitive and the answer is
    // never negative.
    if (failed() || !require(!a.isNegative() && !b.isNegative())) return;
    call.answer(
        newNormalised(combineBits(a.digits(), b.digits(), operation), false, call.largeClassOfSign(false)));
}

template <BitOperation Operation>
void answerBits(const Operands& call) {
    largeIntBitLogic(call, Operation);
}

void answerChosenBits(const Operands& call) {
    // A number outside the range marks the call as failed, and largeIntBitLogic returns before it
    // uses the operation.
    largeIntBitLogic(call, BitOperation{call[2].smallInteger(0, static_cast<int>(BitOperation::Xor))});
}

Value largeIntShiftLeft(const Integer& integer, uint32_t count) {
    // The spare digit takes the bits carried out of the top.
    Magnitude magnitude{integer.digits(), 1};
    magnitude.shiftLeft(count % DigitBits);
    if (magnitude.digits().empty()) return Value::fromSmallInteger(0);
    // Whole digits are not shifted but left as zeros below the magnitude: a count of 2 * DigitBits
    // + 3 shifts by 3 bits and adds two digits.
    return newLargeInteger(integer.largeClass(), magnitude.digits(), 0, count / DigitBits);
}

// It is the magnitude that moves, so a negative number is rounded toward zero.
Value largeIntShiftRight(const Integer& integer, uint32_t count) {
    const Digits digits = integer.digits();
    // Whole digits are dropped from the low end. A count beyond the length drops them all, which
    // leaves zero.
    Magnitude magnitude{digits.subspan(std::min<size_t>(count / DigitBits, digits.size()))};
    magnitude.shiftRight(count % DigitBits);
    // -5 shifted right by 1 gives -2, since the magnitude 5 becomes 2.
    return newNormalised(magnitude, integer.isNegative(), integer.largeClass());
}

void answerShifted(const Operands& call) {
    const Integer integer = call.integer(0);
    const int32_t count = call[1].smallInteger();
    if (failed()) return;
    // The sign of the count gives the direction, and the shifts themselves take a count that is
    // not negative.
    call.answer(count >= 0 ? largeIntShiftLeft(integer, count) : largeIntShiftRight(integer, -count));
}

// Two SmallIntegers compare with their signs, and any SmallInteger is below any large integer.
int compare(const Integer& a, const Integer& b) {
    // Two large integers are compared by magnitude alone.
    if (!a.value().isSmallInteger())
        return b.value().isSmallInteger() ? 1 : largeIntCompareMagnitudes(a.digits(), b.digits());
    if (!b.value().isSmallInteger()) return -1;
    // 3 and 7 differ by -4, which is answered as -1.
    return std::clamp(a.value().smallInteger() - b.value().smallInteger(), -1, 1);
}

void answerComparison(const Operands& call) { call.answerInteger(compare(call.integer(0), call.integer(1))); }

void answerWidened(const Operands& call) {
    const Integer integer = call.integer(0);
    if (!failed()) call.answer(integer.widened());
}

void answerNormalised(const Operands& call) {
    const Integer integer = call.integer(0);
    if (!failed()) call.answer(integer.normalised());
}

// The image normalises every sum, so the usual case is spared the search by name.
bool isKindOfLargeClass(Value value, bool isNegative) {
    return value.isInstanceOf(largeClassOfSign(isNegative)) ||
           value.isKindOf(isNegative ? "LargeNegativeInteger" : "LargePositiveInteger");
}

template <bool IsNegative>
void answerNormalisedOfSign(const Operands& call) {
    // The class is checked first, so a number of the other sign fails the primitive and is not
    // normalised.
    if (require(isKindOfLargeClass(call[0], IsNegative))) answerNormalised(call);
}

void primAnyBitFromTo() {
    const Call call{2};
    const Integer integer{call.receiver(), vm->largePosIntClassRef()};
    const int32_t from = call[0].smallInteger(1);
    const int32_t to = call[1].smallInteger(1);
    if (failed()) return;
    // The image counts bits from 1 and the search from 0, so 1 to 8 becomes 0 to 7. Reading both
    // with a minimum of 1 keeps the positions from going below 0.
    call.answerBoolean(largeIntAnyBitInRange(integer.digits(), from - 1, to - 1));
}

void primCheckIfCModuleExists() { Call{0}.answerBoolean(true); }

void primGetModuleName() { Call{0}.answerString(Description); }

}  // namespace

// clang-format off
GORVEL_MODULE(LargeIntegers, Description,
    GORVEL_ROW(primAnyBitFromTo),
    {"primAsLargeInteger", primitive<answerWidened, 1, First::Argument>},
    GORVEL_ROW(primCheckIfCModuleExists),
    {"primDigitAdd", primitive<largeIntAddMagnitudes, 2, First::Receiver>},
    {"primDigitAddWith", primitive<largeIntAddMagnitudes, 2, First::Argument>},
    {"primDigitBitAnd", primitive<answerBits<BitOperation::And>, 2, First::Receiver>},
    {"primDigitBitOr", primitive<answerBits<BitOperation::Or>, 2, First::Receiver>},
    {"primDigitBitXor", primitive<answerBits<BitOperation::Xor>, 2, First::Receiver>},
    {"primDigitBitLogicWithOp", primitive<answerChosenBits, 3, First::Argument>},
    {"primDigitBitShift", primitive<answerShifted, 2, First::Receiver>},
    {"primDigitBitShiftMagnitude", primitive<answerShifted, 2, First::Receiver>},
    {"_primDigitBitShift", primitive<answerShifted, 2, First::Argument>},
    {"primDigitCompare", primitive<answerComparison, 2, First::Receiver>},
    {"primDigitCompareWith", primitive<answerComparison, 2, First::Argument>},
    {"primDigitDivNegative", primitive<largeIntDivideMagnitudes, 3, First::Receiver>},
    {"primDigitDivWithNegative", primitive<largeIntDivideMagnitudes, 3, First::Argument>},
    {"primDigitMultiplyNegative", primitive<largeIntMultiplyMagnitudes, 3, First::Receiver>},
    {"primDigitMultiplyWithNegative", primitive<largeIntMultiplyMagnitudes, 3, First::Argument>},
    {"primDigitSubtract", primitive<largeIntSubtractMagnitudes, 2, First::Receiver>},
    {"primDigitSubtractWith", primitive<largeIntSubtractMagnitudes, 2, First::Argument>},
    GORVEL_ROW(primGetModuleName),
    {"primNormalize", primitive<answerNormalised, 1, First::Argument>},
    {"primNormalizePositive", primitive<answerNormalisedOfSign<false>, 1, First::Receiver>},
    {"primNormalizeNegative", primitive<answerNormalisedOfSign<true>, 1, First::Receiver>})
// clang-format on

}  // namespace gorvel::integers
