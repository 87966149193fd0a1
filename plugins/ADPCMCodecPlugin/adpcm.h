// Adaptive differential PCM of the IMA kind, with the image's own tables and code widths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bit_stream.h"
#include "gorvel/sample_buffer.h"

namespace gorvel::adpcm {

constexpr int MinCodeWidth = 2;
constexpr int MaxCodeWidth = 5;
constexpr int32_t MaxStepIndex = 88;

struct Format {
    int codeWidth;
    int32_t signMask;
    int32_t deltaMask;  // the bits of a code that choose its adjustment
    int32_t deltaHighBit;
    int32_t frameMask;                     // sample k of a call, from 1, starts a frame if k & frameMask is 1
    std::span<const int16_t> steps;        // one for each step index
    std::span<const int16_t> adjustments;  // to the step index; one for each value up to deltaMask
};

struct Channel {
    int32_t predicted;
    int32_t stepIndex;
    std::span<Sample> samples;  // those of this call
};

// How many bits one call takes for that many samples of one channel.
uint64_t bitsFor(const Format& format, size_t sampleCount);

// The channels have as many samples each, and take turns in the stream.
void decode(const Format& format, BitStream& stream, std::span<Channel> channels);

// An unfinished last byte is stored, and also stays pending.
void encode(const Format& format, BitStream& stream, Channel& channel);

}  // namespace gorvel::adpcm
