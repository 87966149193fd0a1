// Finding a film's streams, and positioning them together.
#include "film.h"

#include <algorithm>
#include <cmath>

namespace gorvel::mpeg {
namespace {

// Streams that begin later in the file are not noticed.
constexpr int64_t LongestSearchForStreams = 16 << 20;
// Of each medium. Every one that is tried may cost a pass over the file.
constexpr size_t MostStreams = 64;

std::vector<int32_t> numbersWithEntry(std::span<const int> table, int entry) {
    std::vector<int32_t> numbers;
    for (size_t number = 0; number < table.size() && numbers.size() < MostStreams; ++number) {
        if (table[number] == entry) numbers.push_back(static_cast<int32_t>(number));
    }
    return numbers;
}

double secondsAt(int64_t position, const auto& stream) {
    return static_cast<double>(position) / stream.rate();
}

}  // namespace

std::unique_ptr<Film> Film::open(const std::string& path) {
    auto source = findSource(path);
    if (!source) return nullptr;
    std::unique_ptr<Film> film{new Film{std::move(*source)}};
    const bool hasStreams = film->findStreams();
    // The other signatures are short enough to occur by chance.
    return hasStreams || film->source_.container == Container::Program ? std::move(film) : nullptr;
}

template <class Stream>
bool Film::addStream(int32_t number) {
    auto stream = std::make_unique<Stream>(source_, number);
    if (!stream->isPlayable()) return false;
    std::get<Streams<Stream>>(streams_).push_back(std::move(stream));
    return true;
}

// Answers whether there are any. In a multiplexed file, those that cannot be played count too.
bool Film::findStreams() {
    if (source_.container == Container::Audio) return addStream<AudioStream>(0);
    if (source_.container == Container::Video) return addStream<VideoStream>(0);

    Demultiplexer packets{source_};
    while (packets.position() <= LongestSearchForStreams && packets.readPacket()) {
    }
    const auto audio = numbersWithEntry(packets.audioTable(), AUDIO_MPEG);
    const auto video = numbersWithEntry(packets.videoTable(), 1);
    for (const int32_t number : audio) addStream<AudioStream>(number);
    for (const int32_t number : video) addStream<VideoStream>(number);
    return !audio.empty() || !video.empty();
}

void Film::forEachStream(const auto& action) const {
    for (const auto& stream : streams<AudioStream>()) action(*stream);
    for (const auto& stream : streams<VideoStream>()) action(*stream);
}

double Film::duration() const {
    double longest = 0;
    forEachStream([&](auto& stream) { longest = std::max(longest, secondsAt(stream.length(), stream)); });
    return longest;
}

double Film::time() const {
    if (!followed_) return 0;
    return std::visit([](auto* stream) { return secondsAt(stream->position(), *stream); }, *followed_);
}

double Film::fraction() {
    if (!followed_) return 0;
    const bool hasEnded = std::visit([](auto* stream) { return stream->isAtEnd(); }, *followed_);
    return hasEnded ? 1 : time() / duration();
}

void Film::seekFraction(double fraction) {
    const double whole = duration();
    forEachStream([&](auto& stream) {
        stream.seek(std::min<int64_t>(std::llround(fraction * whole * stream.rate()), stream.length()));
        if (secondsAt(stream.length(), stream) == whole) follow(stream);
    });
}

}  // namespace gorvel::mpeg
