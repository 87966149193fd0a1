// Where the frames of an audio stream lie.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audio_decoder.h"
#include "elementary_stream.h"

namespace gorvel::mpeg {

// Reads no further into the stream than the questions so far have required.
class AudioIndex {
public:
    explicit AudioIndex(ElementaryStream& stream) : stream_(stream) {}

    // The number of frames, or the limit if there are more.
    int64_t countFramesUpTo(int64_t limit);

    // These are for frames that have been counted. All have the layer and the rate of the first.
    const AudioHeader& format() const { return format_; }
    Extent frame(int64_t number) const { return frames_[static_cast<size_t>(number)]; }

private:
    std::optional<AudioHeader> headerAt(int64_t offset);
    bool isFollowedByItsLike(int64_t offset, const AudioHeader& header);
    void scanFrame();

    ElementaryStream& stream_;
    AudioHeader format_;
    std::vector<Extent> frames_;
    int64_t scanned_ = 0;
    bool isComplete_ = false;
};

}  // namespace gorvel::mpeg
