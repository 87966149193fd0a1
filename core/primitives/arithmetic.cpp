// Arithmetic on SmallIntegers, 32-bit words and Floats. What overflows is left to the method's own code.
#include "core/interpreter/arithmetic.h"

#include <cmath>
#include <functional>

#include "core/primitives/elementary.h"
#include "core/primitives/protocol.h"
#include "gorvel/numeric.h"

namespace gorvel::core {
namespace {

template <class Operation>
void primitiveIntegerArithmetic() {
    if (!check(areSmallIntegers(receiver(), argument(0)))) return;
    const Oop result = Operation::onIntegers(receiver(), argument(0));
    if (check(result != 0)) answer(result);
}

template <class Comparison>
void primitiveIntegerComparison() {
    answerBoolean(Comparison::holds(smallValueOf(receiver()), smallValueOf(argument(0))));
}

template <class Comparison>
void primitiveIntegerEquality() {
    if (areSmallIntegers(receiver(), argument(0))) return primitiveIntegerComparison<Comparison>();
    answerBoolean(Comparison::holds(unsigned32ValueOf(receiver()), unsigned32ValueOf(argument(0))));
}

template <class Operation>
void primitiveBitwise() {
    answerInteger(Operation{}(unsigned32ValueOf(receiver()), unsigned32ValueOf(argument(0))));
}

void primitiveBitShift() {
    const uint32_t word = unsigned32ValueOf(receiver());
    const int32_t count = smallValueOf(argument(0));
    if (check(canShiftExactly(word, count))) answerInteger(shiftBits(word, count));
}

void primitiveMakePoint() {
    if (check(isNumber(receiver()))) answer(newPoint(receiver(), argument(0)));
}

double floatOperand(Oop oop) { return check(isNumber(oop)) ? doubleOfNumber(oop) : 0.0; }

template <class Operation>
void primitiveFloatArithmetic() {
    const double a = floatOperand(receiver());
    const double b = floatOperand(argument(0));
    if (check(takesFloatArgument<Operation>(b))) answerFloat(Operation::onFloats(a, b));
}

template <class Comparison>
void primitiveFloatComparison() {
    answerBoolean(Comparison::holds(floatOperand(receiver()), floatOperand(argument(0))));
}

void primitiveAsFloat() { answerFloat(smallValueOf(receiver())); }

void primitiveTruncated() {
    const int32_t whole = truncateToInt32(floatContentsOf(receiver()));
    if (check(fitsSmallInteger(whole))) answerInteger(whole);
}

void primitiveFractionPart() {
    double whole = 0;
    answerFloat(std::modf(floatContentsOf(receiver()), &whole));
}

// Zero, and what is not finite, answer -1.
void primitiveExponent() {
    const double value = floatContentsOf(receiver());
    int exponent = 0;
    if (std::isfinite(value)) std::frexp(value, &exponent);
    answerInteger(exponent - 1);
}

void primitiveTimesTwoPower() {
    answerFloat(std::ldexp(floatContentsOf(receiver()), smallValueOf(argument(0))));
}

void primitiveSquareRoot() {
    const double value = floatContentsOf(receiver());
    if (check(value >= 0.0)) answerFloat(std::sqrt(value));
}

void primitiveSine() { answerFloat(sine(floatContentsOf(receiver()))); }
void primitiveArctangent() { answerFloat(arctangent(floatContentsOf(receiver()))); }
void primitiveLogarithm() { answerFloat(naturalLogarithm(floatContentsOf(receiver()))); }
void primitiveExponential() { answerFloat(exponential(floatContentsOf(receiver()))); }

}  // namespace

std::span<const PrimitiveRow> arithmeticPrimitives() {
    static constexpr PrimitiveRow rows[] = {
        {1, 1, primitiveIntegerArithmetic<Addition>},
        {2, 1, primitiveIntegerArithmetic<Subtraction>},
        {3, 1, primitiveIntegerComparison<Less>},
        {4, 1, primitiveIntegerComparison<Greater>},
        {5, 1, primitiveIntegerComparison<Not<Greater>>},
        {6, 1, primitiveIntegerComparison<Not<Less>>},
        {7, 1, primitiveIntegerEquality<Equal>},
        {8, 1, primitiveIntegerEquality<Not<Equal>>},
        {9, 1, primitiveIntegerArithmetic<Multiplication>},
        {10, 1, primitiveIntegerArithmetic<Division>},
        {11, 1, primitiveIntegerArithmetic<FlooredModulo>},
        {12, 1, primitiveIntegerArithmetic<FlooredQuotient>},
        {13, 1, primitiveIntegerArithmetic<TruncatedQuotient>},
        {14, 1, primitiveBitwise<std::bit_and<>>},
        {15, 1, primitiveBitwise<std::bit_or<>>},
        {16, 1, primitiveBitwise<std::bit_xor<>>},
        {17, 1, primitiveBitShift},
        {18, 1, primitiveMakePoint},
        {40, 0, primitiveAsFloat},
        {41, 1, primitiveFloatArithmetic<Addition>},
        {42, 1, primitiveFloatArithmetic<Subtraction>},
        {43, 1, primitiveFloatComparison<Less>},
        {44, 1, primitiveFloatComparison<Greater>},
        {45, 1, primitiveFloatComparison<Not<Greater>>},
        {46, 1, primitiveFloatComparison<Not<Less>>},
        {47, 1, primitiveFloatComparison<Equal>},
        {48, 1, primitiveFloatComparison<Not<Equal>>},
        {49, 1, primitiveFloatArithmetic<Multiplication>},
        {50, 1, primitiveFloatArithmetic<Division>},
        {51, 0, primitiveTruncated},
        {52, 0, primitiveFractionPart},
        {53, 0, primitiveExponent},
        {54, 1, primitiveTimesTwoPower},
        {55, 0, primitiveSquareRoot},
        {56, 0, primitiveSine},
        {57, 0, primitiveArctangent},
        {58, 0, primitiveLogarithm},
        {59, 0, primitiveExponential},
    };
    return rows;
}

}  // namespace gorvel::core
