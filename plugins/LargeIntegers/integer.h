// The image's integers: reading either kind as sign and digits, and making objects of results. For short
// numbers this costs more than the arithmetic, so the usual paths are inline and sparing of the table.
#pragma once

#include <array>
#include <optional>

#include "gorvel/allocation.h"
#include "magnitude.h"

namespace gorvel::integers {

// No heap is this large. The table cannot tell how much of that is free, so a shorter result is simply asked
// for, and a lack of room is met as in any other primitive.
constexpr size_t HeapCeiling = 0x38000000;

inline Oop largeClassOfSign(bool isNegative) {
    return isNegative ? vm->largeNegIntClassRef() : vm->largePosIntClassRef();
}

// An operand. A SmallInteger appears as the large integer that it widens to. Anything but a SmallInteger or a
// byte object of an heir of Integer fails the primitive. Good until the next allocation, as is the class of
// positive large integers that it is given, which spares each operand a call.
class Integer {
public:
    Integer(Value value, Oop positiveClass) : value_(value) {
        if (value.isSmallInteger()) {
            readSmallInteger(positiveClass);
            return;
        }
        const Oop object = value.oop();
        class_ = vm->classOfObject(object);
        if (class_ != positiveClass && !readOtherClass()) return;
        digits_ = {static_cast<const uint8_t*>(vm->fixedFieldsStart(object)),
                   static_cast<size_t>(vm->bodyByteSize(object))};
    }
    Integer(const Integer&) = delete;
    Integer& operator=(const Integer&) = delete;

    Value value() const { return value_; }
    Oop largeClass() const { return class_; }
    bool isNegative() const { return isNegative_; }
    // Leading zeros included.
    Digits digits() const { return digits_; }

    // Both answer the object itself if it has that form already.
    Value widened() const;
    Value normalised() const;

private:
    void readSmallInteger(Oop positiveClass);
    // Answers whether the object has digits.
    bool readOtherClass();

    Value value_;
    Oop class_ = 0;
    bool isNegative_ = false;
    Digits digits_;
    std::array<uint8_t, sizeof(uint32_t)> smallDigits_{};
};

// The digits have no leading zeros.
inline std::optional<Value> asSmallInteger(Digits digits, bool isNegative) {
    if (digits.size() > sizeof(uint32_t)) return {};
    const auto magnitude = static_cast<int64_t>(limbAt(digits, 0));
    const int64_t value = isNegative ? -magnitude : magnitude;
    if (!fitsSmallInteger(value)) return {};
    return Value::fromSmallInteger(value);
}

// With leading zeros up to `leastLength`, and with `lowZeros` zeros below the digits, which must not lie in
// the heap.
inline Value newLargeInteger(Oop aClass, Digits digits, size_t leastLength, size_t lowZeros = 0) {
    const size_t length = std::max(lowZeros + digits.size(), leastLength);
    if (!require(length < HeapCeiling)) return Value::nil();
    const Value integer = newInstance(aClass, length);
    copyDigits(digits, static_cast<uint8_t*>(vm->fixedFieldsStart(integer.oop())) + lowZeros);
    return integer;
}

// A SmallInteger if the value fits one, else an instance of the class without leading zeros.
inline Value newNormalised(const Magnitude& magnitude, bool isNegative, Oop aClass) {
    const Digits digits = magnitude.digits();
    if (const auto small = asSmallInteger(digits, isNegative)) return *small;
    return newLargeInteger(aClass, digits, 0);
}

}  // namespace gorvel::integers
