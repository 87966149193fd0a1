// Headers and frames of MPEG audio, by way of the library's layer decoder.
#include "audio_decoder.h"

#include <algorithm>

#include "gorvel/numeric.h"

namespace gorvel::mpeg {
namespace {

// A damaged frame makes the library read on past its end, but never further than this.
constexpr size_t LongestRead = 2 * MAXFRAMESIZE;

constexpr int64_t SynthesisPhases = 16;
constexpr int Render = 1;

// Takes the header on its own merits, whatever the state has seen before.
bool readHeaderInto(mpeg3_layer_t& state, std::span<const uint8_t> bytes) {
    if (bytes.size() < AudioHeaderSize) return false;
    state.layer = state.samplerate = 0;
    state.id3_state = MPEG3_ID3_IDLE;
    return mpeg3_layer_header(&state, const_cast<uint8_t*>(bytes.data())) != 0;
}

int16_t toSample(float level) {
    return static_cast<int16_t>(truncateToInt32(std::clamp<float>(level * INT16_MAX, INT16_MIN, INT16_MAX)));
}

}  // namespace

std::optional<AudioHeader> readAudioHeader(std::span<const uint8_t> bytes) {
    static mpeg3_layer_t scratch;  // too large to clear for each byte of a search
    if (!readHeaderInto(scratch, bytes)) return {};
    const bool hasOneGranule = scratch.layer == 3 && scratch.lsf;
    return AudioHeader{.layer = scratch.layer,
                       .sampleRate = scratch.samplerate,
                       .channels = scratch.channels,
                       .sampleCount = hasOneGranule ? MostSamplesInFrame / 2 : MostSamplesInFrame,
                       .frameSize = static_cast<size_t>(scratch.framesize)};
}

void AudioDecoder::reset() {
    mpeg3_layer_reset(state_.get());
    for (auto& reservoir : state_->bsspace) std::ranges::fill(reservoir, 0);
}

FrameSamples AudioDecoder::decode(std::span<const uint8_t> frame, int64_t firstSample) {
    if (!readHeaderInto(*state_, frame) || state_->layer == 1 || state_->framesize != std::ssize(frame))
        return {};
    std::array<char, LongestRead> padded{};
    std::ranges::copy(frame, padded.begin());

    // After a reset or an error the library would drop this frame.
    state_->first_frame = 0;
    // Rounding depends on the phase of the filter's ring. Tied to the position, it is the same after a seek.
    state_->bo = static_cast<int>((1 - firstSample / SBLIMIT) & (SynthesisPhases - 1));

    std::array<std::array<float, MostSamplesInFrame>, MostChannels> levels{};
    std::array outputs{levels[0].data(), levels[1].data()};
    const auto decodeLayer = state_->layer == 2 ? mpeg3audio_dolayer2 : mpeg3audio_dolayer3;
    decodeLayer(state_.get(), padded.data(), static_cast<int>(frame.size()), outputs.data(), Render);

    FrameSamples samples;
    std::ranges::transform(levels[0], samples[0].begin(), toSample);
    std::ranges::transform(levels[state_->channels - 1], samples[1].begin(), toSample);
    return samples;
}

}  // namespace gorvel::mpeg
