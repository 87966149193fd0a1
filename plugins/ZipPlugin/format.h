// What RFC 1951 fixes: the limits of a match, and the codes for its length and distance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gorvel::zip {

constexpr int32_t MinMatch = 3;
constexpr int32_t MaxMatch = 258;
constexpr int32_t WindowSpan = 32768;

constexpr uint32_t EndOfBlock = 256;
constexpr uint32_t FirstLengthCode = 257;
constexpr size_t LiteralCodeCount = 286;
constexpr size_t DistanceCodeCount = 30;

// Bits between a stream and its bytes. They travel least significant first.
struct PendingBits {
    uint32_t buffer;
    uint32_t count;
};
constexpr uint32_t MaxPendingBits = 31;
constexpr uint32_t MaxCodeBits = 16;

template <class T>
T loadUnaligned(const uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Lengths count from MinMatch here, and distances from 1. Each code stands for a range from its base on.
// clang-format off
constexpr std::array<uint8_t, LiteralCodeCount - FirstLengthCode> LengthExtraBits{
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint8_t, LiteralCodeCount - FirstLengthCode> LengthBases{
    0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224,
    255};
constexpr std::array<uint8_t, DistanceCodeCount> DistanceExtraBits{
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<uint16_t, DistanceCodeCount> DistanceBases{
    0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048, 3072,
    4096, 6144, 8192, 12288, 16384, 24576};
// clang-format on

// The range of each of the first 256 multiples of `step`.
constexpr std::array<uint8_t, 256> rangesOf(const auto& bases, uint32_t step) {
    std::array<uint8_t, 256> ranges{};
    uint8_t range = 0;
    for (uint32_t i = 0; i < ranges.size(); ++i) {
        while (range + 1U < bases.size() && bases[range + 1] <= i * step) ++range;
        ranges[i] = range;
    }
    return ranges;
}

// The length's code, less FirstLengthCode.
inline uint32_t lengthRange(uint8_t length) {
    static constexpr auto Ranges = rangesOf(LengthBases, 1);
    return Ranges[length];
}

inline uint32_t distanceCode(uint32_t distance) {
    constexpr uint32_t FarStep = 128;
    static constexpr auto Near = rangesOf(DistanceBases, 1);
    static constexpr auto Far = rangesOf(DistanceBases, FarStep);
    return distance < Near.size() ? Near[distance] : Far[distance / FarStep];
}

}  // namespace gorvel::zip
