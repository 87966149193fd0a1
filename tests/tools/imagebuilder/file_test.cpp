// The heap writer, against words worked out by hand.
#include <gtest/gtest.h>

#include "tools/imagebuilder/heap_writer.h"

namespace gorvel::builder {
namespace {

// Three objects are written in each byte order, and the file is read back as words: 512 bytes of
// prefix, 64 of header, then the heap.
TEST(HeapWriter, WritesEveryKindOfHeaderInEitherByteOrder) {
    const ObjectRecord objects[] = {
        {.shape = {Layout::Indexed, 0, 3},
         .identityHash = 1,
         .fields = {Object::smallInteger(-1), Object::at(2)}},
        {.aClass = Object::at(0), .shape = {Layout::Bytes}, .data = {1, 2, 3, 4, 5}},
        {.aClass = Object::at(0), .shape = {Layout::Words}, .data = std::vector<uint8_t>(252)},
    };
    for (const std::endian order : {std::endian::little, std::endian::big}) {
        const bool isBig = order == std::endian::big;
        const auto file =
            writeImageFile(objects, Object::at(1), {.byteOrder = order, .base = 0x1000, .prefixSize = 512});
        // The objects take 12, 16 and 264 bytes, 292 together; the five data bytes are padded to
        // eight.
        ASSERT_EQ(file.size(), 512U + 64 + 292);
        const auto wordsAt = [&](size_t offset, size_t count) {
            std::vector<uint32_t> words(count);
            for (size_t i = 0; i < 4 * count; ++i)
                words[i / 4] |= uint32_t{file[offset + i]} << 8 * (isBig ? 3 - i % 4 : i % 4);
            return words;
        };
        // 0x1010 is the address of object 1's header word, after the 12 bytes of object 0 and its
        // own class word.
        EXPECT_EQ(wordsAt(512, 5), (std::vector<uint32_t>{9804, 64, 292, 0x1000, 0x1010}));
        // Byte data keeps its order in the file, so read as words it differs between the two
        // orders. 256 is 252 bytes of data and the header word.
        EXPECT_EQ(wordsAt(576, 10), (std::vector<uint32_t>{0x2320F, 0xFFFFFFFF, 0x1024, 0x1001, 0xB0D,
                                                           isBig ? 0x01020304U : 0x04030201U,
                                                           isBig ? 0x05000000U : 5U, 256, 0x1000, 0x600}));
    }
}

}  // namespace
}  // namespace gorvel::builder
