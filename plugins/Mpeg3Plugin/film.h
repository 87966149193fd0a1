// An open MPEG file: all that the primitives know of libmpeg3.
//
// The library can neither count nor seek without an index file of its own. So it is used only to take packets
// apart and to decode single pictures and audio frames, and each stream finds its way by an index of ours.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "audio_stream.h"
#include "video_stream.h"

namespace gorvel::mpeg {

class Film {
public:
    // Null if the file cannot be read as MPEG.
    static std::unique_ptr<Film> open(const std::string& path);

    explicit Film(Source source);

    const Source& source() const { return source_; }

    // The streams that can be played, each with a position of its own.
    template <class Stream>
    const std::vector<std::unique_ptr<Stream>>& streams() const {
        return std::get<std::vector<std::unique_ptr<Stream>>>(streams_);
    }

    // Makes this the stream whose position is the film's.
    void follow(auto& stream) { followed_ = &stream; }

    // Seconds from the start.
    double time() const;
    // Fractions are of the time that the longest stream lasts. Seeking moves every stream.
    double fraction();
    void seekFraction(double fraction);

private:
    template <class Stream>
    void addStream(int32_t number);
    void findStreams();
    void forEachStream(const auto& action) const;
    double duration() const;

    Source source_;
    std::tuple<std::vector<std::unique_ptr<AudioStream>>, std::vector<std::unique_ptr<VideoStream>>> streams_;
    std::optional<std::variant<AudioStream*, VideoStream*>> followed_;
};

}  // namespace gorvel::mpeg
