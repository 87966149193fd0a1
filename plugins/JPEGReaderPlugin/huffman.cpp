#include "huffman.h"

#include <optional>

namespace gorvel::jpegreader {
namespace {

constexpr int32_t LongestCode = 16;
constexpr uint8_t MarkerPrefix = 0xFF;

// Where each coefficient belongs, in the order in which they are coded.
// clang-format off
constexpr std::array<uint8_t, BlockSide * BlockSide> Zigzag{
     0,  1,  8, 16,  9,  2,  3, 10, 17, 24, 32, 25, 18, 11,  4,  5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
     6,  7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// clang-format on

// In a scan, the byte 0xFF is followed by a 0 that means nothing. Without it, it begins a marker, which is
// left for the image to read.
void refill(BitStream& stream) {
    while (stream.bitCount <= LongestCode && stream.position < stream.data.size()) {
        const uint8_t byte = stream.data[stream.position];
        if (byte == MarkerPrefix) {
            if (stream.position + 1 == stream.data.size() || stream.data[stream.position + 1] != 0) return;
            ++stream.position;
        }
        ++stream.position;
        stream.bitBuffer = stream.bitBuffer << 8 | byte;
        stream.bitCount += 8;
    }
}

std::optional<int32_t> jpegReaderGetBits(BitStream& stream, int32_t count) {
    if (stream.bitCount < count) refill(stream);
    if (stream.bitCount < count) return std::nullopt;
    stream.bitCount -= count;
    const uint32_t bits = stream.bitBuffer >> stream.bitCount;
    stream.bitBuffer &= (1U << stream.bitCount) - 1;
    return static_cast<int32_t>(bits);
}

// Every further level takes at least one bit, so even a table with a cycle comes to an end.
std::optional<int32_t> jpegReaderDecodeHuffman(BitStream& stream, HuffmanTable table) {
    constexpr uint32_t LinkBits = 0x3F000000;
    constexpr int LevelBitsShift = 24;
    constexpr uint32_t StartBits = 0xFFFF;
    uint32_t link = table.front();
    size_t start = 1;
    for (;;) {
        const auto levelBits = static_cast<int32_t>(link >> LevelBitsShift);
        const auto bits = levelBits <= LongestCode ? jpegReaderGetBits(stream, levelBits) : std::nullopt;
        if (!bits || start + *bits >= table.size()) return std::nullopt;
        link = table[start + *bits];
        if ((link & LinkBits) == 0) return link <= INT32_MAX ? std::optional<int32_t>{link} : std::nullopt;
        start = size_t{link & StartBits} - 1;
    }
}

// A value of `size` bits whose top bit is clear is negative.
std::optional<int32_t> readValue(BitStream& stream, int32_t size) {
    const auto bits = jpegReaderGetBits(stream, size);
    if (!bits || size == 0 || *bits >> (size - 1) != 0) return bits;
    return *bits - (1 << size) + 1;
}

// A symbol gives the size of a value, and the number of zeros before it. Without a value it ends the block,
// unless it stands for a run of sixteen zeros.
bool readAcCoefficients(BitStream& stream, HuffmanTable table, Block& block) {
    constexpr size_t LongestRun = 15;
    for (size_t k = 1; k < Zigzag.size(); ++k) {
        const auto symbol = jpegReaderDecodeHuffman(stream, table);
        if (!symbol) return false;
        const int32_t size = *symbol & 0xF;
        const auto run = static_cast<size_t>(*symbol >> 4);
        if (size == 0 && run != LongestRun) break;
        k += run;
        if (size == 0) continue;
        const auto value = readValue(stream, size);
        if (!value || k >= Zigzag.size()) return false;
        block[Zigzag[k]] = *value;
    }
    return true;
}

}  // namespace

bool jpegReaderDecodeBlock(BitStream& stream, HuffmanTable dcTable, HuffmanTable acTable, int32_t dc,
                           Block& block) {
    const auto size = jpegReaderDecodeHuffman(stream, dcTable);
    const auto difference = size ? readValue(stream, *size) : std::nullopt;
    if (!difference) return false;
    block = {dc + *difference};
    return readAcCoefficients(stream, acTable, block);
}

}  // namespace gorvel::jpegreader
