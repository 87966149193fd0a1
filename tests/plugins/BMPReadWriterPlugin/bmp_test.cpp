/*
 * Has ImageMagick write a 24-bit bitmap, lets the primitive decode it row by row into a word
 * array, and compares the result with ImageMagick's own reading of the same file. Bad operands
 * must fail and leave the array untouched.
 */
#include <algorithm>

#include "tests/support/module_test.h"
#include "tests/support/utilities/pictures.h"
#include "tests/support/utilities/process.h"

namespace gorvel::test {
namespace {

GORVEL_MODULE_SUITE(BmpRows, "BMPReadWriterPlugin");

TEST_P(BmpRows, AreReadAsImageMagickReadsThem) {
    constexpr int Width = 13;
    constexpr int Height = 9;
    constexpr size_t HeaderSize = 54;
    // A row takes 13 * 3 = 39 bytes, padded to a multiple of four.
    constexpr size_t Pitch = 40;
    const std::string file =
        runTool({"convert", "ppm:-", "-type", "truecolor", "bmp3:-"}, toPpm(samplePicture(Width, Height)));
    ASSERT_EQ(file.size(), HeaderSize + Pitch * Height);

    // Indices count from 1, so the pixels fill words 1 to 117 and word 118 has to stay zero.
    const Handle bits = make(zeroWords(Width * Height + 1));
    for (int row = 0; row < Height; ++row)  // The file has the bottom row first.
        call("primitiveRead24BmpLine", nil, file.substr(HeaderSize + row * Pitch, Pitch), bits,
             (Height - 1 - row) * Width + 1, Width);

    std::vector<uint32_t> expected = fromPnm(runTool({"convert", "bmp:-", "ppm:-"}, file)).pixels;
    std::ranges::replace(expected, 0xFF000000, 0xFF000001);
    expected.push_back(0);
    EXPECT_EQ(bits, expected);
}

TEST_P(BmpRows, MustFitWithAWordToSpare) {
    const Handle bits = make(zeroWords(3));
    // Two pixels from index 2 would fill words 2 and 3 of 3, leaving none to spare; "abcde" is one
    // byte short of two pixels.
    const Literals cases[] = {{nil, "abcdef", bits, 2, 2}, {nil, "abcde", bits, 1, 2},
                              {nil, "abc", bits, 0, 1},    {nil, "abc", bits, 1, -1},
                              {nil, bits, bits, 1, 1},     {nil, "abc", zeroBytes(12), 1, 1}};
    for (const Literals& operands : cases)
        EXPECT_EQ(callWith("primitiveRead24BmpLine", operands), failure) << arrayOf(operands);
    EXPECT_EQ(call("primitiveRead24BmpLine", nil, "", bits, 3, 0), nil);
    EXPECT_EQ(bits, zeroWords(3));
}

}  // namespace
}  // namespace gorvel::test
