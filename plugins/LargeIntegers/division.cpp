// Long division of magnitudes: Knuth's algorithm D, a limb at a time.
#include "magnitude.h"

namespace gorvel::integers {
namespace {

constexpr Limb MaxLimb = ~Limb{0};

struct LimbDivision {
    Limb quotient;
    Limb remainder;
};

// `high` is below the divisor. The compiler cannot know that the quotient fits, and would call a routine.
// Volatile, since the instruction traps if it is moved ahead of the test that guards it.
LimbDivision divideTwoLimbs(Limb high, Limb low, Limb divisor) {
    LimbDivision result{};
    asm volatile("div %4"
                 : "=a"(result.quotient), "=d"(result.remainder)
                 : "0"(low), "1"(high), "r"(divisor)
                 : "cc");
    return result;
}

// The quotient of the window and the divisor, or one more. The window is longer by one limb, and the
// divisor's top bit is set.
Limb estimateQuotient(std::span<const Limb> window, std::span<const Limb> divisor) {
    const size_t size = divisor.size();
    const Limb top = divisor.back();
    if (window[size] == top) return MaxLimb;

    auto [quotient, rest] = divideTwoLimbs(window[size], window[size - 1], top);
    if (size == 1) return quotient;
    while (DoubleLimb{quotient} * divisor[size - 2] > (DoubleLimb{rest} << LimbBits | window[size - 2])) {
        --quotient;
        if (__builtin_add_overflow(rest, top, &rest)) break;
    }
    return quotient;
}

// Answers whether the window went below zero.
bool subtractMultiple(std::span<Limb> window, std::span<const Limb> divisor, Limb factor) {
    Limb borrow = 0;
#pragma GCC unroll 2
    for (size_t i = 0; i < divisor.size(); ++i) {
        const DoubleLimb product = DoubleLimb{divisor[i]} * factor;
        // The borrow comes in last, so that a step waits for only two instructions of the one before.
        Limb high = static_cast<Limb>(product >> LimbBits);
        Limb rest = 0;
        high += __builtin_sub_overflow(window[i], static_cast<Limb>(product), &rest) ? 1 : 0;
        high += __builtin_sub_overflow(rest, borrow, &rest) ? 1 : 0;
        window[i] = rest;
        borrow = high;
    }
    return __builtin_sub_overflow(window.back(), borrow, &window.back());
}

}  // namespace

Division divide(Digits dividend, Digits divisor) {
    Magnitude shiftedDivisor{divisor};
    const std::span<const Limb> divisorLimbs = shiftedDivisor.limbs();
    const size_t size = divisorLimbs.size();
    Division result{Magnitude{Magnitude::limbsFor(dividend) + 1 - size}, Magnitude{dividend, 1}};

    const unsigned shift = std::countl_zero(divisorLimbs.back());
    shiftedDivisor.shiftLeft(shift);
    result.remainder.shiftLeft(shift);

    const std::span<Limb> quotient = result.quotient.limbs();
    const std::span<Limb> remainder = result.remainder.limbs();
    for (size_t i = quotient.size(); i-- > 0;) {
        const std::span<Limb> window = remainder.subspan(i, size + 1);
        Limb estimate = estimateQuotient(window, divisorLimbs);
        if (estimate != 0 && subtractMultiple(window, divisorLimbs, estimate)) [[unlikely]] {
            addInto(window, divisorLimbs);
            --estimate;
        }
        quotient[i] = estimate;
    }

    result.remainder.keepLowLimbs(size);
    result.remainder.shiftRight(shift);
    return result;
}

}  // namespace gorvel::integers
