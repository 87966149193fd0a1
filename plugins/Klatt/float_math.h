// Single-precision functions, computed in double precision and rounded once. The C libraries' own float
// versions differ in the last bit, and a resonator would make that audible in the samples.
#pragma once

#include <cmath>

namespace gorvel::klatt {

constexpr float Pi = 3.1415927F;

inline float sine(float angle) { return static_cast<float>(std::sin(double{angle})); }
inline float cosine(float angle) { return static_cast<float>(std::cos(double{angle})); }
inline float exponential(float power) { return static_cast<float>(std::exp(double{power})); }
inline float raised(float base, float power) {
    return static_cast<float>(std::pow(double{base}, double{power}));
}

}  // namespace gorvel::klatt
