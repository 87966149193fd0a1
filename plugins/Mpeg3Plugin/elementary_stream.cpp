// A window that slides over the stream, and jumps by way of the landmarks that it has left behind.
#include "elementary_stream.h"

#include <algorithm>
#include <new>

namespace gorvel::mpeg {
namespace {

constexpr int64_t LandmarkSpacing = 16 * 1024;
// An index runs a little ahead of its decoder. With this much kept, the step back seldom needs the file.
constexpr int64_t History = 256 * 1024;

}  // namespace

std::span<const uint8_t> ElementaryStream::read(Extent extent) {
    const int64_t end = extent.offset + static_cast<int64_t>(extent.size);
    if (extent.offset < windowStart_ || end > windowEnd()) {
        moveWindowTo(extent.offset);
        while (windowEnd() < end && extendWindow()) {
        }
    }
    if (extent.offset >= windowEnd()) return {};
    return std::span{window_}.subspan(static_cast<size_t>(extent.offset - windowStart_),
                                      static_cast<size_t>(std::min(end, windowEnd()) - extent.offset));
}

void ElementaryStream::rest() {
    demultiplexer_.reset();
    window_ = std::vector<uint8_t>{};
    windowStart_ = 0;
}

void ElementaryStream::moveWindowTo(int64_t offset) {
    if (!demultiplexer_) demultiplexer_.emplace(source_, id_);

    const Landmark nearest = *std::prev(std::ranges::upper_bound(landmarks_, offset, {}, &Landmark::offset));
    if (offset < windowStart_ || nearest.offset > windowEnd()) {
        demultiplexer_->seek(nearest.filePosition);
        window_.clear();
        windowStart_ = nearest.offset;
    } else if (const int64_t behind = std::min(offset, windowEnd()) - windowStart_; behind > 2 * History) {
        window_.erase(window_.begin(), window_.begin() + static_cast<ptrdiff_t>(behind - History));
        windowStart_ += behind - History;
    }
}

// The packet's size is known only once it has been read. If the window cannot take it, the demultiplexer goes
// back to it.
bool ElementaryStream::extendWindow() {
    if (windowEnd() >= landmarks_.back().offset + LandmarkSpacing)
        landmarks_.push_back({windowEnd(), demultiplexer_->position()});
    const int64_t packet = demultiplexer_->position();
    if (!demultiplexer_->readPacket()) return false;
    const auto payload = demultiplexer_->payload();
    try {
        window_.insert(window_.end(), payload.begin(), payload.end());
    } catch (const std::bad_alloc&) {
        demultiplexer_->seek(packet);
        throw;
    }
    return true;
}

}  // namespace gorvel::mpeg
