// libmpeg3's video decoder, given one picture at a time.
#pragma once

#include <cstdint>
#include <span>

#include "frame_output.h"
#include "library.h"

namespace gorvel::mpeg {

// It holds the last two reference pictures and the last picture between them. Whatever the data, the planes
// keep the size given here.
class PictureDecoder {
public:
    PictureDecoder(int32_t width, int32_t height);

    // Answers false if there is no memory for the planes, and the decoder is then of no further use.
    bool readSequenceHeader(std::span<const uint8_t> header);
    // Damaged parts of the picture keep what the planes held before.
    void decode(std::span<const uint8_t> picture);

    Picture lastReference() const { return pictureIn(video().refframe); }
    Picture lastInBetween() const { return pictureIn(video().auxframe); }

private:
    mpeg3video_t& video() const { return *file_->vtrack[0]->video; }
    Picture pictureIn(std::span<uint8_t* const, 3> planes) const;
    void feed(std::span<const uint8_t> bytes);

    LibraryFile file_;
    int32_t width_;
    int32_t height_;
};

}  // namespace gorvel::mpeg
