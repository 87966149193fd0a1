// The synthesiser's voices. Each adds its next samples to a stretch of stereo frames.
//
// A voice's numbers come from the image, so ask canPlay first: it answers whether that many frames can be
// made without leaving the voice's samples, and with indices that are still SmallIntegers afterwards. The
// usual voice is seen to be safe at a glance; any other is rehearsed, step by step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gorvel/sample_buffer.h"

namespace gorvel::synthesis {

// A volume that moves by its increment after each sample, and comes to rest at the limit.
struct Envelope {
    int32_t volume;
    int32_t increment;
    int32_t limit;
};

// A channel whose volume is not positive is left alone.
struct Output {
    std::span<StereoFrame> frames;
    int32_t leftVolume;
    int32_t rightVolume;
};

// A wave table, read at a speed that a second reading of the same table modulates.
struct FmVoice {
    std::span<const Sample> table;
    int32_t scaledSize;
    int32_t index;
    int32_t increment;
    int32_t modulation;
    int32_t offsetIndex;
    int32_t offsetIncrement;
};

// A recording that repeats its loop until the note is released. Samples count from 1.
struct LoopedVoice {
    std::span<const Sample> left;
    std::span<const Sample> right;
    bool isLooping;
    int32_t lastSample;
    int32_t loopEnd;
    int32_t scaledLoopLength;
    int32_t index;
    int32_t increment;
};

// A ring of samples that is smoothed as it is played. Elements count from 1.
struct PluckedVoice {
    std::span<Sample> ring;
    int32_t index;
    int32_t increment;
    int32_t endIndex;
};

// A recording that is played once. Its position, from 1, is `wholeSamples` plus the 16.16 `index`.
struct SampledVoice {
    std::span<const Sample> samples;
    int32_t sampleCount;
    int32_t index;
    int32_t wholeSamples;
    int32_t increment;
};

bool canPlay(FmVoice voice, size_t frameCount);
bool canPlay(LoopedVoice voice, size_t frameCount);
bool canPlay(PluckedVoice voice, size_t frameCount);
bool canPlay(SampledVoice voice, size_t frameCount);

enum class Progress { GoesOn, Ended };

// Only a looped voice ever reports its end.
Progress mix(FmVoice& voice, Envelope& envelope, const Output& output);
Progress mix(LoopedVoice& voice, Envelope& envelope, const Output& output);
Progress mix(PluckedVoice& voice, Envelope& envelope, const Output& output);
Progress mix(SampledVoice& voice, Envelope& envelope, const Output& output);

}  // namespace gorvel::synthesis
