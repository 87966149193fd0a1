// Large integers for tests, digit by digit.
#pragma once

#include <random>
#include <vector>

#include "tests/support/handle.h"

namespace gorvel::test {

using Digits = std::vector<uint8_t>;

inline Literal positive(const Digits& digits) { return largeInteger(false, digits); }
inline Literal negative(const Digits& digits) { return largeInteger(true, digits); }

// Half of these consist of groups at the borders of a limb, which make long carries, estimates that are too
// large and leading zeros as common as they are rare in random digits.
inline Digits awkwardDigits(std::mt19937& random, size_t size) {
    constexpr uint32_t Groups[] = {0, 0, 0, 1, 0x40000000, 0x7FFFFFFF, 0x80000000, ~1U, ~0U, ~0U};
    const bool isPlain = random() % 2 == 0;
    Digits digits;
    while (digits.size() < size) {
        const uint32_t group = isPlain ? random() : Groups[random() % std::size(Groups)];
        for (int shift = 0; shift < 32; shift += 8) digits.push_back(static_cast<uint8_t>(group >> shift));
    }
    digits.resize(size);
    return digits;
}

}  // namespace gorvel::test
