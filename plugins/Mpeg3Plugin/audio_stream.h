// One audio stream of a film, as a row of samples with a position in it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "audio_index.h"

namespace gorvel::mpeg {

// The position may lie past the end, where all is silence.
class AudioStream {
public:
    AudioStream(const Source& source, int32_t number);
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Nothing else may be asked of a stream that is not.
    bool isPlayable() { return hasFrame(0) && index_.format().layer != 1; }

    int32_t channels() const { return index_.format().channels; }
    int32_t rate() const { return index_.format().sampleRate; }
    int64_t length() { return index_.countFramesUpTo(INT64_MAX) * frameLength(); }

    int64_t position() const { return position_; }
    bool isAtEnd() { return !hasFrame(position_ / frameLength()); }
    void seek(int64_t sample) { position_ = std::max<int64_t>(sample, 0); }

    // Fills `samples` from the sample `start` on, or 0, and moves to the one after them. A channel that the
    // stream lacks stands for its last. Answers false if there was nothing but silence to give.
    bool readFrom(int64_t start, int32_t channel, std::span<int16_t> samples);

private:
    int64_t frameLength() const { return static_cast<int64_t>(index_.format().sampleCount); }
    bool hasFrame(int64_t frame) { return index_.countFramesUpTo(frame + 1) > frame; }
    int64_t nextToDecode() const { return firstKept_ + std::ssize(kept_); }
    bool canRead(int64_t frame);
    void keepFrom(int64_t frame);
    void decodeNext();
    FrameSamples decode(int64_t frame);

    ElementaryStream bytes_;
    AudioIndex index_{bytes_};
    int64_t position_ = 0;

    std::optional<AudioDecoder> decoder_;
    // The frames of the last read, whose other channel is usually read next.
    std::deque<FrameSamples> kept_;
    int64_t firstKept_ = 0;
};

}  // namespace gorvel::mpeg
