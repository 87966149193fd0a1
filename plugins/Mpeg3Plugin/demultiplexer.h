// Reading a file packet by packet, with libmpeg3's demultiplexer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "library.h"
#include "source.h"

namespace gorvel::mpeg {

enum class Medium { Audio, Video };

struct StreamId {
    Medium medium;
    int32_t number;  // in a transport stream, the packet identifier
};

// A file that can no longer be opened reads as an empty one.
class Demultiplexer {
public:
    // Delivers the packets of one stream. Without one it visits every packet, and notes the streams it meets.
    explicit Demultiplexer(const Source& source, std::optional<StreamId> stream = {});

    // Answers false at the end of the file and after an error.
    bool readPacket();
    std::span<const uint8_t> payload() const;
    // The latest time stamp read, in seconds.
    double time() const { return state().time; }

    int64_t fileSize() const { return state().titles[0]->total_bytes; }
    // 0 for a program stream, whose packets vary.
    int32_t packetSize() const { return file_->packet_size; }

    int64_t position() const { return state().program_byte; }
    void seek(int64_t position);

    // Indexed by stream number, and 0 for a stream that has not been met. An audio entry names the format.
    std::span<const int> audioTable() const { return state().astream_table; }
    std::span<const int> videoTable() const { return state().vstream_table; }

private:
    mpeg3_demuxer_t& state() const { return *file_->demuxer; }

    LibraryFile file_;
};

}  // namespace gorvel::mpeg
