/*
 * Works out the 14 bytes that go in front of a packed bitmap to make it a BMP file. The size field
 * at the start of the bitmap tells which layout its header has, and the colour fields of that
 * layout give the distance to the pixels. That distance and the total size are computed in 64
 * bits, compared with what is really there, and only then stored in 32.
 */
#include "bmp_file.h"

#include <cstring>

namespace gorvel::drop {
namespace {

// The oldest header, whose fields are narrow, and the usual one, which later ones only add to.
constexpr uint32_t CoreHeaderSize = 12;
constexpr size_t CoreBitCountOffset = 10;
constexpr uint32_t CoreColorSize = 3;

constexpr uint32_t InfoHeaderSize = 40;
constexpr size_t BitCountOffset = 14;
constexpr size_t CompressionOffset = 16;
constexpr size_t ColorsUsedOffset = 32;
constexpr uint32_t ColorSize = 4;

constexpr uint32_t BitFieldsCompression = 3;
constexpr uint32_t MasksSize = 12;

constexpr size_t FileSizeOffset = 2;
constexpr size_t PixelStartOffset = 10;

// 0 if the bytes end before the field does.
template <class T>
T fieldAt(std::span<const uint8_t> bytes, size_t offset) {
    T value = 0;
    // Copied rather than read through a pointer, as the offset need not be aligned for T. A
    // missing size field reads as 0, which bmpFileHeaderFor refuses.
    if (offset + sizeof value <= bytes.size()) std::memcpy(&value, &bytes[offset], sizeof value);
    return value;
}

uint64_t fullColorCount(uint16_t bitCount) {
    // A depth of 8 gives 256 colours; a depth such as 24 gives 0, for no table.
    return bitCount == 1 || bitCount == 4 || bitCount == 8 ? 1 << bitCount : 0;
}

uint64_t sizeBeforePixels(std::span<const uint8_t> bitmap, uint32_t headerSize) {
    if (headerSize == CoreHeaderSize)
        return headerSize + fullColorCount(fieldAt<uint16_t>(bitmap, CoreBitCountOffset)) * CoreColorSize;

    // Later headers hold the masks themselves.
    const bool isFollowedByMasks =
        headerSize == InfoHeaderSize && fieldAt<uint32_t>(bitmap, CompressionOffset) == BitFieldsCompression;
    const uint64_t used = fieldAt<uint32_t>(bitmap, ColorsUsedOffset);
    // A count of 0 stands for a full table: at 8 bits and a 40-byte header, the pixels start 256 *
    // 4 + 40 = 1064 bytes in.
    const uint64_t colors = used != 0 ? used : fullColorCount(fieldAt<uint16_t>(bitmap, BitCountOffset));
    return colors * ColorSize + headerSize + (isFollowedByMasks ? MasksSize : 0);
}

}  // namespace

std::optional<BmpFileHeader> bmpFileHeaderFor(std::span<const uint8_t> packedBitmap) {
    const auto headerSize = fieldAt<uint32_t>(packedBitmap, 0);
    if (headerSize != CoreHeaderSize && headerSize < InfoHeaderSize) return std::nullopt;
    const uint64_t fileSize = uint64_t{sizeof(BmpFileHeader)} + packedBitmap.size();
    const uint64_t pixelStart = sizeof(BmpFileHeader) + sizeBeforePixels(packedBitmap, headerSize);
    // After this test both values fit in 32 bits, so the low four bytes copied below are the whole
    // number.
    if (pixelStart > fileSize || fileSize > UINT32_MAX) return std::nullopt;

    BmpFileHeader header{'B', 'M'};
    std::memcpy(&header[FileSizeOffset], &fileSize, sizeof(uint32_t));
    std::memcpy(&header[PixelStartOffset], &pixelStart, sizeof(uint32_t));
    return header;
}

}  // namespace gorvel::drop
