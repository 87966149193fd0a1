// Scans a file's packets with a demultiplexer of its own, so that no stream loses its place.
#include "table_of_contents.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "demultiplexer.h"

namespace gorvel::mpeg {
namespace {

constexpr size_t LineCapacity = 268;
constexpr int64_t QuickScanSize = 0x100000;
constexpr double LongestGap = 10.0;  // seconds

struct Text {
    std::span<char> room;
    size_t length = 0;
};

struct Region {
    int64_t startByte;
    int64_t endByte;
    double startTime;
    double endTime;
};

template <class... Values>
void mpegTocAppend(Text& text, const char* format, Values... values) {
    std::array<char, LineCapacity> line{};
    const auto length = static_cast<size_t>(std::snprintf(line.data(), line.size(), format, values...));
    if (length >= line.size() || text.length + length >= text.room.size()) return;
    std::copy_n(line.begin(), length + 1, &text.room[text.length]);
    text.length += length;
}

void appendRegion(Text& text, const char* key, const Region& region) {
    mpegTocAppend(text, "%s: %" PRId64 " %" PRId64 " %f %f\n", key, region.startByte, region.endByte,
                  region.startTime, region.endTime);
}

// Not every packet bears a time, so more than the very last is read.
void readLastPackets(Demultiplexer& packets) {
    const int64_t start = packets.fileSize() - QuickScanSize;
    if (start > packets.position()) packets.seek(start - start % std::max(packets.packetSize(), 1));
    while (packets.readPacket()) {
    }
}

std::vector<Region> mpegTocScanTitle(Demultiplexer& packets, bool useSearch, Text& text) {
    std::vector<Region> regions;
    int64_t previousByte = 0;
    double previousTime = 0;
    while (useSearch || previousByte <= QuickScanSize) {
        const int64_t byte = packets.position();
        if (!packets.readPacket()) break;
        const double time = packets.time();
        mpegTocAppend(text, "%f %f\n", time, previousTime);
        if (time < previousTime || time - previousTime > LongestGap || regions.empty()) {
            regions.push_back({previousByte, byte, previousTime, time});
            appendRegion(text, "timecode", regions.back());
        }
        previousByte = byte;
        previousTime = time;
    }

    if (!useSearch) readLastPackets(packets);
    if (!regions.empty()) {
        regions.back().endByte = packets.fileSize();
        regions.back().endTime = packets.time();
    }
    return regions;
}

void mpegTocListStreams(const Demultiplexer& packets, Text& text) {
    for (int number = 0; number < std::ssize(packets.audioTable()); ++number) {
        if (const int entry = packets.audioTable()[number])
            mpegTocAppend(text, "ASTREAM: %d %d\n", number, entry);
        if (const int entry = packets.videoTable()[number])
            mpegTocAppend(text, "VSTREAM: %d %d\n", number, entry);
    }
}

}  // namespace

// The text is made in a room of its own and copied at the end, so that a scan that runs out of memory leaves
// the destination as it was.
void mpegTocToBuffer(const Source& source, ContentsOptions options, std::span<char> destination) {
    if (destination.empty()) return;
    std::vector<char> room(destination.size());
    Text text{room};

    Demultiplexer packets{source};
    std::vector<Region> regions;
    if (source.isMultiplexed()) regions = mpegTocScanTitle(packets, options.useSearch, text);
    if (options.doStreams) mpegTocListStreams(packets, text);

    mpegTocAppend(text, "SIZE: %" PRId64 "\n", packets.fileSize());
    mpegTocAppend(text, "PACKETSIZE: %d\n",
                  source.container == Container::Program ? measureFirstPack(source) : packets.packetSize());
    for (const Region& region : regions) appendRegion(text, "REGION", region);
    std::copy_n(room.begin(), text.length + 1, destination.begin());
}

}  // namespace gorvel::mpeg
