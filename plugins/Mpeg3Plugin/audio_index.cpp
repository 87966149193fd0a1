// Walks an audio stream from frame to frame, past tags and damage.
#include "audio_index.h"

#include <algorithm>
#include <string_view>

namespace gorvel::mpeg {
namespace {

constexpr int64_t LongestSearchForFirstFrame = 256 * 1024;

constexpr std::string_view TagStart = "ID3";
constexpr size_t TagHeaderSize = 10;

// Of the tag with which the bytes begin; 0 if they do not. Its header ends in four digits of seven bits.
int64_t tagSize(std::span<const uint8_t> bytes) {
    if (bytes.size() < TagHeaderSize || !std::ranges::equal(bytes.first(TagStart.size()), TagStart)) return 0;
    int64_t size = 0;
    for (const uint8_t digit : bytes.first(TagHeaderSize).last(4)) size = size << 7 | (digit & 0x7F);
    return size + static_cast<int64_t>(TagHeaderSize);
}

bool areAlike(const AudioHeader& left, const AudioHeader& right) {
    return left.layer == right.layer && left.sampleRate == right.sampleRate;
}

}  // namespace

int64_t AudioIndex::countFramesUpTo(int64_t limit) {
    while (!isComplete_ && std::ssize(frames_) < limit) scanFrame();
    return std::min<int64_t>(std::ssize(frames_), limit);
}

std::optional<AudioHeader> AudioIndex::headerAt(int64_t offset) {
    const auto header = readAudioHeader(stream_.read({offset, AudioHeaderSize}));
    if (!header || (!frames_.empty() && !areAlike(*header, format_))) return {};
    const bool isWhole = stream_.read({offset, header->frameSize}).size() == header->frameSize;
    return isWhole ? header : std::nullopt;
}

bool AudioIndex::isFollowedByItsLike(int64_t offset, const AudioHeader& header) {
    const auto next = stream_.read({offset + static_cast<int64_t>(header.frameSize), AudioHeaderSize});
    const auto nextHeader = readAudioHeader(next);
    return next.empty() || (nextHeader && areAlike(*nextHeader, header));
}

// Nothing is noted until the frame has found room, so a search that runs out of memory begins again.
void AudioIndex::scanFrame() {
    int64_t expected = scanned_;
    while (const int64_t size = tagSize(stream_.read({expected, TagHeaderSize}))) expected += size;

    const int64_t limit = frames_.empty() ? expected + LongestSearchForFirstFrame : INT64_MAX;
    for (int64_t offset = expected; offset < limit && !stream_.read({offset, 1}).empty(); ++offset) {
        // Any data can look like a header, so one in an unexpected place needs a second to bear it out.
        const auto header = headerAt(offset);
        if (!header || (offset != expected && !isFollowedByItsLike(offset, *header))) continue;
        frames_.push_back({offset, header->frameSize});
        if (frames_.size() == 1) format_ = *header;
        scanned_ = offset + static_cast<int64_t>(header->frameSize);
        return;
    }
    isComplete_ = true;
}

}  // namespace gorvel::mpeg
