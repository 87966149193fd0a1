// Widening and normalising. The sign of a large integer is carried by its class alone.
#include "integer.h"

#include <cstdlib>

namespace gorvel::integers {

void Integer::readSmallInteger(Oop positiveClass) {
    const int32_t number = value_.smallInteger();
    isNegative_ = number < 0;
    class_ = isNegative_ ? vm->largeNegIntClassRef() : positiveClass;
    smallDigits_ = std::bit_cast<decltype(smallDigits_)>(std::abs(number));
    digits_ = Digits{smallDigits_}.first(std::max<size_t>(significant(smallDigits_).size(), 1));
}

// The two well-known classes are spared the search by name.
bool Integer::readOtherClass() {
    const Oop negativeClass = vm->largeNegIntClassRef();
    isNegative_ = class_ == negativeClass || vm->inheritsFromClass(class_, negativeClass) != 0;
    return class_ == negativeClass || require(value_.isBytes() && value_.isKindOf("Integer"));
}

Value Integer::widened() const {
    return value_.isSmallInteger() ? newLargeInteger(class_, digits_, 1) : value_;
}

Value Integer::normalised() const {
    const Digits kept = significant(digits_);
    if (const auto small = asSmallInteger(kept, isNegative_)) return *small;
    return kept.size() == digits_.size() ? value_ : newNormalised(Magnitude{kept}, isNegative_, class_);
}

}  // namespace gorvel::integers
