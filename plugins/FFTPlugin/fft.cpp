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

// The two points of a butterfly, or of as many as there are lanes.
template <class Lanes>
struct Pair {
    std::array<Lanes, 2> real;
    std::array<Lanes, 2> imaginary;
};

// The second point is turned by the twiddle factor, then added to the first and taken from it.
template <class Lanes>
Pair<Lanes> butterfly(const Pair<Lanes>& points, Lanes cosine, Lanes sine) {
    const auto& [real, imaginary] = points;
    const Lanes turnedReal = cosine * real[1] - sine * imaginary[1];
    const Lanes turnedImaginary = sine * real[1] + cosine * imaginary[1];
    return {{real[0] + turnedReal, real[0] - turnedReal},
            {imaginary[0] + turnedImaginary, imaginary[0] - turnedImaginary}};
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
            const auto [newReal, newImaginary] =
                butterfly<Lanes>({{load<Lanes>(real + p), load<Lanes>(real + q)},
                                  {load<Lanes>(imaginary + p), load<Lanes>(imaginary + q)}},
                                 load<Lanes>(&twiddles.cosines[i]), load<Lanes>(&twiddles.sines[i]));
            store(real + p, newReal[0]);
            store(real + q, newReal[1]);
            store(imaginary + p, newImaginary[0]);
            store(imaginary + q, newImaginary[1]);
        }
    }
}

// Eight neighbouring points, in two sets of lanes, as the four butterflies of a level whose points are 1 or 2
// apart: the first points, then the second ones.
template <size_t Half>
std::array<FourFloats, 2> regrouped(FourFloats low, FourFloats high) {
    if constexpr (Half == 1)
        return {__builtin_shufflevector(low, high, 0, 2, 4, 6),
                __builtin_shufflevector(low, high, 1, 3, 5, 7)};
    else
        return {__builtin_shufflevector(low, high, 0, 1, 4, 5),
                __builtin_shufflevector(low, high, 2, 3, 6, 7)};
}

// Back in their places. Points 2 apart are put back by the same shuffle.
template <size_t Half>
std::array<FourFloats, 2> ungrouped(FourFloats first, FourFloats second) {
    if constexpr (Half == 1)
        return {__builtin_shufflevector(first, second, 0, 4, 1, 5),
                __builtin_shufflevector(first, second, 2, 6, 3, 7)};
    else
        return regrouped<Half>(first, second);
}

// The first two levels, whose butterflies are too narrow for the lanes. The size is at least 8.
template <size_t Half>
void runNarrowButterflies(const FftState& state, const Twiddles& twiddles) {
    constexpr size_t GroupSize = 2 * LaneCount<FourFloats>;
    float* const real = state.real.data();
    float* const imaginary = state.imaginary.data();
    const FourFloats cosine{twiddles.cosines[0], twiddles.cosines[1 % Half], twiddles.cosines[0],
                            twiddles.cosines[1 % Half]};
    const FourFloats sine{twiddles.sines[0], twiddles.sines[1 % Half], twiddles.sines[0],
                          twiddles.sines[1 % Half]};
    for (size_t start = 0; start < state.real.size(); start += GroupSize) {
        float* const reals = real + start;
        float* const imaginaries = imaginary + start;
        const auto [newReal, newImaginary] = butterfly<FourFloats>(
            {regrouped<Half>(load<FourFloats>(reals), load<FourFloats>(reals + LaneCount<FourFloats>)),
             regrouped<Half>(load<FourFloats>(imaginaries),
                             load<FourFloats>(imaginaries + LaneCount<FourFloats>))},
            cosine, sine);
        const auto realOut = ungrouped<Half>(newReal[0], newReal[1]);
        const auto imaginaryOut = ungrouped<Half>(newImaginary[0], newImaginary[1]);
        store(reals, realOut[0]);
        store(reals + LaneCount<FourFloats>, realOut[1]);
        store(imaginaries, imaginaryOut[0]);
        store(imaginaries + LaneCount<FourFloats>, imaginaryOut[1]);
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
        else if (state.real.size() < 2 * LaneCount<FourFloats>)
            runButterflies<float>(state, twiddles, half, first, count);
        else if (half == 1)
            runNarrowButterflies<1>(state, twiddles);
        else
            runNarrowButterflies<2>(state, twiddles);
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
