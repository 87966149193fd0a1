// Widening and normalising. The sign of a large integer is carried by its class alone.
#include "integer.h"

#include <cstdlib>
#include <new>
#include <optional>

#include "gorvel/program.h"

namespace gorvel::integers {
namespace {

bool isNegativeClass(Oop aClass) {
    return aClass != vm->largePosIntClassRef() &&
           vm->inheritsFromClass(aClass, vm->largeNegIntClassRef()) != 0;
}

// The digits have no leading zeros.
std::optional<Value> asSmallInteger(Oop aClass, Digits digits) {
    if (digits.size() > sizeof(uint32_t)) return {};
    int64_t value = 0;
    for (size_t i = 0; i < digits.size(); ++i) value |= int64_t{digits[i]} << i * DigitBits;
    if (isNegativeClass(aClass)) value = -value;
    if (!fitsSmallInteger(value)) return {};
    return Value::fromSmallInteger(value);
}

}  // namespace

Integer::Integer(Value value) : value_(value) {
    if (value.isSmallInteger()) {
        const int32_t number = value.smallInteger();
        class_ = largeClassOfSign(number < 0);
        smallDigits_ = std::bit_cast<decltype(smallDigits_)>(std::abs(number));
        digits_ = Digits{smallDigits_}.first(std::max<size_t>(significant(smallDigits_).size(), 1));
    } else {
        require(value.isKindOf("Integer"));
        class_ = vm->classOfObject(value.oop());
        digits_ = value.bytes();
    }
}

bool Integer::isNegative() const { return isNegativeClass(class_); }

Value Integer::widened() const {
    return value_.isSmallInteger() ? newLargeInteger(class_, digits_, 1) : value_;
}

Value Integer::normalised() const {
    const Digits kept = significant(digits_);
    if (const auto small = asSmallInteger(class_, kept)) return *small;
    return kept.size() == digits_.size() ? value_ : newNormalised(class_, Magnitude{kept});
}

Oop largeClassOfSign(bool isNegative) {
    return isNegative ? vm->largeNegIntClassRef() : vm->largePosIntClassRef();
}

Value newLargeInteger(Oop aClass, Digits digits, size_t leastLength, size_t lowZeros) {
    const Oop integer = newBytesIfRoom(aClass, std::max(lowZeros + digits.size(), leastLength));
    if (integer == 0) throw std::bad_alloc{};
    std::ranges::copy(digits, static_cast<uint8_t*>(vm->fixedFieldsStart(integer)) + lowZeros);
    return Value{integer};
}

Value newNormalised(Oop aClass, const Magnitude& magnitude) {
    const Digits digits = magnitude.digits();
    if (const auto small = asSmallInteger(aClass, digits)) return *small;
    return newLargeInteger(aClass, digits, 0);
}

}  // namespace gorvel::integers
