// The vocal tract: tuning the resonators for a frame, and passing voicing and noise through them.
#include "synthesiser.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "float_math.h"
#include "glottis.h"
#include "gorvel/oop.h"

namespace gorvel::klatt {
namespace {

// The frame gives six formants. Two more are fixed, and lie beyond what a low sample rate can carry.
constexpr int32_t FrameFormantCount = 6;
constexpr int32_t AlwaysTunedCount = 4;
constexpr std::array<Band, 2> FixedFormants{{{6500, 500}, {7500, 600}}};
constexpr int32_t LeastRateForFixedFormants = 16000;

// They bring the parallel resonators to about the levels that their formants have in the cascade.
constexpr std::array ParallelWeights{0.4F, 0.15F, 0.06F, 0.04F, 0.022F, 0.03F};
constexpr float NasalAndTrachealWeight = 0.6F;

// What each source contributes of its amplitude.
constexpr float FricationShare = 0.05F;
constexpr float AspirationShare = 0.25F;
constexpr float BypassShare = 0.05F;
constexpr float OpenPhaseNoiseShare = 0.1F;
// The open-phase noise is white, and a quarter of it is added to the pulse.
constexpr float OpenPhaseNoiseMix = 0.25F;
// The other noise passes a one-pole low-pass filter, which keeps this much of its last value.
constexpr float NoiseMemory = 0.75F;
constexpr float NoiseInflow = 1 - NoiseMemory;

// Six decibels double an amplitude.
float linear(float decibels) {
    constexpr float Reference = 87;
    constexpr float ReferenceAmplitude = 32.767F;
    return raised(2, (decibels - Reference) / 6) * ReferenceAmplitude;
}

// ---- Resonators

void tune(KlattResonator& resonator, Band band, float sampleRate) {
    const float radius = exponential(-Pi * band.bandwidth / sampleRate);
    resonator.c = -(radius * radius);
    resonator.b = 2 * radius * cosine(2 * Pi * band.frequency / sampleRate);
    resonator.a = 1 - resonator.b - resonator.c;
}

void tuneAsZero(KlattResonator& resonator, Band band, float sampleRate) {
    tune(resonator, band, sampleRate);
    resonator.b = -resonator.b / resonator.a;
    resonator.c = -resonator.c / resonator.a;
    resonator.a = 1 / resonator.a;
}

float response(const KlattResonator& resonator, float input) {
    return resonator.a * input + resonator.b * resonator.previous + resonator.c * resonator.beforePrevious;
}

void remember(KlattResonator& resonator, float value) {
    resonator.beforePrevious = std::exchange(resonator.previous, value);
}

float resonate(KlattResonator& resonator, float input) {
    remember(resonator, response(resonator, input));
    return resonator.previous;
}

float antiresonate(KlattResonator& resonator, float input) {
    const float output = response(resonator, input);
    remember(resonator, input);
    return output;
}

// ---- Once for each frame

// Counting from 0.
Band formant(const Frame& frame, size_t number) {
    if (number == 0) return frame.firstFormant;
    return number < FrameFormantCount ? frame.higherFormants[number - 1]
                                      : FixedFormants[number - FrameFormantCount];
}

int32_t cascadeCountOf(const KlattState& state) {
    const auto all = static_cast<int32_t>(state.resonators.cascade.size());
    return std::min(state.cascadeCount,
                    state.sampleRate < LeastRateForFixedFormants ? FrameFormantCount : all);
}

void klattSetFrame(KlattState& state, const Frame& frame) {
    Resonators& bank = state.resonators;
    const auto rate = static_cast<float>(state.sampleRate);
    for (int32_t i = 0; i < std::max(cascadeCountOf(state), AlwaysTunedCount); ++i)
        tune(bank.cascade[i], formant(frame, i), rate);
    tune(bank.nasalPole, frame.nasalPole, rate);
    tuneAsZero(bank.nasalZero, frame.nasalZero, rate);
    tune(bank.trachealPole, frame.trachealPole, rate);
    tuneAsZero(bank.trachealZero, frame.trachealZero, rate);

    const auto tuneParallel = [rate](KlattResonator& resonator, Band band, float decibels, float weight) {
        tune(resonator, band, rate);
        resonator.a *= linear(decibels) * weight;
    };
    tuneParallel(bank.parallelNasal, frame.nasalPole, frame.nasalAmplitude, NasalAndTrachealWeight);
    tuneParallel(bank.parallelTracheal, frame.trachealPole, frame.trachealAmplitude, NasalAndTrachealWeight);
    for (size_t i = 0; i < bank.voicing.size(); ++i)
        tuneParallel(bank.voicing[i], formant(frame, i), frame.voicingAmplitudes[i], ParallelWeights[i]);
    for (size_t i = 0; i < bank.frication.size(); ++i) {
        const Band band{frame.higherFormants[i].frequency, frame.fricationBandwidths[i]};
        tuneParallel(bank.frication[i], band, frame.fricationAmplitudes[i], ParallelWeights[i + 1]);
    }
}

struct Gains {
    float cascadeVoicing = 0;
    float parallelVoicing = 0;
    float openPhaseNoise = 0;
    float frication;
    float aspiration;
    float bypass;
    float output;
};

Gains gainsFor(const KlattState& state, const Frame& frame) {
    constexpr float OutputAttenuation = 3;
    constexpr float DefaultOutputLevel = 57;
    constexpr float CascadeAttenuation = 7;
    const float level = frame.gain - OutputAttenuation;
    Gains gains{.frication = linear(frame.frication) * FricationShare,
                .aspiration = linear(frame.aspiration) * AspirationShare,
                .bypass = linear(frame.bypass) * BypassShare,
                .output = linear(level <= 0 ? DefaultOutputLevel : level)};
    if (state.pitch > 0) {
        // These are whole numbers, so the cascade is silent below 64 dB. Stored voices are tuned to that.
        gains.cascadeVoicing = std::trunc(linear(frame.voicing - CascadeAttenuation));
        gains.parallelVoicing = std::trunc(linear(frame.voicing));
        gains.openPhaseNoise = std::trunc(linear(frame.openPhaseNoise) * OpenPhaseNoiseShare);
    }
    return gains;
}

// ---- Once for each sample

float whiteNoise(KlattState& state) { return static_cast<float>(klattNextRandom(state) - RandomMidpoint); }

// Low-passed, and weaker in the later part of a voiced period.
float nextNoise(KlattState& state) {
    state.noise = state.noise * NoiseMemory + whiteNoise(state) * NoiseInflow;
    return state.position > state.modulationPoint ? state.noise / 2 : state.noise;
}

float nextVoicing(KlattState& state, const Frame& frame, const Gains& gains) {
    const float pulse = state.lastGlottalSample = klattGlottalSample(state, frame);
    if (state.position >= state.openLength) return pulse;
    return pulse + whiteNoise(state) * gains.openPhaseNoise * OpenPhaseNoiseMix;
}

float klattCascadeBranch(Resonators& bank, int32_t formantCount, float source) {
    if (formantCount <= 0) return 0;
    float signal = resonate(bank.nasalPole, antiresonate(bank.nasalZero, source));
    signal = resonate(bank.trachealPole, antiresonate(bank.trachealZero, signal));
    for (int32_t i = formantCount - 1; i >= 0; --i) signal = resonate(bank.cascade[i], signal);
    return signal;
}

// Neighbouring formants have opposite signs, so that they do not cancel between their peaks.
float fricationBranch(Resonators& bank, float source) {
    float sum = resonate(bank.frication[0], source);
    for (size_t i = 1; i < bank.frication.size(); ++i) {
        const float output = resonate(bank.frication[i], source);
        sum += i % 2 != 0 ? -output : output;
    }
    return sum;
}

float nextOutput(KlattState& state, const Frame& frame, const Gains& gains) {
    Resonators& bank = state.resonators;
    const float noise = nextNoise(state);
    const float voicing = nextVoicing(state, frame, gains);
    const float frication = gains.frication * noise;
    const float parallel = frication + gains.parallelVoicing * voicing;

    float voiced =
        klattCascadeBranch(bank, cascadeCountOf(state), gains.cascadeVoicing * voicing + frication);
    for (KlattResonator& resonator : bank.voicing) voiced += resonate(resonator, parallel);
    voiced += resonate(bank.parallelNasal, parallel);
    voiced += resonate(bank.parallelTracheal, parallel);

    const float source =
        gains.aspiration * noise + parallel - std::exchange(state.lastParallelSource, parallel);
    return resonate(bank.output, gains.bypass * source - fricationBranch(bank, source) + voiced) *
           gains.output;
}

Sample toSample(float value) {
    if (std::isnan(value)) return 0;
    return static_cast<Sample>(std::clamp<float>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

void klattSynthesizeFrame(KlattState& state, const Frame& frame, std::span<Sample> samples) {
    klattSetFrame(state, frame);
    const Gains gains = gainsFor(state, frame);
    // The output gain applies twice: here, and to what comes out of this filter.
    const auto rate = static_cast<float>(state.sampleRate);
    tune(state.resonators.output, {0, rate}, rate);
    state.resonators.output.a *= gains.output;

    for (Sample& sample : samples) {
        sample = toSample(nextOutput(state, frame, gains));
        state.sampleCount = state.sampleCount < MaxSmallInteger ? state.sampleCount + 1 : 0;
    }
}

}  // namespace gorvel::klatt
