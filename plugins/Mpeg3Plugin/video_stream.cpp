// Finds the shortest way from what the decoder holds to the frame that is wanted.
#include "video_stream.h"

#include <algorithm>

namespace gorvel::mpeg {

VideoStream::VideoStream(const Source& source, int32_t number) : bytes_(source, {Medium::Video, number}) {
    index_.countFramesUpTo(1);
    bytes_.rest();
}

bool VideoStream::seek(int64_t frame) {
    position_ = index_.countFramesUpTo(std::max<int64_t>(frame, 0));
    return position_ == frame;
}

// Whatever runs out of memory throws before the position or the pictures that the decoder holds are moved on.
std::optional<Picture> VideoStream::read() {
    if (isAtEnd()) return {};
    const CodedPicture& wanted = index_.picture(index_.pictureOfFrame(position_));
    const bool isDecoded = decodeReferencesFor(wanted) && (wanted.isReference || decode(wanted));
    ++position_;
    if (!isDecoded) return {};
    return wanted.isReference ? decoder_->lastReference() : decoder_->lastInBetween();
}

bool VideoStream::decodeReferencesFor(const CodedPicture& wanted) {
    const bool isOnTheWay = firstDecoded_ <= wanted.firstNeeded && wanted.firstNeeded <= lastDecoded_ &&
                            lastDecoded_ <= wanted.lastNeeded;
    if (!isOnTheWay) {
        firstDecoded_ = wanted.firstNeeded;
        lastDecoded_ = firstDecoded_ - 1;
        sequenceHeaderOffset_ = None;
    }
    while (lastDecoded_ < wanted.lastNeeded) {
        const CodedPicture& next = index_.picture(lastDecoded_ + 1);
        const bool isWhole = !next.isReference || decode(next);
        // A damaged picture has been decoded too. A decoder that was dropped has had none.
        if (decoder_) ++lastDecoded_;
        if (!isWhole) return false;
    }
    return true;
}

bool VideoStream::decode(const CodedPicture& picture) {
    if (!decoder_) decoder_.emplace(width(), height());
    if (sequenceHeaderOffset_ != picture.sequenceHeader.offset &&
        !decoder_->readSequenceHeader(bytes_.read(picture.sequenceHeader))) {
        decoder_.reset();
        lastDecoded_ = None;
        return false;
    }
    sequenceHeaderOffset_ = picture.sequenceHeader.offset;

    const auto data = bytes_.read(picture.data);
    decoder_->decode(data);
    return data.size() == picture.data.size;
}

}  // namespace gorvel::mpeg
