// The image's half of deflating and inflating: its objects, block headers and tables.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "plugins/ZipPlugin/fields.h"
#include "tests/support/machine.h"

namespace gorvel::test {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;
using zip::ReaderField;
using zip::StreamField;
using zip::WindowField;
using zip::WriterField;

// Words from a vocabulary, some far more common than others, and now and then noise or a long run.
Bytes sampleText(size_t size);

// The code lengths of a block of the fixed kind.
Words fixedLiteralLengths();
Words fixedDistanceLengths();

// With the first two bytes fed to the hash.
Literal windowOver(const Bytes& data, size_t capacity);
Literal writerOf(size_t room, uint32_t bitBuffer = 0, uint32_t bitCount = 0);
Literal streamOver(const Literal& collection, size_t limit);
Literal treeOf(const Words& lengths);
Literal readerOf(const Literal& output, size_t produced, const Bytes& source);
Words literalTableOf(const Words& lengths);
Words distanceTableOf(const Words& lengths);

// Random bytes with copies of earlier stretches from as far back as a match can reach, and from just beyond.
Bytes textWithFarRepeats(size_t size);

// The image's window holds two of these, and slides down by one when the scan nears its end.
constexpr int64_t WindowHalf = 32768;

// One scan of a window, seen after it.
struct ScanStep {
    const Handle& window;
    int64_t offset;  // of the window's first byte in the data
    int64_t from;    // the scan position before it
    int64_t lastIndex;
};

struct DeflateSettings {
    size_t capacity = 16384;
    int chainLength = 128;
    int goodMatch = 127;
    size_t room = 1 << 16;  // the size of the output buffer
    // Otherwise the window holds all the data at once.
    bool slides = false;
    std::function<void(const ScanStep&)> observer{};
};

// One block of the fixed kind.
Bytes deflateWithModule(const Bytes& data, const DeflateSettings& settings);

struct InflateSettings {
    // How many more bytes to give whenever the module pauses.
    size_t inputStep = 1 << 24;
    size_t outputStep = 1 << 24;
    // Sees the reader and the two tables before each call.
    std::function<void(const Literals&)> observer{};
};

// Throws if the stream is corrupt or inflates to more than `size` bytes.
Bytes inflateWithModule(const Bytes& stream, size_t size, const InflateSettings& settings = {});

}  // namespace gorvel::test
