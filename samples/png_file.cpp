// The plainest of PNG files: each row is one block, stored without compression. A
// SmallInteger has 31 bits, so the two checksums are kept in halves.
#include "samples/png_file.h"

namespace gorvel::sample {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int ByteValues = 256;
constexpr int HalfMask = 0xFFFF;

Expr files(std::string_view primitiveName, const auto&... arguments) {
    return named("FilePlugin", primitiveName, nil, arguments...).orStop();
}

void append(const Expr& file, const Expr& bytes) {
    files("primitiveFileWrite", file, bytes, 1, bytes.size());
}

// The low eight bits of each.
Expr bytesOf(const std::vector<Expr>& values) {
    const Variable bytes = newObject("ByteArray", values.size());
    for (size_t index = 0; index < values.size(); ++index) bytes.atPut(index + 1, values[index] & UINT8_MAX);
    return bytes;
}

// Highest byte first, as PNG wants. Bits above the sixteenth of either half are dropped: 1 and
// 0x0203 give the bytes 0, 1, 2, 3.
Expr wordOf(const Expr& high, const Expr& low) { return bytesOf({high >> 8, high, low >> 8, low}); }

// The lower halves of the 256 table entries for a shift of 0, the upper halves for 16, worked out
// while the image is built.
Literal crcTable(int shift) {
    constexpr uint32_t Polynomial = 0xEDB88320;
    Literals halves;
    for (uint32_t byte = 0; byte <= UINT8_MAX; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1) * Polynomial;
        halves.emplace_back(crc >> shift & HalfMask);
    }
    return arrayOf(halves);
}

// The length counts the data alone, but the checksum runs over the type and then the data.
void appendChunk(Expr file, Expr type, Expr data) {
    append(file, wordOf(data.size() >> 16, data.size()));
    Variable high = HalfMask, low = HalfMask;
    for (const Expr& part : {type, data}) {
        append(file, part);
        forRange(1, part.size(), [&](Expr index) {
            // The type is a String, for which basicAt: answers a number where at: would answer a
            // Character. Arrays count from 1, hence the added 1.
            const Variable entry = ((low ^ part.send("basicAt:", index)) & UINT8_MAX) + 1;
            // This takes in the bottom byte of the old high, so it must come before high changes.
            low = (low >> 8 | (high & UINT8_MAX) << 8) ^ Expr { crcTable(0) }.at(entry);
            high = high >> 8 ^ Expr { crcTable(16) }.at(entry);
        });
    }
    append(file, wordOf(high ^ HalfMask, low ^ HalfMask));
}

// A filter byte of 0, then red, green and blue for each pixel.
Expr rowOf(const Canvas& canvas, const Expr& y) {
    const Variable width = canvas.bounds().width, bits = canvas.bits();
    const Variable row = newObject("ByteArray", width * 3 + 1);
    forRange(1, width, [&](Expr x) {
        // shortAt: counts 16-bit halves from 1, and a pixel's lower half comes first. At a width
        // of 744, x = 1 and y = 1 give 1490: green and blue at 1489, alpha and red at 1490.
        const Variable half = (y * width + x) * 2;
        const Variable alphaRed = bits.send("shortAt:", half), greenBlue = bits.send("shortAt:", half - 1);
        // shortAt: answers signed numbers, so 0xFF0E arrives as -242; a remainder that rounds down
        // makes it 14, the red 0x0E.
        row.atPut(x * 3 - 1, alphaRed % ByteValues);
        row.atPut(x * 3, greenBlue.div(ByteValues) % ByteValues);
        row.atPut(x * 3 + 1, greenBlue % ByteValues);
    });
    return row;
}

// The length and its complement go low byte first and must fit in 16 bits, so a row can have 21844
// pixels at most. A length of 2233 gives 0xB9, 0x08, 0x46, 0xF7 after the first byte.
Expr storedBlockHeader(const Expr& isLast, const Expr& length) {
    return bytesOf({isLast, length, length >> 8, length ^ HalfMask, (length ^ HalfMask) >> 8});
}

}  // namespace

Function definePngWriter(Image& image, const Canvas& canvas) {
    const Function chunk{image, "appendChunk",
                         [](Expr file, Expr type, Expr data) { appendChunk(file, type, data); }};
    const auto write = [&](Expr path) {
        constexpr int AdlerModulus = 65521;
        const Bytes eightBitColor{8, 2, 0, 0, 0};
        const Bytes streamHeader{0x78, 0x01};
        const Area all = canvas.bounds();
        const Variable file = files("primitiveFileOpen", path, true);
        // Otherwise the tail of a longer file already at this path would remain.
        files("primitiveFileTruncate", file, 0);
        append(file, "\x89PNG\r\n\x1A\n");
        chunk(file, "IHDR", wordOf(0, all.width).send(",", wordOf(0, all.height)).send(",", eightBitColor));
        chunk(file, "IDAT", streamHeader);

        // These cover the row bytes, not the block headers. The modulus keeps both below 65536, so
        // each fits one half of wordOf.
        Variable sum = 1, sumOfSums = 0;
        forRange(0, all.height - 1, [&](Expr y) {
            const Expr row = rowOf(canvas, y);
            forRange(1, row.size(), [&](Expr index) {
                sum = (sum + row.at(index)) % AdlerModulus;
                sumOfSums = (sumOfSums + sum) % AdlerModulus;
            });
            chunk(file, "IDAT", storedBlockHeader(0, row.size()));
            chunk(file, "IDAT", row);
        });
        // No row is marked as the last block, so an empty one ends the stream ahead of the
        // checksum.
        chunk(file, "IDAT", storedBlockHeader(1, 0).send(",", wordOf(sumOfSums, sum)));
        chunk(file, "IEND", "");
        files("primitiveFileClose", file);
    };
    return {image, "writePng", write};
}

}  // namespace gorvel::sample
