// The image's synthesiser object and its frames, for tests and benchmarks.
#pragma once

#include <map>
#include <vector>

#include "tests/support/handle.h"

namespace gorvel::test {

using Frame = std::vector<float>;

enum SpeakerField {
    Resonators,
    Pitch = 2,
    PeriodLength,
    SampleCount = 17,
    Seed,
    CascadeCount,
    FrameLength,
    SampleRate
};

enum FrameIndex {
    Fundamental,
    Flutter,
    Jitter,
    Shimmer,
    Diplophonia,
    Voicing,
    OpenQuotient,
    ReturnRatio,
    Skew,
    Frication,
    Aspiration,
    OpenPhaseNoise,
    NasalZero = 28,  // its frequency, then its bandwidth
    TrachealZero = 32,
    FricationAmplitudes = 34,  // of F2 to F6
    Bypass = 39,
    NasalAmplitude = 45,
    VoicingAmplitudes,  // of F1 to F4
    TrachealAmplitude = 50,
    Gain,
};

inline Literal newSpeaker(int rate, int frameLength, int cascadeCount) {
    return instanceOf("Speaker",
                      {Frame(120), nil, 110.0, 1,   1,   0, 1, 0.0, 0.0,          0.0,         0.0,
                       0.0,        0.0, 0.0,   0.0, 0.0, 0, 0, 17,  cascadeCount, frameLength, rate});
}

// "Ah" at 100 Hz, with formants at 700, 1200 and 2600 Hz.
inline Frame vowel(const std::map<int, float>& changes = {}) {
    // clang-format off
    Frame frame{100, 0, 0, 0, 0, 64, 0.5F, 0.01F, 0.4F, 0, 0, 0,
                700, 60, 0, 0, 1200, 70, 2600, 110, 3500, 200, 4200, 250, 4900, 400,
                280, 90, 280, 90, 2150, 180, 2150, 180,
                0, 0, 0, 0, 0, 0, 250, 320, 350, 500, 1500,
                0, 0, 0, 0, 0, 0, 54};
    // clang-format on
    for (const auto& [index, value] : changes) frame[index] = value;
    return frame;
}

}  // namespace gorvel::test
