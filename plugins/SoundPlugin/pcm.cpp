// Conversion and mixing, for each of the four device formats.
#include "pcm.h"

#include <algorithm>
#include <cstring>

namespace gorvel::sound {
namespace {

constexpr int ByteSilence = 128;
constexpr int StepsPerByteStep = 256;

uint8_t toByte(Sample sample) { return static_cast<uint8_t>((sample - INT16_MIN) / StepsPerByteStep); }
Sample fromByte(uint8_t byte) { return static_cast<Sample>((byte - ByteSilence) * StepsPerByteStep); }

struct Replace {
    void operator()(Sample& old, Sample sample) const { old = sample; }
    void operator()(uint8_t& old, Sample sample) const { old = toByte(sample); }
};

struct Average {
    void operator()(Sample& old, Sample sample) const {
        old = static_cast<Sample>(std::max((old + sample) / 2, -INT16_MAX));
    }
    void operator()(uint8_t& old, Sample sample) const {
        old = static_cast<uint8_t>((old + toByte(sample)) / 2);
    }
};

template <class Combine, class DeviceSample>
void combineFrames(std::span<const StereoFrame> frames, bool isStereo, DeviceSample* next) {
    for (const StereoFrame frame : frames) {
        Combine{}(*next++, frame.left);
        if (isStereo) Combine{}(*next++, frame.right);
    }
}

template <class Combine>
size_t combine(const PcmFormat& format, std::span<const StereoFrame> frames, std::span<uint8_t> buffer) {
    const size_t count = std::min<size_t>(frames.size(), buffer.size() / format.frameBytes());
    const bool isStereo = format.channelCount > 1;
    if (format.sampleBytes == 1)
        combineFrames<Combine>(frames.first(count), isStereo, buffer.data());
    else
        combineFrames<Combine>(frames.first(count), isStereo, reinterpret_cast<Sample*>(buffer.data()));
    return count;
}

}  // namespace

size_t convertSamplesIntoBuffer(const PcmFormat& format, std::span<const StereoFrame> frames,
                                std::span<uint8_t> buffer) {
    return combine<Replace>(format, frames, buffer);
}

size_t mixSamplesIntoBuffer(const PcmFormat& format, std::span<const StereoFrame> frames,
                            std::span<uint8_t> buffer) {
    return combine<Average>(format, frames, buffer);
}

void fillWithSilence(const PcmFormat& format, std::span<uint8_t> buffer) {
    std::ranges::fill(buffer, format.sampleBytes == 1 ? ByteSilence : 0);
}

size_t convertRecordedSamples(const PcmFormat& format, std::span<const uint8_t> recorded,
                              std::span<Sample> samples) {
    const size_t count = std::min<size_t>(samples.size(), recorded.size() / format.sampleBytes);
    if (format.sampleBytes == 1)
        std::ranges::transform(recorded.first(count), samples.begin(), fromByte);
    else if (count > 0)
        std::memcpy(samples.data(), recorded.data(), count * sizeof(Sample));
    return count;
}

}  // namespace gorvel::sound
