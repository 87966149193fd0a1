// Making tones, and finding them in samples. Pitches are in cycles per sample: hertz divided by the rate.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace gorvel::test {

using Samples = std::vector<int16_t>;

constexpr double FullTurn = 2 * std::numbers::pi;

inline Samples tone(double pitch, size_t count, double amplitude = 10000) {
    Samples samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(FullTurn * pitch * double(i))));
    return samples;
}

// The amplitude of one pitch in the samples.
inline double amplitudeAt(double pitch, std::span<const int16_t> samples) {
    std::complex<double> sum;
    for (size_t i = 0; i < samples.size(); ++i)
        sum += double(samples[i]) * std::polar(1.0, FullTurn * pitch * double(i));
    return 2 * std::abs(sum) / double(samples.size());
}

}  // namespace gorvel::test
