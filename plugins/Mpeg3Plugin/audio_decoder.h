// libmpeg3's decoders of audio layers II and III, given one frame at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "library.h"

namespace gorvel::mpeg {

constexpr size_t AudioHeaderSize = 4;
constexpr size_t MostSamplesInFrame = 1152;
constexpr size_t MostChannels = 2;

struct AudioHeader {
    int32_t layer = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    size_t sampleCount = 0;  // in each channel
    size_t frameSize = 0;    // with the header
};

// Of the frame with which the bytes begin, if they do.
std::optional<AudioHeader> readAudioHeader(std::span<const uint8_t> bytes);

using FrameSamples = std::array<std::array<int16_t, MostSamplesInFrame>, MostChannels>;

class AudioDecoder {
public:
    // Forgets the frames so far.
    void reset();

    // `firstSample` is the frame's place in its stream. What is damaged becomes silence, and a single channel
    // appears in both.
    FrameSamples decode(std::span<const uint8_t> frame, int64_t firstSample);

private:
    std::unique_ptr<mpeg3_layer_t, decltype(&mpeg3_delete_layer)> state_{mpeg3_new_layer(),
                                                                         mpeg3_delete_layer};
};

}  // namespace gorvel::mpeg
