// The image's integers: reading either kind as sign and digits, and making objects of results.
#pragma once

#include <array>

#include "gorvel/value.h"
#include "magnitude.h"

namespace gorvel::integers {

// An operand. A SmallInteger appears as the large integer that it widens to. Anything but a SmallInteger or a
// byte object of an heir of Integer fails the primitive. Good until the next allocation.
class Integer {
public:
    explicit Integer(Value value);
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;

    Value value() const { return value_; }
    Oop largeClass() const { return class_; }
    bool isNegative() const;
    // Leading zeros included.
    Digits digits() const { return digits_; }

    // Both answer the object itself if it has that form already.
    Value widened() const;
    Value normalised() const;

private:
    Value value_;
    Oop class_ = 0;
    Digits digits_;
    std::array<uint8_t, sizeof(uint32_t)> smallDigits_{};
};

Oop largeClassOfSign(bool isNegative);

// These throw std::bad_alloc when the heap has no room, and their digits must not lie in it.

// With leading zeros up to `leastLength`, and with `lowZeros` zeros below the digits.
Value newLargeInteger(Oop aClass, Digits digits, size_t leastLength, size_t lowZeros = 0);
// A SmallInteger if the value fits one, else a large integer without leading zeros.
Value newNormalised(Oop aClass, const Magnitude& magnitude);

}  // namespace gorvel::integers
