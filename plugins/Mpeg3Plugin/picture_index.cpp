// Scans a video stream for start codes, and reads the few header fields that order and time its pictures.
#include "picture_index.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gorvel::mpeg {
namespace {

constexpr size_t StartCodeSize = 4;
constexpr size_t SearchStep = 4096;

// These keep a damaged stream from using up the memory. Sound streams stay far below them.
constexpr int64_t LargestExtent = 16 << 20;
constexpr size_t MostPictures = 1 << 22;

// A start code shows one picture, and the end of the stream two; a progressive sequence may repeat a picture
// for three frames.
constexpr size_t MostFramesShownAtOnce = 2 * 3;

// Counted from the end of the start code.
struct BitField {
    int first;
    int count;
};

constexpr BitField Width{0, 12};
constexpr BitField Height{12, 12};
constexpr BitField FrameRateCode{28, 4};

constexpr BitField ClosedGroup{25, 1};
constexpr BitField PictureType{10, 3};
constexpr BitField ExtensionKind{0, 4};

constexpr BitField ProgressiveSequence{12, 1};
constexpr BitField HighSizeBits{15, 4};
constexpr BitField RateNumerator{41, 2};
constexpr BitField RateDenominator{43, 5};

constexpr BitField PictureStructure{22, 2};
constexpr BitField TopFieldFirst{24, 1};
constexpr BitField RepeatFirstField{30, 1};

Extent extentBetween(int64_t start, int64_t end) {
    return {start, static_cast<size_t>(std::min(end - start, LargestExtent))};
}

// Grows as push_back would, but ahead of time.
void reserveRoom(auto& items, size_t count) {
    if (items.capacity() - items.size() < count)
        items.reserve(std::max(2 * items.capacity(), items.size() + count));
}

}  // namespace

// A start code and the bits after it. Those that the stream lacks are 0.
class PictureIndex::Header {
public:
    Header(ElementaryStream& stream, int64_t offset) {
        std::array<uint8_t, StartCodeSize + sizeof bits_> bytes{};
        std::ranges::copy(stream.read({offset, bytes.size()}), bytes.begin());
        code_ = MPEG3_PACKET_START_CODE_PREFIX << 8 | bytes[StartCodeSize - 1];
        for (const uint8_t byte : std::span{bytes}.subspan(StartCodeSize)) bits_ = bits_ << 8 | byte;
    }

    uint32_t code() const { return code_; }
    int32_t operator[](BitField field) const {
        return static_cast<int32_t>(bits_ << field.first >> (64 - field.count));
    }

private:
    uint32_t code_;
    uint64_t bits_ = 0;
};

int64_t PictureIndex::countFramesUpTo(int64_t limit) {
    while (!isComplete_ && std::ssize(frames_) < limit) scanStartCode();
    return std::min<int64_t>(std::ssize(frames_), limit);
}

std::optional<int64_t> PictureIndex::findStartCode() {
    for (;;) {
        const auto bytes = stream_.read({scanned_, SearchStep});
        if (bytes.size() < StartCodeSize) {
            scanned_ += std::ssize(bytes);
            return {};
        }
        // Looks for the 1 in "0 0 1 code".
        const uint8_t* const last = &bytes.back();
        for (const uint8_t* one = &bytes[2];
             (one = static_cast<const uint8_t*>(std::memchr(one, 1, last - one))); ++one) {
            if (one[-1] != 0 || one[-2] != 0) continue;
            const int64_t offset = scanned_ + (one - &bytes[2]);
            scanned_ = offset;
            return offset;
        }
        scanned_ += bytes.size() - (StartCodeSize - 1);
    }
}

// The memory that a start code may take is had first, and the start code is passed only once its header has
// been read; so a scan that runs out of memory can be taken up again where it stopped.
void PictureIndex::scanStartCode() {
    reserveRoom(pictures_, 1);
    reserveRoom(frames_, MostFramesShownAtOnce);
    const auto offset = findStartCode();
    if (!offset || pictures_.size() == MostPictures) {
        closeAt(scanned_);
        if (newerReference_) show(*newerReference_);
        isComplete_ = true;
        return;
    }

    const Header header{stream_, *offset};
    scanned_ = *offset + StartCodeSize;
    switch (header.code()) {
    case MPEG3_SEQUENCE_START_CODE:
        closeAt(*offset);
        readSequenceHeader(*offset, header);
        break;
    case MPEG3_GOP_START_CODE:
        closeAt(*offset);
        groupIsClosed_ = header[ClosedGroup] != 0;
        break;
    case MPEG3_PICTURE_START_CODE:
        if (open_ && open_->fieldsCoded == 1) {
            ++open_->fieldsCoded;
            break;
        }
        closeAt(*offset);
        if (sequence_) open_ = {.offset = *offset, .type = header[PictureType]};
        break;
    case MPEG3_EXT_START_CODE: readExtension(header); break;
    default: break;
    }
}

// A senseless header leaves the one before it in force.
void PictureIndex::readSequenceHeader(int64_t offset, const Header& header) {
    const VideoFormat format{header[Width], header[Height], mpeg3_frame_rate_table[header[FrameRateCode]]};
    if (format.width > 0 && format.height > 0 && format.frameRate > 0) sequence_ = {{offset, 0}, format};
}

void PictureIndex::readExtension(const Header& header) {
    if (header[ExtensionKind] == SEQ_ID && sequence_ && sequence_->header.size == 0) {
        sequence_->isProgressive = header[ProgressiveSequence] != 0;
        sequence_->format.frameRate =
            sequence_->format.frameRate * (header[RateNumerator] + 1) / (header[RateDenominator] + 1);
        // No level of MPEG-2 has pictures of that size.
        if (header[HighSizeBits] != 0) sequence_.reset();
    } else if (header[ExtensionKind] == CODING_ID && open_ && open_->fieldsCoded == 0) {
        if (header[PictureStructure] != FRAME_PICTURE) {
            open_->fieldsCoded = 1;
        } else if (header[RepeatFirstField] != 0) {
            // A progressive sequence repeats the whole picture, once or twice.
            open_->fieldsShown = !sequence_->isProgressive ? 3 : header[TopFieldFirst] != 0 ? 6 : 4;
        }
    }
}

// Ends the sequence header or the picture that is being read.
void PictureIndex::closeAt(int64_t offset) {
    if (sequence_ && sequence_->header.size == 0)
        sequence_->header = extentBetween(sequence_->header.offset, offset);
    if (open_) addPicture(*open_, offset);
    open_.reset();
}

void PictureIndex::addPicture(const OpenPicture& open, int64_t end) {
    const auto number = static_cast<int32_t>(pictures_.size());
    const Showing showing{number, open.fieldsShown};
    CodedPicture added{extentBetween(open.offset, end), sequence_->header, open.type != B_TYPE, number,
                       number};
    if (pictures_.empty()) format_ = sequence_->format;

    if (added.isReference) {
        if (newerReference_) {
            if (open.type != I_TYPE) added.firstNeeded = picture(newerReference_->picture).firstNeeded;
            olderReference_ = newerReference_->picture;
            show(*newerReference_);
        }
        newerReference_ = showing;
    } else {
        // A stream that was cut from a longer one may begin with pictures whose references are lost.
        if (!newerReference_ || (!olderReference_ && !groupIsClosed_)) return;
        added.lastNeeded = newerReference_->picture;
        added.firstNeeded = picture(olderReference_.value_or(added.lastNeeded)).firstNeeded;
        show(showing);
    }
    pictures_.push_back(added);
}

// A frame lasts two fields, so a picture that is shown for longer may fill several.
void PictureIndex::show(Showing showing) {
    fieldsShown_ += showing.fields;
    while (2 * std::ssize(frames_) < fieldsShown_) frames_.push_back(showing.picture);
}

}  // namespace gorvel::mpeg
