// Sixteen bytes at a step: table k holds the remainder of a byte that is followed by k bytes of zeros.
#include "crc32.h"

#include <array>
#include <cstddef>

namespace gorvel::zip {
namespace {

constexpr uint32_t Polynomial = 0xEDB88320;
constexpr size_t BytesPerStep = 16;

constexpr auto Tables = [] {
    std::array<std::array<uint32_t, 256>, BytesPerStep> tables{};
    for (uint32_t byte = 0; byte < tables[0].size(); ++byte) {
        uint32_t crc = byte;
        for (auto& table : tables) {
            for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1) * Polynomial;
            table[byte] = crc;
        }
    }
    return tables;
}();

}  // namespace

uint32_t updateCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
    for (; bytes.size() >= BytesPerStep; bytes = bytes.subspan(BytesPerStep)) {
        // Only the first four bytes depend on the step before, so they are looked up last.
        uint32_t next = 0;
#pragma GCC unroll 16
        for (size_t following = 0; following < BytesPerStep; ++following) {
            const size_t i = BytesPerStep - 1 - following;
            next ^= Tables[following][i < sizeof crc ? (bytes[i] ^ crc >> 8 * i) & 0xFF : bytes[i]];
        }
        crc = next;
    }
    for (const uint8_t byte : bytes) crc = crc >> 8 ^ Tables[0][(crc ^ byte) & 0xFF];
    return crc;
}

}  // namespace gorvel::zip
