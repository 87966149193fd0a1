// All of the arithmetic on magnitudes but division.
#include "magnitude.h"

#include <utility>

namespace gorvel::integers {
namespace {

// Lets shiftRight look above its top limb and addInto take an addend shorter than its target.
Limb limbOrZero(std::span<const Limb> limbs, size_t index) { return index < limbs.size() ? limbs[index] : 0; }

Limb combineLimbs(Limb a, Limb b, BitOperation operation) {
    if (operation == BitOperation::And) return a & b;
    return operation == BitOperation::Or ? a | b : a ^ b;
}

// Row by row, for a factor so short that the unfinished limbs of the product all stay in registers.
template <size_t Size>
void multiplyByShort(std::span<Limb> product, Digits longer, Digits shorter) {
    std::array<Limb, Size> factor{};
#pragma GCC unroll 4
    for (size_t j = 0; j < Size; ++j) factor[j] = limbAt(shorter, j);

    // After row i, unfinished[j] holds the sum so far for product limb i + 1 + j. Each row
    // completes one limb, product[i], and moves the others down a place.
    std::array<Limb, Size> unfinished{};
    // Relies on the product having one limb for each limb of both factors, and on Size being the
    // limb count of the shorter, as multiply arranges.
    const size_t rows = product.size() - Size;
    for (size_t i = 0; i < rows; ++i) {
        const Limb limb = limbAt(longer, i);
        Limb carry = 0;
#pragma GCC unroll 4
        for (size_t j = 0; j < Size; ++j) {
            const DoubleLimb term = DoubleLimb{limb} * factor[j];
            auto low = static_cast<Limb>(term);
            auto high = static_cast<Limb>(term >> LimbBits);
            // Neither carry can overflow the high limb: with B as 2 to the power LimbBits, (B - 1)
            // * (B - 1) + 2 * (B - 1) is B * B - 1, which just fits two limbs.
            high += __builtin_add_overflow(low, unfinished[j], &low) ? 1 : 0;
            high += __builtin_add_overflow(low, carry, &low) ? 1 : 0;
            (j == 0 ? product[i] : unfinished[j - 1]) = low;
            carry = high;
        }
        unfinished.back() = carry;
    }
#pragma GCC unroll 4
    for (size_t j = 0; j < Size; ++j) product[rows + j] = unfinished[j];
}

// Column by column: the sum of a column stays in three registers, and each limb is written once.
void multiplyByColumns(std::span<Limb> product, std::span<const Limb> a, std::span<const Limb> b) {
    DoubleLimb sum = 0;
    for (size_t column = 0; column + 1 < product.size(); ++column) {
        // Keeps column - i inside b, while the end keeps i inside a. With 6 limbs in a and 5 in b,
        // column 7 pairs a[3] to a[5] with b[4] down to b[2].
        const size_t first = column < b.size() ? 0 : column + 1 - b.size();
        const size_t end = std::min(column + 1, a.size());
        Limb overflows = 0;
#pragma GCC unroll 2
        for (size_t i = first; i < end; ++i) {
            const DoubleLimb term = DoubleLimb{a[i]} * b[column - i];
            sum += term;
            // An unsigned sum that wrapped is smaller than the term just added. Each wrap is worth
            // one unit two limbs up, hence its place in the upper half after the shift below.
            overflows += sum < term ? 1 : 0;
        }
        product[column] = static_cast<Limb>(sum);
        sum = sum >> LimbBits | DoubleLimb{overflows} << LimbBits;
    }
    // The top limb has no products of its own, only what the column below carried. Two operands
    // without digits give an empty product, which has no back().
    if (!product.empty()) product.back() = static_cast<Limb>(sum);
}

}  // namespace

void Magnitude::shiftLeft(unsigned bits) {
    // Without this, the other shift would be by a whole limb, which C++ leaves undefined.
    if (bits == 0) return;
    Limb below = 0;
    for (Limb& limb : limbs()) below = std::exchange(limb, limb << bits | below) >> (LimbBits - bits);
}

void Magnitude::shiftRight(unsigned bits) {
    if (bits == 0) return;
    const std::span<Limb> all = limbs();
    // Goes upwards because each limb takes bits from the one above, which must still be unshifted.
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = all[i] >> bits | limbOrZero(all, i + 1) << (LimbBits - bits);
}

void addInto(std::span<Limb> target, std::span<const Limb> addend) {
    Limb carry = 0;
    // Runs over the whole target, so that a carry travels on above the end of the addend.
    for (size_t i = 0; i < target.size(); ++i) {
        const DoubleLimb sum = DoubleLimb{target[i]} + limbOrZero(addend, i) + carry;
        target[i] = static_cast<Limb>(sum);
        carry = static_cast<Limb>(sum >> LimbBits);
    }
}

int largeIntCompareMagnitudes(Digits a, Digits b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const auto [inA, inB] = std::mismatch(a.rbegin(), a.rend(), b.rbegin());
    // Must come before the dereference below, since equal numbers leave both iterators at the end.
    if (inA == a.rend()) return 0;
    return *inA < *inB ? -1 : 1;
}

Magnitude add(Digits a, Digits b) {
    const size_t size = std::max(Magnitude::limbsFor(a), Magnitude::limbsFor(b));
    Magnitude sum{size + 1};
    const std::span<Limb> limbs = sum.limbs();
    Limb carry = 0;
    for (size_t i = 0; i < size; ++i) {
        const Limb below = carry;
        carry = __builtin_add_overflow(limbAt(a, i), limbAt(b, i), &limbs[i]) ? 1 : 0;
        // At most one of the two additions carries: a sum that wrapped is at most the largest limb
        // less one, so adding 1 cannot wrap it again.
        carry += __builtin_add_overflow(limbs[i], below, &limbs[i]) ? 1 : 0;
    }
    limbs[size] = carry;
    return sum;
}

Magnitude subtract(Digits larger, Digits smaller) {
    Magnitude difference{Magnitude::limbsFor(larger)};
    const std::span<Limb> limbs = difference.limbs();
    Limb borrow = 0;
    for (size_t i = 0; i < limbs.size(); ++i) {
        const Limb below = borrow;
        borrow = __builtin_sub_overflow(limbAt(larger, i), limbAt(smaller, i), &limbs[i]) ? 1 : 0;
        borrow += __builtin_sub_overflow(limbs[i], below, &limbs[i]) ? 1 : 0;
    }
    // A borrow left over from the top limb is dropped, so a smaller first operand would give a
    // wrapped number and no sign of failure.
    return difference;
}

Magnitude multiply(Digits a, Digits b) {
    if (a.size() < b.size()) std::swap(a, b);
    Magnitude product{Magnitude::limbsFor(a) + Magnitude::limbsFor(b)};
    switch (Magnitude::limbsFor(b)) {
    case 1: multiplyByShort<1>(product.limbs(), a, b); break;
    case 2: multiplyByShort<2>(product.limbs(), a, b); break;
    case 3: multiplyByShort<3>(product.limbs(), a, b); break;
    case 4: multiplyByShort<4>(product.limbs(), a, b); break;
    // Also takes a shorter operand without digits, whose columns are all empty and give zeros. The
    // temporary copies last until the call returns, so the spans into them stay valid.
    default: multiplyByColumns(product.limbs(), Magnitude{a}.limbs(), Magnitude{b}.limbs());
    }
    return product;
}

Magnitude combineBits(Digits a, Digits b, BitOperation operation) {
    Magnitude result{std::max(Magnitude::limbsFor(a), Magnitude::limbsFor(b))};
    const std::span<Limb> limbs = result.limbs();
    for (size_t i = 0; i < limbs.size(); ++i) limbs[i] = combineLimbs(limbAt(a, i), limbAt(b, i), operation);
    return result;
}

bool largeIntAnyBitInRange(Digits digits, uint32_t first, uint32_t last) {
    const size_t firstDigit = first / DigitBits;
    const size_t lastDigit = last / DigitBits;
    for (size_t i = firstDigit; i <= lastDigit && i < digits.size(); ++i) {
        unsigned bits = digits[i];
        // The mask must precede the shift, as it counts from the digit's own bit 0. For bits 9 to
        // 10, digit 1 is masked with 7 and then shifted right by 1, leaving just those two.
        if (i == lastDigit) bits &= (2U << last % DigitBits) - 1;
        if (i == firstDigit) bits >>= first % DigitBits;
        if (bits != 0) return true;
    }
    return false;
}

}  // namespace gorvel::integers
