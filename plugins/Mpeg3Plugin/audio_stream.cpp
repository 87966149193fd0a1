// Decodes the frames that a read touches, after a run-up if it does not follow on from the read before.
#include "audio_stream.h"

#include <algorithm>

namespace gorvel::mpeg {
namespace {

// A frame's sound overlaps the two before it, and their data may begin many frames earlier still.
constexpr int64_t RunUpFrames = 32;

constexpr int64_t NoFrame = -1;

}  // namespace

AudioStream::AudioStream(const Source& source, int32_t number) : bytes_(source, {Medium::Audio, number}) {
    if (hasFrame(0) && !isPlayable()) mpeg3_print("mpeg3audio_new: layer 1 not supported\n");
    bytes_.rest();
}

// Every frame that the read needs is decoded before a sample is written or the position moves.
bool AudioStream::readFrom(int64_t start, int32_t channel, std::span<int16_t> samples) {
    int64_t position = std::max<int64_t>(start, 0);
    const int64_t first = position / frameLength();
    const bool hasSamples = canRead(first);
    if (hasSamples) {
        keepFrom(first);
        const int64_t end = position + std::ssize(samples);
        while (nextToDecode() * frameLength() < end && hasFrame(nextToDecode())) decodeNext();
    }

    const auto source = static_cast<size_t>(std::min(channel, channels() - 1));
    for (int64_t frame = first; hasSamples && !samples.empty() && frame < nextToDecode(); ++frame) {
        const auto available = std::span{kept_[static_cast<size_t>(frame - firstKept_)][source]}
                                   .first(index_.format().sampleCount)
                                   .subspan(static_cast<size_t>(position - frame * frameLength()));
        const size_t count = std::min(available.size(), samples.size());
        std::ranges::copy(available.first(count), samples.begin());
        samples = samples.subspan(count);
        position += static_cast<int64_t>(count);
    }
    std::ranges::fill(samples, 0);
    position_ = position + std::ssize(samples);
    return hasSamples;
}

// The file may have changed since the frame was counted.
bool AudioStream::canRead(int64_t frame) {
    return hasFrame(frame) && bytes_.read(index_.frame(frame)).size() == index_.frame(frame).size;
}

// Afterwards the frame is the first that is kept, or else the next to decode.
void AudioStream::keepFrom(int64_t frame) {
    if (!decoder_) decoder_.emplace();
    if (frame >= firstKept_ && frame <= nextToDecode()) {
        kept_.erase(kept_.begin(), kept_.begin() + static_cast<ptrdiff_t>(frame - firstKept_));
    } else {
        // Until the run-up is over, the decoder follows on from no frame.
        kept_.clear();
        firstKept_ = NoFrame;
        decoder_->reset();
        // The first frames of a run-up lack their data, which is no fault of the file.
        const MutedLibrary muted;
        for (int64_t earlier = std::max<int64_t>(frame - RunUpFrames, 0); earlier < frame; ++earlier)
            decode(earlier);
    }
    firstKept_ = frame;
}

// The data is had before the room to keep the frame, and both before the decoder moves on.
void AudioStream::decodeNext() {
    const int64_t frame = nextToDecode();
    const auto data = bytes_.read(index_.frame(frame));
    kept_.emplace_back();
    kept_.back() = decoder_->decode(data, frame * frameLength());
}

FrameSamples AudioStream::decode(int64_t frame) {
    return decoder_->decode(bytes_.read(index_.frame(frame)), frame * frameLength());
}

}  // namespace gorvel::mpeg
