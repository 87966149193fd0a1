// The sample formats of sound devices, and conversion between them and the image's samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gorvel/sample_buffer.h"
#include "gorvel/spans.h"

namespace gorvel::sound {

// A sample of two bytes is signed. One of a single byte is unsigned, with silence at 128.
struct PcmFormat {
    uint32_t rate = 0;  // frames per second
    uint32_t channelCount = 1;
    uint32_t sampleBytes = sizeof(Sample);

    uint32_t frameBytes() const { return channelCount * sampleBytes; }
    bool operator==(const PcmFormat&) const = default;
};

// Some drivers accept other rates, and then crash or hang. So those count as refused, without asking.
constexpr bool isUsableRate(uint32_t rate) { return rate >= 100 && rate <= 384000; }

// A mono device takes the left samples. Both stop at the end of either side, and answer the frames done.
size_t convertSamplesIntoBuffer(const PcmFormat& format, std::span<const StereoFrame> frames,
                                std::span<uint8_t> buffer);
// Each sample of the buffer becomes the average of itself and the new one.
size_t mixSamplesIntoBuffer(const PcmFormat& format, std::span<const StereoFrame> frames,
                            std::span<uint8_t> buffer);

void fillWithSilence(const PcmFormat& format, std::span<uint8_t> buffer);

// Stops at the end of either side, and answers the samples done.
size_t convertRecordedSamples(const PcmFormat& format, std::span<const uint8_t> recorded,
                              std::span<Sample> samples);

}  // namespace gorvel::sound
