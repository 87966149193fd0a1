// Bare deflate streams, made and read by zlib.
#pragma once

#include <zlib.h>

#include <stdexcept>

#include "tests/plugins/ZipPlugin/streams.h"

namespace gorvel::test {

// With `like`, zlib searches as hard as the module does with those settings.
inline Bytes deflateWithZlib(const Bytes& data, int level, int strategy,
                             const DeflateSettings* like = nullptr) {
    constexpr int DefaultMemoryLevel = 8;
    constexpr int LongestMatch = 258;
    z_stream stream{};
    // Negative window bits leave out zlib's header and checksum, which the module's streams lack
    // too.
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, DefaultMemoryLevel, strategy);
    // The two limits at the longest match keep zlib from cutting its search short early. It
    // settles for a match of the third length or more, so goodMatch + 1 means the first one longer
    // than goodMatch.
    if (like != nullptr)
        deflateTune(&stream, LongestMatch, LongestMatch, like->goodMatch + 1, like->chainLength);
    // Room for the worst case, so that one call can finish the stream.
    Bytes result(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = result.data();
    stream.avail_out = result.size();
    const int status = deflate(&stream, Z_FINISH);
    result.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error{"zlib could not deflate"};
    return result;
}

// Answers the number of bytes produced.
inline size_t inflateWithZlib(const Bytes& data, Bytes& output) {
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = const_cast<uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = output.data();
    stream.avail_out = output.size();
    const int status = inflate(&stream, Z_FINISH);
    // Freed before the check, so that a throw leaks nothing. Output that is too small also fails
    // the check.
    inflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error{"zlib could not inflate"};
    return stream.total_out;
}

}  // namespace gorvel::test
