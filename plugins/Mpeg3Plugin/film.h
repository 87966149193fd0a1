// An open MPEG file: all that the primitives know of libmpeg3.
//
// The library can neither count nor seek without an index file of its own. So it is used only to take packets
// apart and to decode single pictures and audio frames, and each stream finds its way by an index of ours.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "audio_stream.h"
#include "video_stream.h"

namespace gorvel::mpeg {

template <class Stream>
using Streams = std::vector<std::unique_ptr<Stream>>;

class Film {
public:
    // Null if the file cannot be read as MPEG.
    static std::unique_ptr<Film> open(const std::string& path);

    const Source& source() const { return source_; }

    // The streams that can be played, each with a position of its own.
    template <class Stream>
    const Streams<Stream>& streams() const {
        return std::get<Streams<Stream>>(streams_);
    }

    // Makes this the stream whose position is the film's.
    void follow(auto& stream) { followed_ = &stream; }

    // Seconds from the start.
    double time() const;
    // Fractions are of the time that the longest stream lasts. Seeking moves every stream.
    double fraction();
    void seekFraction(double fraction);

private:
    explicit Film(Source source) : source_(std::move(source)) {}

    template <class Stream>
    bool addStream(int32_t number);
    bool findStreams();
    void forEachStream(const auto& action) const;
    double duration() const;

    Source source_;
    std::tuple<Streams<AudioStream>, Streams<VideoStream>> streams_;
    std::optional<std::variant<AudioStream*, VideoStream*>> followed_;
};

}  // namespace gorvel::mpeg
