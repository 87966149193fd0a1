// Arithmetic on unsigned integers of any length.
//
// The image keeps a magnitude as digits of one byte, least significant first. Here it is read as limbs of
// one machine word, which are the same bytes in the same order. No result lies in the heap, so none is
// disturbed when the object for it is allocated. Whatever makes a Magnitude may throw std::bad_alloc.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace gorvel::integers {

static_assert(std::endian::native == std::endian::little);

#ifdef __SIZEOF_INT128__
using Limb = uint64_t;
using DoubleLimb = unsigned __int128;
#else
using Limb = uint32_t;
using DoubleLimb = uint64_t;
#endif

constexpr unsigned DigitBits = 8;
constexpr unsigned LimbBits = DigitBits * sizeof(Limb);

using Digits = std::span<const uint8_t>;

// Without leading zeros, so zero has no digits at all.
inline Digits significant(Digits digits) {
    while (!digits.empty() && digits.back() == 0) digits = digits.first(digits.size() - 1);
    return digits;
}

// Answers the end of the copy. Not ranges::copy, which goes byte by byte in libstdc++ 12.
inline uint8_t* copyDigits(Digits digits, uint8_t* target) {
    return std::copy_n(digits.data(), digits.size(), target);
}

// Reads a limb where it lies. Above the digits there are zeros.
inline Limb limbAt(Digits digits, size_t index) {
    const size_t start = index * sizeof(Limb);
    Limb limb = 0;
    if (start + sizeof limb <= digits.size()) [[likely]] {
        std::memcpy(&limb, &digits[start], sizeof limb);
    } else if (start < digits.size() && index > 0) {
        std::memcpy(&limb, &digits[digits.size() - sizeof limb], sizeof limb);
        limb >>= (start + sizeof limb - digits.size()) * DigitBits;
    } else {
        for (size_t i = digits.size(); i > start; --i) limb = limb << DigitBits | digits[i - 1];
    }
    return limb;
}

class Magnitude {
public:
    static size_t limbsFor(Digits digits) { return (digits.size() + sizeof(Limb) - 1) / sizeof(Limb); }

    // The caller sets every limb.
    explicit Magnitude(size_t limbCount)
        : size_(limbCount), outside_(limbCount > InsideLimbs ? new Limb[limbCount] : nullptr) {}

    // With that many limbs of zeros on top.
    explicit Magnitude(Digits digits, size_t spareLimbs = 0) : Magnitude(limbsFor(digits) + spareLimbs) {
        const std::span<Limb> all = limbs();
        const size_t whole = digits.size() / sizeof(Limb);
        if (whole > 0) std::memcpy(all.data(), digits.data(), whole * sizeof(Limb));
        for (size_t i = whole; i < all.size(); ++i) all[i] = limbAt(digits, i);
    }

    std::span<Limb> limbs() { return {outside_ ? outside_.get() : inside_.data(), size_}; }
    std::span<const Limb> limbs() const { return {outside_ ? outside_.get() : inside_.data(), size_}; }

    // The significant ones.
    Digits digits() const {
        const std::span<const Limb> all = limbs();
        size_t count = all.size();
        while (count > 0 && all[count - 1] == 0) --count;
        if (count == 0) return {};
        const size_t zeroDigits = std::countl_zero(all[count - 1]) / DigitBits;
        return {reinterpret_cast<const uint8_t*>(all.data()), count * sizeof(Limb) - zeroDigits};
    }

    bool fitsIn(size_t digitCount) const { return digits().size() <= digitCount; }

    // Fills the whole target, with zeros above the digits. Answers false, having written nothing, when the
    // value is too long for it: a result is checked where it is stored, not only by the arithmetic.
    [[nodiscard]] bool storeIn(std::span<uint8_t> target) const {
        const Digits significant = digits();
        if (significant.size() > target.size()) return false;
        std::fill(copyDigits(significant, target.data()), target.data() + target.size(), 0);
        return true;
    }

    // By fewer bits than a limb has, and within the limbs that there are.
    void shiftLeft(unsigned bits);
    void shiftRight(unsigned bits);

    void keepLowLimbs(size_t count) { size_ = count; }

private:
    // Enough for the product of two numbers of 4,096 bits.
    static constexpr size_t InsideLimbs = 2 * 4096 / LimbBits + 2;

    size_t size_;
    std::unique_ptr<Limb[]> outside_;
    std::array<Limb, InsideLimbs> inside_;
};

// The target is at least as long. A carry out of its top is dropped.
void addInto(std::span<Limb> target, std::span<const Limb> addend);

// -1, 0 or 1. Goes by the lengths first, so leading zeros make a number larger.
int largeIntCompareMagnitudes(Digits a, Digits b);

Magnitude add(Digits a, Digits b);
// The first must not be the smaller.
Magnitude subtract(Digits larger, Digits smaller);
Magnitude multiply(Digits a, Digits b);

struct Division {
    Magnitude quotient;
    Magnitude remainder;
};

// The divisor has no leading zeros, is not zero, and is no longer than the dividend.
Division divide(Digits dividend, Digits divisor);

enum class BitOperation { And, Or, Xor };

Magnitude combineBits(Digits a, Digits b, BitOperation operation);

// Whether a bit from `first` to `last` is set. Bits count from 0.
bool largeIntAnyBitInRange(Digits digits, uint32_t first, uint32_t last);

}  // namespace gorvel::integers
