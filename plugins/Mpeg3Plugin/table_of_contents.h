// A film's table of contents, as text: packet times, regions of continuous time, streams and sizes.
#pragma once

#include <span>

#include "source.h"

namespace gorvel::mpeg {

struct ContentsOptions {
    bool useSearch;  // scan the whole file, not just its first megabyte
    bool doStreams;
};

// The text ends with a zero, unless there is no room at all. A line that does not fit is left out.
void mpegTocToBuffer(const Source& source, ContentsOptions options, std::span<char> destination);

}  // namespace gorvel::mpeg
