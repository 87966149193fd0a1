// The parameters of one frame of speech, and what the synthesiser carries from frame to frame.
#pragma once

#include <array>
#include <cstdint>

namespace gorvel::klatt {

// In hertz.
struct Band {
    float frequency;
    float bandwidth;
};

// As the image lays it out. Amplitudes and the gain are in decibels.
struct Frame {
    float fundamental;  // in hertz; there is no voicing unless it is positive
    float flutter;
    float jitter;
    float shimmer;
    float diplophonia;
    float voicing;
    float openQuotient;
    float returnRatio;
    float skew;
    float frication;
    float aspiration;
    float openPhaseNoise;
    Band firstFormant;
    Band unused;
    std::array<Band, 5> higherFormants;  // F2 to F6
    Band nasalPole;
    Band nasalZero;
    Band trachealPole;
    Band trachealZero;
    std::array<float, 5> fricationAmplitudes;  // F2 to F6
    float bypass;
    std::array<float, 5> fricationBandwidths;  // F2 to F6
    float nasalAmplitude;
    std::array<float, 4> voicingAmplitudes;  // F1 to F4
    float trachealAmplitude;
    float gain;
};
static_assert(sizeof(Frame) == 52 * sizeof(float));

// A two-pole filter, or with inverted coefficients a two-zero one.
struct KlattResonator {
    float a;
    float b;
    float c;
    float previous;
    float beforePrevious;
};

// As the image lays them out.
struct Resonators {
    KlattResonator parallelNasal;
    KlattResonator parallelTracheal;
    std::array<KlattResonator, 4> voicing;    // F1 to F4
    std::array<KlattResonator, 5> frication;  // F2 to F6
    std::array<KlattResonator, 8> cascade;    // F1 to F8
    KlattResonator nasalPole;
    KlattResonator nasalZero;
    KlattResonator trachealPole;
    KlattResonator trachealZero;
    KlattResonator output;
};
static_assert(sizeof(Resonators) == 24 * 5 * sizeof(float));

// The glottal wave of one period: a growing sine while the glottis is open, then a decay to nothing.
struct Pulse {
    float a;
    float b;
    float x1;  // the last sample
    float x2;  // the one before
    float decay;
    float offset;
};

// Lengths and positions are in samples.
struct KlattState {
    Resonators resonators;
    float pitch;
    int32_t periodLength;
    int32_t position;
    int32_t openLength;
    int32_t modulationPoint;  // the noise is halved after this position
    Pulse pulse;
    float lastParallelSource;
    float lastGlottalSample;
    float noise;
    int32_t periodCount;
    int32_t sampleCount;
    int32_t seed;
    int32_t cascadeCount;
    int32_t sampleRate;
};

// From 0 to 65535.
inline int32_t klattNextRandom(KlattState& state) {
    constexpr uint32_t Multiplier = 1309;
    constexpr uint32_t Addend = 13849;
    return state.seed = static_cast<uint16_t>(static_cast<uint32_t>(state.seed) * Multiplier + Addend);
}

constexpr int32_t RandomMidpoint = 32768;

}  // namespace gorvel::klatt
