// FFTPlugin: permutes, transforms and scales the data of the image's FFT object, with that object's tables.
#include <bit>

#include "fft.h"
#include "gorvel/module.h"

namespace gorvel::fft {
namespace {

// These are positions in the receiver's fields, so their order must match the layout of the
// image's object.
enum class FftField { Levels, Size, Sines, Permutation, Real, Imaginary };

// The state may be used only if failed() is false afterwards, which each caller tests before
// touching the data.
FftState readState(Value receiver) {
    using enum FftField;
    const Fields fields = receiver.fields();
    const auto size = static_cast<uint32_t>(fields[Size].smallInteger(1));
    const FftState state{fields[Sines].words<const float>(), fields[Permutation].words<const IndexPair>(),
                         fields[Real].words<float>(), fields[Imaginary].words<float>()};
    // Levels must be the base-2 logarithm of the size: 1024 goes with 10.
    require(std::has_single_bit(size) && std::countr_zero(size) == fields[Levels].smallInteger());
    // The sines cover a quarter turn with both ends, so 1024 points need 257 of them, and 2 points
    // need 1.
    require(state.sines.size() == size / 4 + 1 && state.real.size() == size &&
            state.imaginary.size() == size);
    // Pairs that are also data would change after they have been checked.
    require(fields[Permutation] != fields[Real] && fields[Permutation] != fields[Imaginary]);
    return state;
}

void primitiveFFTPermuteData() {
    const Call call{0};
    const FftState state = readState(call.receiver());
    if (failed() || !require(fftPermute(state))) return;
    call.answerReceiver();
}

void primitiveFFTTransformData() {
    const Call call{1};
    const FftState state = readState(call.receiver());
    const Direction direction = call[0].boolean() ? Direction::Forward : Direction::Inverse;
    // The permutation is part of the transform, so permuting through the other primitive first
    // would apply the swaps twice. If a pair is out of range, this fails with the data unchanged.
    if (failed() || !require(fftPermute(state))) return;
    fftTransform(state, direction);
    // A forward and an inverse pass together multiply the data by its size. Scaling after the
    // inverse alone brings back the original values, up to rounding.
    if (direction == Direction::Inverse) fftScale(state);
    call.answerReceiver();
}

void primitiveFFTScaleData() {
    const Call call{0};
    const FftState state = readState(call.receiver());
    if (failed()) return;
    fftScale(state);
    call.answerReceiver();
}

}  // namespace

// clang-format off
GORVEL_MODULE(FFTPlugin, "FFTPlugin 5 September 2002 (i)",
    GORVEL_ROW(primitiveFFTPermuteData),
    GORVEL_ROW(primitiveFFTTransformData),
    GORVEL_ROW(primitiveFFTScaleData))
// clang-format on

}  // namespace gorvel::fft
