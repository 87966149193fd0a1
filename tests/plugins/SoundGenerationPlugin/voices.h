// The image's voice and reverb objects, for tests and benchmarks.
#pragma once

#include <map>

#include "tests/support/handle.h"

namespace gorvel::test {

constexpr int32_t One = 32768;

// Field numbers that all voices share, then those of each kind of voice, and of the reverb.
enum VoiceField { Volume = 3, VolumeIncrement, VolumeLimit, Count = 7 };
enum FmField {
    FmTable = 8,
    FmSize,
    FmIndex,
    FmIncrement,
    FmModulation = 14,
    FmOffsetIndex,
    FmOffsetIncrement
};
enum LoopedField {
    ReleaseCount = 8,
    LeftSamples = 10,
    RightSamples,
    LastSample = 16,
    LoopEnd,
    LoopLength,
    LoopedIndex,
    LoopedIncrement,
};
enum PluckedField { Ring = 8, RingIndex, RingIncrement, RingEnd };
enum SampledField { Recording = 8, RecordingSize = 10, RecordingIndex, WholeSamples, RecordingIncrement };
enum ReverbField { TapDelays = 7, TapGains, TapCount, LineSize, LineIndex, LeftLine, RightLine };

// A looped voice's index has this many steps to a sample.
constexpr int32_t LoopOne = 512;

using FieldValues = std::map<size_t, Literal>;

// Its other fields give full volume, and a long note.
inline Literal soundObject(const FieldValues& values) {
    Literals fields(LoopedIncrement + 1, 0);
    fields[Volume] = One;
    fields[Count] = 1'000'000;
    for (const auto& [field, value] : values) fields[field] = value;
    return instanceOf("Sound", fields);
}

inline FieldValues with(FieldValues values, const FieldValues& changes) {
    for (const auto& [field, value] : changes) values[field] = value;
    return values;
}

inline FieldValues fmVoice(const Literal& table, int size, int increment, int modulation = 0,
                           int offsetIncrement = 0) {
    return {{FmTable, table},
            {FmSize, size * One},
            {FmIncrement, increment},
            {FmModulation, modulation},
            {FmOffsetIncrement, offsetIncrement}};
}

// The loop ends with the last sample. The first step arrives at the first sample.
inline FieldValues loopedVoice(const Literal& left, const Literal& right, int size, int loopLength,
                               int increment) {
    return {{LeftSamples, left},
            {RightSamples, right},
            {LastSample, size},
            {LoopEnd, size},
            {LoopLength, loopLength * LoopOne},
            {LoopedIndex, LoopOne - increment},
            {LoopedIncrement, increment}};
}

inline FieldValues pluckedVoice(const Literal& ring, int size, int increment) {
    return {{Ring, ring}, {RingIndex, One}, {RingIncrement, increment}, {RingEnd, (size + 1) * One}};
}

inline FieldValues sampledVoice(const Literal& samples, int size, int increment) {
    return {{Recording, samples}, {RecordingSize, size}, {WholeSamples, 1}, {RecordingIncrement, increment}};
}

inline FieldValues reverb(const std::vector<int32_t>& delays, const std::vector<int32_t>& gains,
                          int lineSize) {
    const std::vector<int16_t> line(lineSize);
    return {{TapDelays, delays}, {TapGains, gains}, {TapCount, delays.size()}, {LineSize, lineSize},
            {LineIndex, 1},      {LeftLine, line},  {RightLine, line}};
}

}  // namespace gorvel::test
