// DSAPrims: the inner steps of digital signatures. The image allocates every operand, and they are filled in.
#include <algorithm>

#include "big_numbers.h"
#include "gorvel/module.h"
#include "sha1.h"

namespace gorvel::dsa {
namespace {

// Not even an heir of the class will do.
std::span<uint8_t> digitsOf(Value number) {
    // A failed require does not leave the function, so the bytes are fetched either way, and
    // callers test failed() before they compute with them.
    require(number.isInstanceOf(vm->largePosIntClassRef()));
    return number.bytes();
}

// The arithmetic runs only if no operand check has failed, and compute can still fail by a require
// of its own.
void computeAndAnswerReceiver(const Call& call, auto compute) {
    if (!failed()) failOnBadAlloc(compute);
    call.answerReceiver();
}

void primitiveBigMultiply() {
    const Call call{3};
    const auto a = digitsOf(call[0]);
    const auto b = digitsOf(call[1]);
    const auto product = digitsOf(call[2]);
    // Factors of m and n bytes never need more than m + n: 255 * 255 is 65025, which fills two
    // bytes.
    require(product.size() == a.size() + b.size());
    computeAndAnswerReceiver(call, [&] { require(multiplyInto(product, a, b)); });
}

void primitiveBigDivide() {
    const Call call{3};
    const auto dividend = digitsOf(call[0]);
    const auto divisor = digitsOf(call[1]);
    const auto quotient = digitsOf(call[2]);
    // The test for empty comes first because back() needs an element. A last byte other than 0
    // also rules out a divisor of zero.
    require(!divisor.empty() && divisor.back() != 0);
    // As a sum, this cannot wrap when the divisor is longer than the dividend, which a subtraction
    // of the sizes would do.
    require(quotient.size() + divisor.size() >= dividend.size());
    computeAndAnswerReceiver(call, [&] { require(divideInPlace(dividend, divisor, quotient)); });
}

void primitiveExpandBlock() {
    const Call call{2};
    const auto* block = call[0].byteRecord<Block>();
    auto* schedule = call[1].wordRecord<Schedule>();
    // Neither pointer may be dereferenced before this test.
    if (failed()) return;
    expandBlock(*block, *schedule);
    call.answerReceiver();
}

void primitiveHashBlock() {
    const Call call{2};
    const auto* schedule = call[0].wordRecord<Schedule>();
    auto* state = call[1].wordRecord<HashState>();
    if (failed()) return;
    hashBlock(*schedule, *state);
    call.answerReceiver();
}

void primitiveHighestNonZeroDigitIndex() {
    const Call call{0};
    // The lower bound matters when no significant digit is left: the answer is then 1, not 0.
    call.answerInteger(std::max<size_t>(integers::significant(digitsOf(call.receiver())).size(), 1));
}

void primitiveHasSecureHashPrimitive() { Call{0}.answerBoolean(true); }

}  // namespace

// clang-format off
GORVEL_MODULE(DSAPrims, "DSAPrims 5 September 2002 (i)",
    GORVEL_ROW(primitiveBigMultiply),
    GORVEL_ROW(primitiveBigDivide),
    GORVEL_ROW(primitiveExpandBlock),
    GORVEL_ROW(primitiveHashBlock),
    GORVEL_ROW(primitiveHighestNonZeroDigitIndex),
    GORVEL_ROW(primitiveHasSecureHashPrimitive))
// clang-format on

}  // namespace gorvel::dsa
