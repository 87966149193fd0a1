// Where the pictures of a video stream lie, what each is predicted from, and the order in which they are
// shown.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "elementary_stream.h"

namespace gorvel::mpeg {

struct VideoFormat {
    int32_t width = 0;
    int32_t height = 0;
    double frameRate = 0;
};

// A whole picture, or a pair of fields. Pictures are numbered in the order in which they are stored.
struct CodedPicture {
    Extent data;
    Extent sequenceHeader;
    bool isReference = false;  // others are predicted from it
    // It can be had by decoding the reference pictures from the first of these to the second, and then,
    // unless that is the picture itself, its own data.
    int32_t firstNeeded = 0;
    int32_t lastNeeded = 0;
};

// Reads no further into the stream than the questions so far have required.
class PictureIndex {
public:
    explicit PictureIndex(ElementaryStream& stream) : stream_(stream) {}

    // The number of frames, or the limit if there are more.
    int64_t countFramesUpTo(int64_t limit);

    // These are for frames that have been counted.
    const VideoFormat& format() const { return format_; }
    int32_t pictureOfFrame(int64_t frame) const { return frames_[static_cast<size_t>(frame)]; }
    const CodedPicture& picture(int32_t number) const { return pictures_[static_cast<size_t>(number)]; }

private:
    struct Sequence {
        Extent header;  // of size 0 until its end is found
        VideoFormat format;
        bool isProgressive = true;
    };

    struct OpenPicture {
        int64_t offset = 0;
        int32_t type = 0;
        int32_t fieldsShown = 2;
        int32_t fieldsCoded = 0;  // 0 for a whole picture
    };

    struct Showing {
        int32_t picture;
        int32_t fields;
    };

    class Header;

    std::optional<int64_t> findStartCode();
    void scanStartCode();
    void readSequenceHeader(int64_t offset, const Header& header);
    void readExtension(const Header& header);
    void closeAt(int64_t offset);
    void addPicture(const OpenPicture& open, int64_t end);
    void show(Showing showing);

    ElementaryStream& stream_;
    VideoFormat format_;
    std::vector<CodedPicture> pictures_;
    std::vector<int32_t> frames_;

    int64_t scanned_ = 0;
    bool isComplete_ = false;
    std::optional<Sequence> sequence_;
    bool groupIsClosed_ = false;
    std::optional<OpenPicture> open_;
    // A reference picture is shown only when the next one arrives.
    std::optional<Showing> newerReference_;
    std::optional<int32_t> olderReference_;
    int64_t fieldsShown_ = 0;
};

}  // namespace gorvel::mpeg
