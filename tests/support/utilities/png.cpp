// Writes PNG files without compression, so that no preset needs a library for it.
#include "tests/support/utilities/png.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tests/support/utilities/files.h"

namespace gorvel::test {
namespace {

using namespace std::string_literals;

std::string bigEndian(uint32_t value) {
    // The highest byte goes first: 258 becomes 0, 0, 1, 2.
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

uint32_t crc32(std::string_view bytes) {
    constexpr uint32_t Polynomial = 0xEDB88320;
    uint32_t crc = ~0u;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        // Works from the lowest bit up, which is why the polynomial is in its reflected form and
        // the shift goes right.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? Polynomial : 0);
    }
    return ~crc;
}

uint32_t adler32(std::string_view bytes) {
    constexpr uint32_t Modulus = 65521;
    uint32_t low = 1;
    uint32_t high = 0;
    for (const uint8_t byte : bytes) {
        // Reducing at every byte keeps both sums below 65521, so each fits its 16 bits in the
        // answer. The single byte 97 makes both sums 98.
        low = (low + byte) % Modulus;
        high = (high + low) % Modulus;
    }
    return high << 16 | low;
}

// Needs at least one byte, since the final block is marked inside the loop. 70000 bytes make a
// block of 65535 and a last one of 4465, each after its flag, its length and the complement of
// that length, low byte first.
std::string storedZlibStream(std::string_view bytes) {
    constexpr size_t LargestBlock = 0xFFFF;
    std::string stream = "\x78\x01";
    for (auto rest = bytes; !rest.empty();) {
        const size_t size = std::min(rest.size(), LargestBlock);
        const bool isLast = size == rest.size();
        stream += {char(isLast), char(size), char(size >> 8), char(~size), char(~size >> 8)};
        stream += rest.substr(0, size);
        rest.remove_prefix(size);
    }
    return stream + bigEndian(adler32(bytes));
}

std::string chunk(const std::string& type, const std::string& data) {
    // The length covers the data alone, but the checksum covers the type as well.
    return bigEndian(uint32_t(data.size())) + type + data + bigEndian(crc32(type + data));
}

}  // namespace

void writePng(const std::filesystem::path& path, std::span<const uint32_t> pixels, int width, int height) {
    // Width is checked before it divides. Dividing avoids a product of two ints that could
    // overflow: 7 pixels at width 3 make 2 full rows, so height 3 throws.
    if (width <= 0 || height <= 0 || pixels.size() / width < size_t(height))
        throw std::runtime_error{"too few pixels for " + path.string()};

    constexpr char NoFilter = 0;
    std::string rows;
    for (int y = 0; y < height; ++y) {
        // Each row carries its own filter byte, so it takes 1 + 3 * width bytes.
        rows += NoFilter;
        for (const uint32_t pixel : pixels.subspan(size_t(y) * width, width))
            rows += {char(pixel >> 16), char(pixel >> 8), char(pixel)};
    }

    // The s suffix keeps the zero bytes. A plain literal would end at the first of them.
    const auto eightBitRgb = "\x08\x02\0\0\0"s;
    writeFile(path, "\x89PNG\r\n\x1A\n" + chunk("IHDR", bigEndian(width) + bigEndian(height) + eightBitRgb) +
                        chunk("IDAT", storedZlibStream(rows)) + chunk("IEND", ""));
}

}  // namespace gorvel::test
