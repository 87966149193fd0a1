// One video stream of a film, as a row of frames with a position in it.
#pragma once

#include <cstdint>
#include <optional>

#include "picture_decoder.h"
#include "picture_index.h"

namespace gorvel::mpeg {

// Moving costs no decoding: a read decodes what its frame needs and the decoder does not hold yet.
class VideoStream {
public:
    VideoStream(const Source& source, int32_t number);
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    // Nothing else may be asked of a stream that is not.
    bool isPlayable() { return hasFrame(0); }

    int32_t width() const { return index_.format().width; }
    int32_t height() const { return index_.format().height; }
    double rate() const { return index_.format().frameRate; }
    int64_t length() { return index_.countFramesUpTo(INT64_MAX); }

    int64_t position() const { return position_; }
    bool isAtEnd() { return !hasFrame(position_); }
    // Answers false if it had to stop at the start or the end.
    bool seek(int64_t frame);

    // Moves on by one frame. The picture is good until the next read; at the end there is none.
    std::optional<Picture> read();

private:
    static constexpr int32_t None = -1;

    bool hasFrame(int64_t frame) { return index_.countFramesUpTo(frame + 1) > frame; }
    bool decodeReferencesFor(const CodedPicture& wanted);
    bool decode(const CodedPicture& picture);

    ElementaryStream bytes_;
    PictureIndex index_{bytes_};
    int64_t position_ = 0;

    std::optional<PictureDecoder> decoder_;
    int64_t sequenceHeaderOffset_ = None;
    // The decoder has had every reference picture from the first of these to the last, and none since.
    int32_t firstDecoded_ = None;
    int32_t lastDecoded_ = None;
};

}  // namespace gorvel::mpeg
