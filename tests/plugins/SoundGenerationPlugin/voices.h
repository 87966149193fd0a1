// The image's voice and reverb objects, for tests and benchmarks.
#pragma once

#include <map>

#include "tests/support/handle.h"

namespace gorvel::test {

constexpr int32_t One = 32768;

// Field numbers that all voices share.
enum VoiceField { Volume = 3, VolumeIncrement, VolumeLimit, Count = 7 };

using FieldValues = std::map<size_t, Literal>;

// Its other fields give full volume, and a long note.
inline Literal soundObject(const FieldValues& values) {
    Literals fields(21, 0);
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
    return {{8, table}, {9, size * One}, {11, increment}, {14, modulation}, {16, offsetIncrement}};
}

// The loop ends with the last sample. The first step arrives at the first sample.
inline FieldValues loopedVoice(const Literal& left, const Literal& right, int size, int loopLength,
                               int increment) {
    return {
        {10, left},     {11, right}, {16, size}, {17, size}, {18, loopLength * 512}, {19, 512 - increment},
        {20, increment}};
}

inline FieldValues pluckedVoice(const Literal& ring, int size, int increment) {
    return {{8, ring}, {9, One}, {10, increment}, {11, (size + 1) * One}};
}

inline FieldValues sampledVoice(const Literal& samples, int size, int increment) {
    return {{8, samples}, {10, size}, {12, 1}, {13, increment}};
}

inline FieldValues reverb(const std::vector<int32_t>& delays, const std::vector<int32_t>& gains,
                          int lineSize) {
    const std::vector<int16_t> line(lineSize);
    return {{7, delays}, {8, gains}, {9, delays.size()}, {10, lineSize}, {11, 1}, {12, line}, {13, line}};
}

}  // namespace gorvel::test
