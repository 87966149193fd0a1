// Multiplication and division in place, on digits that the image has allocated and prepared. Both may throw
// std::bad_alloc, but only before they write. Both answer false, having written nothing, when a target is too
// short for what belongs in it.
#pragma once

#include <cstdint>
#include <span>

#include "magnitude.h"

namespace gorvel::dsa {

using integers::Digits;

// The product is as long as both factors together. It is not cleared first.
[[nodiscard]] bool multiplyInto(std::span<uint8_t> product, Digits a, Digits b);

// Leaves the remainder in place of the dividend, and fills as many digits of the quotient as the dividend has
// more than the divisor. The divisor's top digit is not zero; shifting its top bit into place is left to the
// image.
[[nodiscard]] bool divideInPlace(std::span<uint8_t> dividend, Digits divisor, std::span<uint8_t> quotient);

}  // namespace gorvel::dsa
