/*
 * Checks the FFT primitives in two ways: bit for bit against a plain single-precision version of
 * the same butterflies, and within a tolerance against the defining sum in double precision. The
 * first guards the exact rounding, the second shows that the result is a Fourier transform at all.
 * The primitives change the object's real and imaginary arrays in place, so the tests copy the
 * data before each call. Other tests trace permutation and scaling on four points, and feed in
 * tables that must be refused without touching the data.
 */
#include "fft_object.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

using Points = std::vector<std::complex<double>>;

GORVEL_MODULE_SUITE(Fft, "FFTPlugin");

Points dataOf(const Handle& fft) {
    Points points;
    for (size_t i = 0; i < fft[Real].size(); ++i)
        points.emplace_back(fft[Real].body<float>()[i], fft[Imaginary].body<float>()[i]);
    return points;
}

// With the positive exponent.
Points directTransform(const Points& points) {
    const size_t size = points.size();
    Points turns(size);
    // The factors repeat after a full turn, so one table of them does for every product k * i,
    // taken modulo the size. That also keeps the angles small and exact.
    for (size_t i = 0; i < size; ++i) turns[i] = std::polar(1.0, FullTurn * double(i) / double(size));
    Points sums(size);
    for (size_t k = 0; k < size; ++k)
        for (size_t i = 0; i < size; ++i) sums[k] += points[i] * turns[k * i % size];
    return sums;
}

// The root of the mean square difference per point, so that one bound can serve for every size.
double distance(const Points& left, const Points& right) {
    double sum = 0;
    for (size_t i = 0; i < left.size(); ++i) sum += std::norm(left[i] - right[i]);
    return std::sqrt(sum / double(left.size()));
}

// The butterflies one at a time, level by level, in single precision: what every faster way must equal.
void plainTransform(const Literals& fields, bool isForward, Floats& real, Floats& imaginary) {
    const auto size = uint32_t(fields[Size].integer());
    const Floats sines = fields[Sines].elements<float>();
    const auto pairs = fields[Permutation].elements<uint32_t>();
    // The pairs count from one and are swapped in order; an odd entry at the end is ignored.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        std::swap(real[pairs[i] - 1], real[pairs[i + 1] - 1]);
        std::swap(imaginary[pairs[i] - 1], imaginary[pairs[i + 1] - 1]);
    }
    for (uint32_t span = 2; span <= size; span *= 2) {
        const uint32_t half = span / 2;
        for (uint32_t j = 0; j < half; ++j) {
            // Runs below half the size, so the angle stays under half a turn.
            const uint32_t k = size / span * j;
            float s = 0;
            float c = 1;
            // With fewer than four points only k = 0 occurs, for which 0 and 1 are already right.
            if (size >= 4) {
                // The table covers a quarter turn, so the second quarter is mirrored. For size 8
                // and k = 3, or 135 degrees, the sine is sines[4 - 3] and the cosine -sines[3 -
                // 2].
                s = k < size / 4 ? sines[k] : sines[size / 2 - k];
                c = k < size / 4 ? sines[size / 4 - k] : -sines[k - size / 4];
            }
            if (!isForward) s = -s;
            for (uint32_t p = j; p < size; p += span) {
                const uint32_t q = p + half;
                // Both products are taken before anything is stored, and q is written before p
                // because it needs the old p. Regrouping these operations could change the
                // rounding, and the test compares bits.
                const float tr = c * real[q] - s * imaginary[q];
                const float ti = s * real[q] + c * imaginary[q];
                real[q] = real[p] - tr;
                imaginary[q] = imaginary[p] - ti;
                real[p] = real[p] + tr;
                imaginary[p] = imaginary[p] + ti;
            }
        }
    }
    // Only the inverse is divided by the size. With one point there is nothing to scale.
    if (isForward || size < 2) return;
    const float factor = 1.0F / float(size);
    for (float& value : real) value *= factor;
    for (float& value : imaginary) value *= factor;
}

TEST_P(Fft, FollowsThePlainAlgorithmToTheBit) {
    // From a single point up to 4096, so that the sizes too small for any wider step are covered
    // as well.
    for (int levels = 0; levels <= 12; ++levels) {
        for (const bool isForward : {true, false}) {
            const Literals fields = fftFields(levels);
            const Handle fft = make(instanceOf("FFT", fields));
            Floats real = fields[Real].elements<float>();
            Floats imaginary = fields[Imaginary].elements<float>();
            plainTransform(fields, isForward, real, imaginary);
            ASSERT_EQ(call("primitiveFFTTransformData", fft, isForward), fft);
            // Floats compare by their bits.
            EXPECT_EQ(fft[Real], real) << levels << (isForward ? " forward" : " inverse");
            EXPECT_EQ(fft[Imaginary], imaginary) << levels << (isForward ? " forward" : " inverse");
        }
    }
}

TEST_P(Fft, EqualsTheDirectTransformAndIsUndoneByItsInverse) {
    for (int levels = 0; levels <= 10; ++levels) {
        const Handle fft = make(instanceOf("FFT", fftFields(levels)));
        const Points data = dataOf(fft);
        ASSERT_EQ(call("primitiveFFTTransformData", fft, true), fft);
        // The bound grows with the root of the size, as the transformed values themselves do.
        EXPECT_LT(distance(dataOf(fft), directTransform(data)), 3e-7 * std::sqrt(data.size())) << levels;
        ASSERT_EQ(call("primitiveFFTTransformData", fft, false), fft);
        EXPECT_LT(distance(dataOf(fft), data), 4e-7) << levels;
    }
}

TEST_P(Fft, PermutesPairByPairAndScales) {
    // Swapping 1 with 2 and then 2 with 4 turns 4, 8, 12, 16 into 8, 16, 12, 4; the lone 3 does
    // nothing. A quarter of that is 2, 4, 3, 1. The pairs share an index, so their order matters.
    const Handle fft = make(instanceOf(
        "FFT", {2, 4, Floats{0, 1}, std::vector{1, 2, 2, 4, 3}, Floats{4, 8, 12, 16}, Floats{-4, 0, 0, 2}}));
    EXPECT_EQ(call("primitiveFFTPermuteData", fft), fft);
    EXPECT_EQ(call("primitiveFFTScaleData", fft), fft);
    EXPECT_EQ(fft[Real], (Floats{2, 4, 3, 1}));
    EXPECT_EQ(fft[Imaginary], (Floats{0, 0.5, 0, -1}));
}

TEST_P(Fft, RefusesTablesThatDoNotFitAndLeavesTheData) {
    // One array that serves as both permutation and real data in the last case, where each swap
    // would rewrite the table being read.
    const Handle pairsAndData = make(std::vector{1, 2, 3, 4, 5, 6, 7, 8});
    // Each case spoils an object of 8 points. A shift by 35 that wraps at 32 bits would give 8
    // again, and 32 bytes are as long as 8 floats but of the wrong kind. The bad indices 0 and 9
    // come after good pairs, so swapping while checking would already have changed the data.
    const std::vector<std::pair<FftField, Literal>> cases[] = {
        {{Levels, 35}},
        {{Size, 16}},
        {{Sines, Floats(2)}},
        {{Real, Floats(7)}},
        {{Imaginary, zeroBytes(32)}},
        {{Permutation, std::vector{1, 2, 2, 3, 0, 5}}},
        {{Permutation, std::vector{1, 2, 5, 9}}},
        {{Permutation, pairsAndData}, {Real, pairsAndData}},
    };
    for (const auto& faults : cases) {
        const Handle fft = make(instanceOf("FFT", fftFields(3)));
        for (const auto& [field, value] : faults) fft.set(field, value);
        const Literal before = fft.literal();
        EXPECT_EQ(call("primitiveFFTPermuteData", fft), failure) << before;
        EXPECT_EQ(call("primitiveFFTTransformData", fft, false), failure) << before;
        EXPECT_EQ(fft, before);
    }
}

}  // namespace
}  // namespace gorvel::test
