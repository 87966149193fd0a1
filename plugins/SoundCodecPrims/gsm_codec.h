// GSM 06.10 full-rate speech coding by libgsm, on a state that the image keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gorvel/sample_buffer.h"

namespace gorvel::speechcodec {

constexpr size_t SamplesPerFrame = 160;
constexpr size_t BytesPerFrame = 33;

// What the library carries from frame to frame, in a layout that is the same in every build. The library's
// own record also has scratch space, and its size goes with that of a long.
struct GsmCodecState {
    int16_t residualHistory[280];
    int16_t offsetFilterInput;
    int16_t padding;
    int32_t offsetFilterOutput;
    int32_t preemphasis;
    int16_t analysisFilter[8];
    int16_t areaRatios[2][8];
    int16_t currentRatios;  // 0 or 1
    int16_t longTermCut;
    int16_t lastLag;
    int16_t synthesisFilter[9];
    int16_t deemphasis;
    uint8_t options[6];  // never set, and never given to the library
};
static_assert(sizeof(GsmCodecState) == 652 && offsetof(GsmCodecState, lastLag) == 624);

GsmCodecState gsmStateInit();

// The library uses two of the fields as indices, without looking at them.
bool isSafe(const GsmCodecState& state);

// Both work on as many whole frames as both sides have room for, up to the limit, and answer their number.
size_t gsmEncodeFrames(GsmCodecState& state, size_t limit, std::span<Sample> samples,
                       std::span<uint8_t> bytes);
// A frame that the library refuses becomes silence.
size_t gsmDecodeFrames(GsmCodecState& state, size_t limit, std::span<uint8_t> bytes,
                       std::span<Sample> samples);

}  // namespace gorvel::speechcodec
