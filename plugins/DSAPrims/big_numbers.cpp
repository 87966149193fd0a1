// Operands that the image has prepared properly have an exact result, which is computed on limbs. What comes
// of any others depends on the size of a digit, so those are worked digit by digit.
#include "big_numbers.h"

namespace gorvel::dsa {
namespace {

using integers::DigitBits;

constexpr int32_t Base = 1 << DigitBits;

void multiplyByDigits(std::span<uint8_t> product, Digits a, Digits b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == 0) continue;
        uint32_t carry = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            carry += product[i + j] + a[i] * b[j];
            product[i + j] = static_cast<uint8_t>(carry);
            carry >>= DigitBits;
        }
        product[i + b.size()] = static_cast<uint8_t>(carry);
    }
}

// Answers the carry out of the window, which is one digit longer than the divisor.
int32_t addMultiple(std::span<uint8_t> window, Digits divisor, int32_t factor) {
    int32_t carry = 0;
    for (size_t i = 0; i < window.size(); ++i) {
        carry += window[i] + (i < divisor.size() ? factor * divisor[i] : 0);
        window[i] = static_cast<uint8_t>(carry);
        carry >>= DigitBits;
    }
    return carry;
}

void divideByDigits(std::span<uint8_t> dividend, Digits divisor, std::span<uint8_t> quotient) {
    constexpr int MostCorrections = 2;
    const size_t size = divisor.size();
    const int32_t top = divisor.back();
    const int32_t next = size > 1 ? divisor[size - 2] : 0;

    for (size_t i = dividend.size() - 1; i >= size; --i) {
        const int32_t firstTwo = dividend[i] * Base + dividend[i - 1];
        const int32_t third = i > 1 ? dividend[i - 2] : 0;
        int32_t estimate = dividend[i] == top ? Base - 1 : firstTwo / top;
        for (int n = 0; n < MostCorrections; ++n)
            if ((firstTwo - estimate * top) * Base + third < next * estimate) --estimate;

        const std::span<uint8_t> window = dividend.subspan(i - size, size + 1);
        if (addMultiple(window, divisor, -estimate) < 0) {
            addMultiple(window, divisor, 1);
            --estimate;
        }
        quotient[i - size] = static_cast<uint8_t>(estimate);
    }
}

}  // namespace

bool multiplyInto(std::span<uint8_t> product, Digits a, Digits b) {
    if (product.size() < a.size() + b.size()) return false;
    if (integers::significant(product).empty()) return integers::multiply(a, b).storeIn(product);
    multiplyByDigits(product, a, b);
    return true;
}

bool divideInPlace(std::span<uint8_t> dividend, Digits divisor, std::span<uint8_t> quotient) {
    if (dividend.size() <= divisor.size()) return true;
    const size_t quotientLength = dividend.size() - divisor.size();
    if (quotient.size() < quotientLength) return false;
    const bool isShifted = divisor.back() >= Base / 2;
    const bool quotientFits = integers::largeIntCompareMagnitudes(dividend.last(divisor.size()), divisor) < 0;
    if (!isShifted || !quotientFits) {
        divideByDigits(dividend, divisor, quotient);
        return true;
    }

    // Both are measured before either is stored, so that a result too long for its object writes nothing.
    const integers::Division division = integers::divide(dividend, divisor);
    if (!division.quotient.fitsIn(quotientLength) || !division.remainder.fitsIn(dividend.size()))
        return false;
    return division.quotient.storeIn(quotient.first(quotientLength)) && division.remainder.storeIn(dividend);
}

}  // namespace gorvel::dsa
