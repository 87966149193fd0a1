// The bytes of one audio or video stream, as if they were a file of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "demultiplexer.h"

namespace gorvel::mpeg {

struct Extent {
    int64_t offset = 0;
    size_t size = 0;
};

class ElementaryStream {
public:
    ElementaryStream(Source source, StreamId id) : source_(std::move(source)), id_(id) {}

    // Shorter than asked for only at the end of the stream. Good until the next call.
    std::span<const uint8_t> read(Extent extent);

    // Lets go of the file and the buffers until the next read.
    void rest();

private:
    // A packet at which reading can begin.
    struct Landmark {
        int64_t offset;
        int64_t filePosition;
    };

    int64_t windowEnd() const { return windowStart_ + std::ssize(window_); }
    void moveWindowTo(int64_t offset);
    bool extendWindow();

    Source source_;
    StreamId id_;
    std::vector<Landmark> landmarks_{{0, 0}};

    // The demultiplexer stands at the packet that follows the window.
    std::optional<Demultiplexer> demultiplexer_;
    std::vector<uint8_t> window_;
    int64_t windowStart_ = 0;
};

}  // namespace gorvel::mpeg
