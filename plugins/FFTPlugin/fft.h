// The radix-2 fast Fourier transform, in place and in single precision.
#pragma once

#include <cstdint>
#include <span>

namespace gorvel::fft {

// Positions count from 1.
struct IndexPair {
    uint32_t first;
    uint32_t second;
};

struct FftState {
    std::span<const float> sines;  // of the first quarter turn, both ends included
    std::span<const IndexPair> permutation;
    std::span<float> real;  // of a size that is a power of two
    std::span<float> imaginary;
};

// The forward transform is the one with the positive exponent.
enum class Direction { Forward, Inverse };

// Answers false, having changed nothing, if a pair names a position outside the data.
bool fftPermute(const FftState& state);
// The data must have been permuted.
void fftTransform(const FftState& state, Direction direction);
// Divides the data by its size.
void fftScale(const FftState& state);

}  // namespace gorvel::fft
