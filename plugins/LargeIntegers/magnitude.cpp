// All of the arithmetic on magnitudes but division.
#include "magnitude.h"

#include <utility>

namespace gorvel::integers {
namespace {

Limb limbOrZero(std::span<const Limb> limbs, size_t index) { return index < limbs.size() ? limbs[index] : 0; }

Limb combineLimbs(Limb a, Limb b, BitOperation operation) {
    if (operation == BitOperation::And) return a & b;
    return operation == BitOperation::Or ? a | b : a ^ b;
}

// Column by column: the sum of a column stays in three registers, and each limb is written once.
void multiplyLimbs(std::span<Limb> product, std::span<const Limb> a, std::span<const Limb> b) {
    DoubleLimb sum = 0;
    for (size_t column = 0; column + 1 < product.size(); ++column) {
        const size_t first = column < b.size() ? 0 : column + 1 - b.size();
        const size_t end = std::min(column + 1, a.size());
        Limb overflows = 0;
#pragma GCC unroll 2
        for (size_t i = first; i < end; ++i) {
            const DoubleLimb term = DoubleLimb{a[i]} * b[column - i];
            sum += term;
            overflows += sum < term ? 1 : 0;
        }
        product[column] = static_cast<Limb>(sum);
        sum = sum >> LimbBits | DoubleLimb{overflows} << LimbBits;
    }
    if (!product.empty()) product.back() = static_cast<Limb>(sum);
}

}  // namespace

void Magnitude::shiftLeft(unsigned bits) {
    if (bits == 0) return;
    Limb below = 0;
    for (Limb& limb : limbs()) below = std::exchange(limb, limb << bits | below) >> (LimbBits - bits);
}

void Magnitude::shiftRight(unsigned bits) {
    if (bits == 0) return;
    const std::span<Limb> all = limbs();
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = all[i] >> bits | limbOrZero(all, i + 1) << (LimbBits - bits);
}

void addInto(std::span<Limb> target, std::span<const Limb> addend) {
    Limb carry = 0;
    for (size_t i = 0; i < target.size(); ++i) {
        const DoubleLimb sum = DoubleLimb{target[i]} + limbOrZero(addend, i) + carry;
        target[i] = static_cast<Limb>(sum);
        carry = static_cast<Limb>(sum >> LimbBits);
    }
}

int compareDigits(Digits a, Digits b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const auto [inA, inB] = std::mismatch(a.rbegin(), a.rend(), b.rbegin());
    if (inA == a.rend()) return 0;
    return *inA < *inB ? -1 : 1;
}

Magnitude add(Digits a, Digits b) {
    if (a.size() < b.size()) std::swap(a, b);
    Magnitude sum{a, 1};
    addInto(sum.limbs(), Magnitude{b}.limbs());
    return sum;
}

Magnitude subtract(Digits larger, Digits smaller) {
    Magnitude difference{larger};
    const Magnitude subtrahend{smaller};
    const std::span<Limb> limbs = difference.limbs();
    Limb borrow = 0;
    for (size_t i = 0; i < limbs.size(); ++i) {
        const DoubleLimb rest = DoubleLimb{limbs[i]} - limbOrZero(subtrahend.limbs(), i) - borrow;
        limbs[i] = static_cast<Limb>(rest);
        borrow = static_cast<Limb>(rest >> LimbBits) & 1;
    }
    return difference;
}

Magnitude multiply(Digits a, Digits b) {
    const Magnitude left{a};
    const Magnitude right{b};
    Magnitude product{left.limbs().size() + right.limbs().size()};
    multiplyLimbs(product.limbs(), left.limbs(), right.limbs());
    return product;
}

Magnitude combineBits(Digits a, Digits b, BitOperation operation) {
    if (a.size() < b.size()) std::swap(a, b);
    Magnitude result{a};
    const Magnitude shorter{b};
    const std::span<Limb> limbs = result.limbs();
    for (size_t i = 0; i < limbs.size(); ++i)
        limbs[i] = combineLimbs(limbs[i], limbOrZero(shorter.limbs(), i), operation);
    return result;
}

bool hasBitInRange(Digits digits, uint32_t first, uint32_t last) {
    const size_t firstDigit = first / DigitBits;
    const size_t lastDigit = last / DigitBits;
    for (size_t i = firstDigit; i <= lastDigit && i < digits.size(); ++i) {
        unsigned bits = digits[i];
        if (i == lastDigit) bits &= (2U << last % DigitBits) - 1;
        if (i == firstDigit) bits >>= first % DigitBits;
        if (bits != 0) return true;
    }
    return false;
}

}  // namespace gorvel::integers
