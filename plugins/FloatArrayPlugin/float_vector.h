// Arithmetic on vectors of single-precision values. Each result is computed in double precision and rounded
// once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace gorvel::floatarray {

// The two spans have the same size, and may be the same span.
template <class Operation>
void combineElements(std::span<float> target, std::span<const float> operands) {
    for (size_t i = 0; i < target.size(); ++i)
        target[i] = static_cast<float>(Operation{}(double{target[i]}, double{operands[i]}));
}

template <class Operation>
void combineWithScalar(std::span<float> target, double scalar) {
    for (float& element : target) element = static_cast<float>(Operation{}(double{element}, scalar));
}

// Summed in element order, which fixes the rounding.
inline double dotProduct(std::span<const float> left, std::span<const float> right) {
    double sum = 0;
    for (size_t i = 0; i < left.size(); ++i) sum += double{left[i]} * right[i];
    return sum;
}

// Saved hashed collections depend on this value.
inline uint32_t hashOfWords(std::span<const uint32_t> words) {
    constexpr uint32_t HashMask = 0x1FFFFFFF;
    uint32_t sum = 0;
    for (const uint32_t word : words) sum += word;
    return sum & HashMask;
}

}  // namespace gorvel::floatarray
