// FloatArrayPlugin: element access and arithmetic on word objects that hold single-precision values.
#include <algorithm>
#include <functional>

#include "float_vector.h"
#include "gorvel/module.h"

namespace gorvel::floatarray {
namespace {

// The element of the receiver that the first argument names; empty on failure.
std::span<float> indexedElement(const Call& call) {
    // Gives a span of exactly one element. After a failure there is none, so callers must test
    // failed() before they use front().
    return slice(call.receiver().words<float>(), call[0].smallInteger(), 1);
}

void primitiveAt() {
    const Call call{1};
    const auto element = indexedElement(call);
    if (failed()) return;
    call.answerFloat(element.front());
}

void primitiveAtPut() {
    const Call call{2};
    const auto element = indexedElement(call);
    const double value = call[1].number();
    if (failed()) return;
    // Storing rounds to single precision, but the answer is the argument itself: putting 0.1
    // stores the nearest float and answers the unrounded 0.1.
    element.front() = static_cast<float>(value);
    call.answer(call[1]);
}

// Overwrites the receiver with the results. The sizes must be equal because combineElements
// indexes the operands by the size of the target.
template <class Operation>
void primitiveWithArray() {
    const Call call{1};
    const auto target = call.receiver().words<float>();
    const auto operands = call[0].words<const float>();
    require(target.size() == operands.size());
    if (failed()) return;
    combineElements<Operation>(target, operands);
    call.answerReceiver();
}

// Only +0.0 counts as a zero divisor: -0.0 gives an infinity.
void primitiveDivFloatArray() {
    const auto divisors = Call{1}[0].words();
    // Looks at the divisors as raw words, where +0.0 is the word 0. All of them are searched
    // before the division starts, so a zero divisor leaves the receiver unchanged.
    if (require(std::ranges::find(divisors, 0U) == divisors.end())) primitiveWithArray<std::divides<>>();
}

// The scalar arrives already converted, so the one failed() test covers both it and the receiver,
// before any element changes.
template <class Operation>
void answerCombinedWith(const Call& call, double scalar) {
    const auto target = call.receiver().words<float>();
    if (failed()) return;
    combineWithScalar<Operation>(target, scalar);
    call.answerReceiver();
}

template <class Operation>
void primitiveWithScalar() {
    const Call call{1};
    answerCombinedWith<Operation>(call, call[0].floatValue());
}

void primitiveDivScalar() {
    const Call call{1};
    const double divisor = call[0].floatValue();
    // Multiplies by the reciprocal: a divisor of 4 scales by 0.25. The reciprocal is itself
    // rounded, so a result can differ slightly from a direct division. Unlike in the array
    // version, -0.0 is refused too, since it compares equal to 0.0.
    if (require(divisor != 0.0)) answerCombinedWith<std::multiplies<>>(call, 1.0 / divisor);
}

void primitiveDotProduct() {
    const Call call{1};
    const auto left = call.receiver().words<const float>();
    const auto right = call[0].words<const float>();
    require(left.size() == right.size());
    if (failed()) return;
    call.answerFloat(dotProduct(left, right));
}

void primitiveEqual() {
    const Call call{1};
    // Compares values, not bits: 0.0 equals -0.0, and an array holding a NaN does not even equal
    // itself. Different sizes answer false instead of failing.
    call.answerBoolean(std::ranges::equal(call.receiver().words<float>(), call[0].words<float>()));
}

void primitiveHashArray() {
    const Call call{0};
    // Hashes the raw words, yet arrays that differ only in the sign of a zero still hash alike:
    // the sign is bit 31, which the mask in hashOfWords removes.
    call.answerInteger(hashOfWords(call.receiver().words()));
}

}  // namespace

// clang-format off
GORVEL_MODULE(FloatArrayPlugin, "FloatArrayPlugin 5 September 2002 (i)",
    GORVEL_ROW(primitiveAt),
    GORVEL_ROW(primitiveAtPut),
    {"primitiveAddFloatArray", primitiveWithArray<std::plus<>>},
    {"primitiveSubFloatArray", primitiveWithArray<std::minus<>>},
    {"primitiveMulFloatArray", primitiveWithArray<std::multiplies<>>},
    GORVEL_ROW(primitiveDivFloatArray),
    {"primitiveAddScalar", primitiveWithScalar<std::plus<>>},
    {"primitiveSubScalar", primitiveWithScalar<std::minus<>>},
    {"primitiveMulScalar", primitiveWithScalar<std::multiplies<>>},
    GORVEL_ROW(primitiveDivScalar),
    GORVEL_ROW(primitiveDotProduct),
    GORVEL_ROW(primitiveEqual),
    GORVEL_ROW(primitiveHashArray))
// clang-format on

}  // namespace gorvel::floatarray
