// A transform and its inverse, beside FFTW's in single precision with measured plans.
#include <fftw3.h>

#include "bench/harness/suite.h"
#include "tests/plugins/FFTPlugin/fft_object.h"
#include "tests/support/machine.h"

namespace gorvel::bench {
namespace {

using namespace test;

// Times a transform and its inverse as one iteration, through the plugin's primitive here and with
// FFTW in withFftw. declareBenchmarks pairs the two at 1024 and 16384 points. Objects and plans
// are made before the timed loop.
void throughPrimitive(benchmark::State& state, int levels) {
    const Machine machine{"FFTPlugin"};
    const Handle fft = Machine::make(instanceOf("FFT", fftFields(levels)));
    for (auto _ : state)
        for (const bool isForward : {true, false})
            if (machine.call("primitiveFFTTransformData", fft, isForward).failed())
                throw std::runtime_error{"the transform fails"};
}

void withFftw(benchmark::State& state, int levels) {
    const int size = 1 << levels;
    // Real and imaginary parts alternate, so 1024 points take 2048 floats.
    Floats values(2 * size);
    auto* points = reinterpret_cast<fftwf_complex*>(values.data());
    const fftwf_plan plans[] = {fftwf_plan_dft_1d(size, points, points, FFTW_BACKWARD, FFTW_MEASURE),
                                fftwf_plan_dft_1d(size, points, points, FFTW_FORWARD, FFTW_MEASURE)};
    // The values are filled in after planning, because FFTW_MEASURE overwrites the array.
    std::ranges::copy(fftFields(levels + 1)[Real].elements<float>(), values.begin());
    for (auto _ : state) {
        for (const fftwf_plan plan : plans) fftwf_execute(plan);
        // FFTW does not normalise, so a round trip multiplies everything by size. Without this
        // scaling, repeated iterations would soon overflow a float.
        for (int i = 0; i < 2 * size; i += 2) {
            values[i] *= 1.0F / float(size);
            values[i + 1] *= 1.0F / float(size);
        }
    }
    for (const fftwf_plan plan : plans) fftwf_destroy_plan(plan);
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    for (const int levels : {10, 14}) {
        suite.add({"fft/" + std::to_string(1 << levels) + " points",
                   loop([levels](benchmark::State& state) { throughPrimitive(state, levels); }), "FFTW",
                   loop([levels](benchmark::State& state) { withFftw(state, levels); })});
    }
}

}  // namespace gorvel::bench
