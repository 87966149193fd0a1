/*
 * Uses zlib as an independent judge of the module: each inflates what the other deflates, and both
 * must compute the same CRCs. Small buffers and steps in some cases make the module pause and
 * resume in the middle of a block. The random data has fixed seeds, so a failure can be repeated.
 */
#include <random>

#include "tests/plugins/ZipPlugin/zlib_peer.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

GORVEL_MODULE_SUITE(ZipAndZlib, "ZipPlugin");

TEST_P(ZipAndZlib, ZlibInflatesWhatWeDeflate) {
    const std::pair<Bytes, DeflateSettings> cases[] = {
        {sampleText(0), {}},
        {sampleText(1), {}},
        {sampleText(3), {}},
        {sampleText(150000), {}},
        {sampleText(70000), {1000, 1, 3, 64}},
        {sampleText(3000), {7, 4096, 258, 5}},
        {sampleText(200000), {.capacity = 5000, .slides = true}},
        {textWithFarRepeats(150000), {.chainLength = 4096, .goodMatch = 258, .slides = true}},
    };
    for (const auto& [text, settings] : cases) {
        // The spare byte keeps the buffer from being empty, and lets a stream that inflates one
        // byte too far show up as unequal.
        Bytes output(text.size() + 1);
        output.resize(inflateWithZlib(deflateWithModule(text, settings), output));
        EXPECT_TRUE(output == text) << text.size();
    }
}

TEST_P(ZipAndZlib, WeInflateWhatZlibDeflatesHoweverItIsSplit) {
    const std::pair<size_t, InflateSettings> cases[] = {
        {0, {}},         {150000, {}},    {40000, {997, 3001}}, {1500, {1, 1 << 20}}, {1500, {1 << 20, 1}},
        {3000, {7, 13}}, {3000, {9, 40}},
    };
    for (const auto& [size, settings] : cases)
        for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
            const Bytes text = sampleText(size);
            EXPECT_TRUE(inflateWithModule(deflateWithZlib(text, 9, strategy), size, settings) == text)
                << size << " bytes, strategy " << strategy;
        }
}

TEST_P(ZipAndZlib, StoredBlocksCanFollowCodedOnes) {
    Bytes text = sampleText(20000);
    // Random bytes do not compress, so zlib sends them as stored blocks.
    std::generate_n(std::back_inserter(text), 40000, std::mt19937{});
    EXPECT_TRUE(inflateWithModule(deflateWithZlib(text, 6, Z_DEFAULT_STRATEGY), text.size()) == text);
}

TEST_P(ZipAndZlib, TheCrcIsZlibsWithoutItsInversions) {
    const Bytes text = sampleText(300);
    uint32_t crc = 0;
    for (uint32_t count = 1; count < 100; ++count) {
        // zlib inverts the sum on entry and exit, which the two ~ undo. A count of 3 covers bytes
        // 3 to 5, counted from 1, and so starts at index 2; the last range ends at 197 of 300.
        const auto expected = static_cast<uint32_t>(~crc32(~crc, &text[count - 1], count));
        EXPECT_EQ(call("primitiveUpdateGZipCrc32", nil, crc, count, 2 * count - 1, text), expected);
        crc = expected;
    }
}

}  // namespace
}  // namespace gorvel::test
