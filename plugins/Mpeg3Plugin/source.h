// Telling what kind of MPEG file a path names. Only its first bytes count, not its extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace gorvel::mpeg {

constexpr size_t LongestPath = 1023;

enum class Container {
    Program,
    Transport,
    StampedTransport,  // four bytes of time before each packet
    Audio,
    Video,
};

struct Source {
    std::string path;
    Container container;

    bool isMultiplexed() const { return container != Container::Audio && container != Container::Video; }
};

bool hasMpegSignature(const std::string& path);

// The file itself or, if it is a table of contents, the film that it names.
std::optional<Source> findSource(const std::string& path);

// For a program stream: the distance between its first two pack headers, or the length of the search.
int32_t measureFirstPack(const Source& source);

}  // namespace gorvel::mpeg
