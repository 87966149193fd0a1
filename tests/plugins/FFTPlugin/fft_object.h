// The image's FFT object, for tests and benchmarks.
#pragma once

#include "tests/support/handle.h"
#include "tests/support/utilities/tones.h"

namespace gorvel::test {

using Floats = std::vector<float>;

// The order is that of the object's fields, counted from zero, and the list that fftFields answers
// must follow it.
enum FftField { Levels, Size, Sines, Permutation, Real, Imaginary };

// With data that has no pattern.
inline Literals fftFields(int levels) {
    const uint32_t size = 1U << levels;
    Floats sines;
    // A quarter of a turn, both ends included: size 8 gives the sines of 0, 45 and 90 degrees.
    for (uint32_t k = 0; k <= size / 4; ++k) sines.push_back(float(std::sin(FullTurn * k / size)));
    std::vector<uint32_t> pairs;
    Floats real;
    Floats imaginary;
    for (uint32_t i = 0; i < size; ++i) {
        uint32_t reversed = 0;
        for (int bit = 0; bit < levels; ++bit) reversed = reversed << 1 | (i >> bit & 1);
        // Takes each swap once and leaves out what stays in place. Indices count from one: for
        // size 8, 1 with 4 and 3 with 6 become 2, 5, 4, 7.
        if (i < reversed) pairs.insert(pairs.end(), {i + 1, reversed + 1});
        real.push_back(float(std::sin(1.0 + double(i) * i)));
        imaginary.push_back(float(std::cos(3.0 * i * i)));
    }
    return {levels, size, sines, pairs, real, imaginary};
}

}  // namespace gorvel::test
