// The butterflies of one level do not depend on each other, so they can run four at a time and in the order
// that suits the cache, with every result the same as if they ran singly.
#include "fft.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

namespace gorvel::fft {
namespace {

using FourFloats = float __attribute__((vector_size(4 * sizeof(float))));

template <class Lanes>
constexpr size_t LaneCount = std::is_same_v<Lanes, FourFloats> ? 4 : 1;

// The factors for a run of neighbouring butterflies, which every block of a level uses again.
struct Twiddles {
    static constexpr size_t Capacity = 256;
    std::array<float, Capacity> cosines;
    std::array<float, Capacity> sines;
};

// For the angle of k/n turns, which is less than half a turn.
std::pair<float, float> cosineAndSine(std::span<const float> sines, size_t k) {
    const size_t quarter = sines.size() - 1;
    if (quarter == 0) return {1.0F, 0.0F};  // two points: the table does not reach the cosine
    if (k < quarter) return {sines[quarter - k], sines[k]};
    return {-sines[k - quarter], sines[2 * quarter - k]};
}

template <class Lanes>
Lanes load(const float* from) {
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

template <class Lanes>
void store(float* to, Lanes lanes) {
    std::memcpy(to, &lanes, sizeof lanes);
}

// In every block of 2 * half points, runs `count` butterflies from the offset `first` on.
template <class Lanes>
void runButterflies(const FftState& state, const Twiddles& twiddles, size_t half, size_t first,
                    size_t count) {
    float* const real = state.real.data();
    float* const imaginary = state.imaginary.data();
    const size_t size = state.real.size();
    for (size_t start = first; start < size; start += 2 * half) {
        for (size_t i = 0; i < count; i += LaneCount<Lanes>) {
            const size_t p = start + i;
            const size_t q = p + half;
            const auto cosine = load<Lanes>(&twiddles.cosines[i]);
            const auto sine = load<Lanes>(&twiddles.sines[i]);
            const Lanes turnedReal = cosine * load<Lanes>(real + q) - sine * load<Lanes>(imaginary + q);
            const Lanes turnedImaginary = sine * load<Lanes>(real + q) + cosine * load<Lanes>(imaginary + q);
            const auto keptReal = load<Lanes>(real + p);
            const auto keptImaginary = load<Lanes>(imaginary + p);
            store(real + q, keptReal - turnedReal);
            store(imaginary + q, keptImaginary - turnedImaginary);
            store(real + p, keptReal + turnedReal);
            store(imaginary + p, keptImaginary + turnedImaginary);
        }
    }
}

void runLevel(const FftState& state, size_t half, Direction direction) {
    const size_t step = state.real.size() / (2 * half);
    const size_t count = std::min(half, Twiddles::Capacity);
    Twiddles twiddles;
    for (size_t first = 0; first < half; first += count) {
        for (size_t i = 0; i < count; ++i) {
            const auto [cosine, sine] = cosineAndSine(state.sines, step * (first + i));
            twiddles.cosines[i] = cosine;
            twiddles.sines[i] = direction == Direction::Forward ? sine : -sine;
        }
        if (count >= LaneCount<FourFloats>)
            runButterflies<FourFloats>(state, twiddles, half, first, count);
        else
            runButterflies<float>(state, twiddles, half, first, count);
    }
}

}  // namespace

bool fftPermute(const FftState& state) {
    const std::span real = state.real;
    const std::span imaginary = state.imaginary;
    const auto isInside = [&](IndexPair pair) {
        return pair.first - 1 < real.size() && pair.second - 1 < real.size();
    };
    if (!std::ranges::all_of(state.permutation, isInside)) return false;

    for (const auto [first, second] : state.permutation) {
        std::swap(real[first - 1], real[second - 1]);
        std::swap(imaginary[first - 1], imaginary[second - 1]);
    }
    return true;
}

void fftTransform(const FftState& state, Direction direction) {
    for (size_t half = 1; half < state.real.size(); half *= 2) runLevel(state, half, direction);
}

void fftScale(const FftState& state) {
    if (state.real.size() <= 1) return;
    const float factor = 1.0F / static_cast<float>(state.real.size());
    for (float& value : state.real) value *= factor;
    for (float& value : state.imaginary) value *= factor;
}

}  // namespace gorvel::fft
