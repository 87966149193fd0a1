// The test plays the image's part of the decoder, with libjpeg to read the headers and to say what is right.
#include <algorithm>
#include <cstdio>

// The library needs FILE.
#include <jpeglib.h>

#include "tests/support/module_test.h"
#include "tests/support/utilities/pictures.h"
#include "tests/support/utilities/process.h"

namespace gorvel::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Integers = std::vector<int32_t>;
using Words = std::vector<uint32_t>;

constexpr int PreviousDcField = 10;

// A level for every bit, which makes the most of the links.
Words tableOf(const JHUFF_TBL& huffman) {
    constexpr uint32_t OneBit = 1U << 24;
    Words table{OneBit, 0, 0};
    uint32_t code = 0;
    const UINT8* symbol = huffman.huffval;
    for (int length = 1; length <= 16; ++length, code <<= 1) {
        for (int i = 0; i < huffman.bits[length]; ++i, ++code) {
            size_t level = 1;
            for (int bit = length - 1; bit > 0; --bit) {
                const size_t entry = level + (code >> bit & 1);
                if (table[entry] == 0) {
                    table[entry] = OneBit | static_cast<uint32_t>(table.size() + 1);
                    table.resize(table.size() + 2);
                }
                level = (table[entry] & 0xFFFF) - 1;
            }
            table[level + (code & 1)] = *symbol++;
        }
    }
    return table;
}

// A table whose every code is one byte that stands for itself.
Words byteTable() {
    Words table{8U << 24};
    for (uint32_t symbol = 0; symbol < 256; ++symbol) table.push_back(symbol);
    return table;
}

Literal streamOf(const Bytes& data, size_t position = 0) {
    return instanceOf("Stream5", {data, position, data.size(), 0, 0});
}

Literal componentOf(const Literals& blocks, int horizontalDivisor = 1, int verticalDivisor = 1,
                    int blocksPerRow = 1, int mcuWidth = 1) {
    return instanceOf("Component", {0, 0, horizontalDivisor, verticalDivisor, arrayOf(blocks), blocksPerRow,
                                    nil, nil, mcuWidth, nil, 0});
}

struct Reference {
    explicit Reference(const Bytes& data) {
        codec.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&codec);
        jpeg_mem_src(&codec, data.data(), data.size());
        jpeg_read_header(&codec, TRUE);
        scanStart = static_cast<size_t>(codec.src->next_input_byte - data.data());
        arrays = jpeg_read_coefficients(&codec);
    }
    ~Reference() { jpeg_destroy_decompress(&codec); }

    Integers coefficients(int component, int x, int y) {
        const JBLOCKARRAY rows = codec.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&codec),
                                                               arrays[component], y, 1, FALSE);
        return {std::begin(rows[0][x]), std::end(rows[0][x])};
    }

    jpeg_error_mgr errors{};
    jpeg_decompress_struct codec{};
    size_t scanStart = 0;
    jvirt_barray_ptr* arrays = nullptr;
};

struct JpegKernels : ModuleTest {
    JpegKernels() : ModuleTest("JPEGReaderPlugin") {}

    void decodeBlocks(Reference& reference, int index, const Handle& component, const Handle& stream,
                      int mcuX, int mcuY) {
        const jpeg_decompress_struct& codec = reference.codec;
        const jpeg_component_info& info = codec.comp_info[index];
        const auto& quantisation = codec.quant_tbl_ptrs[info.quant_tbl_no]->quantval;
        for (int i = 0; i < info.h_samp_factor * info.v_samp_factor; ++i) {
            const Handle block = component[4][i];
            ASSERT_EQ(call("primitiveDecodeMCU", nil, block, component,
                           tableOf(*codec.dc_huff_tbl_ptrs[info.dc_tbl_no]),
                           tableOf(*codec.ac_huff_tbl_ptrs[info.ac_tbl_no]), stream),
                      nil);
            ASSERT_EQ(block, reference.coefficients(index, mcuX * info.h_samp_factor + i % info.h_samp_factor,
                                                    mcuY * info.v_samp_factor + i / info.h_samp_factor));
            call("primitiveIdctInt", nil, block, Integers(std::begin(quantisation), std::end(quantisation)));
        }
    }

    // The picture consists of whole MCUs.
    Words decode(const Bytes& data) {
        Reference reference{data};
        const jpeg_decompress_struct& codec = reference.codec;
        const int mcuWidth = 8 * codec.max_h_samp_factor;
        const int mcuHeight = 8 * codec.max_v_samp_factor;
        const auto width = static_cast<int>(codec.image_width);
        Literals parts;
        for (const jpeg_component_info& info :
             std::span{codec.comp_info, static_cast<size_t>(codec.num_components)})
            parts.push_back(componentOf(Literals(info.h_samp_factor * info.v_samp_factor, Integers(64, 9)),
                                        codec.max_h_samp_factor / info.h_samp_factor,
                                        codec.max_v_samp_factor / info.v_samp_factor, info.h_samp_factor,
                                        codec.max_h_samp_factor));
        const Handle components = make(arrayOf(parts));
        const Handle stream = make(streamOf(data, reference.scanStart));
        const Handle mcu = make(zeroWords(mcuWidth * mcuHeight));
        Words pixels(width * codec.image_height);
        for (int n = 0; n < static_cast<int>(pixels.size() / mcu.size()); ++n) {
            const int mcuX = n % (width / mcuWidth);
            const int mcuY = n / (width / mcuWidth);
            for (int i = 0; i < codec.num_components; ++i)
                decodeBlocks(reference, i, components[i], stream, mcuX, mcuY);
            if (codec.num_components == 1)
                call("primitiveColorConvertGrayscaleMCU", nil, components[0], mcu, zeroWords(3), 0);
            else
                call("primitiveColorConvertMCU", nil, components, mcu, zeroWords(3), 0);
            for (int y = 0; y < mcuHeight; ++y)
                std::copy_n(&mcu.body<uint32_t>()[y * mcuWidth], mcuWidth,
                            &pixels[(mcuY * mcuHeight + y) * width + mcuX * mcuWidth]);
        }
        return pixels;
    }
};
GORVEL_RUN_BOTH_WAYS(JpegKernels);

TEST_P(JpegKernels, GiveTheLibrarysCoefficientsAndNearlyItsPixels) {
    const Command encoders[] = {{"cjpeg", "-quality", "97"},
                                {"cjpeg", "-sample", "2x1", "-optimize"},
                                {"cjpeg", "-sample", "1x1", "-quality", "30"},
                                {"cjpeg", "-grayscale"}};
    for (const Command& encoder : encoders) {
        const std::string data = runTool(encoder, toPpm(samplePicture(64, 48)));
        const Words expected = fromPnm(runTool({"djpeg", "-nosmooth", "-pnm"}, data)).pixels;
        const Words pixels = decode({data.begin(), data.end()});
        // Our samples are centred on 127 and never rounded up.
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_LE(greatestChannelDifference(pixels[i], expected.at(i)), 5)
                << testing::PrintToString(encoder) << " at " << i;
    }
}

TEST_P(JpegKernels, SkipAStuffedZeroAndStopAtAMarker) {
    const Handle block = make(Integers(64, 9));
    const Handle component = make(componentOf({}));
    const Handle stream = make(streamOf({8, 0xFF, 0, 0xF0, 0x18, 0x7F, 0, 0xFF, 0xD9}));
    call("primitiveDecodeMCU", nil, block, component, byteTable(), byteTable(), stream);
    Integers expected(64);
    expected[0] = 255;
    expected[26] = -128;  // the eighteenth in zigzag order
    EXPECT_EQ(block, expected);
    EXPECT_EQ(component[PreviousDcField], 255);
    EXPECT_EQ(stream[1], 7);
}

TEST_P(JpegKernels, WriteNothingBackWhenTheDataIsBad) {
    const auto streamHolding = [](int bitCount) {
        return instanceOf("Stream5", {Bytes{0, 0}, 0, 2, 0, bitCount});
    };
    const std::pair<Literal, Words> cases[] = {
        {streamOf({8}), byteTable()},                                // The DC value is missing,
        {streamOf({0, 0x08, 0xFF, 0xD9}), byteTable()},              // or an AC value.
        {streamOf({40, 1, 1, 1, 1, 1, 0}), byteTable()},             // No value has 40 bits.
        {streamOf({0, 0xF0, 0xF0, 0xF0, 0xF8, 1, 0}), byteTable()},  // This run leaves the block.
        {streamOf({9, 0}), {8U << 24, 0}},                           // The table is too short,
        {streamOf({0, 0, 0}), {17U << 24, 0}},                       // too wide,
        {streamOf({0, 0}), {1U << 24, 1U << 24 | 2, 0}},             // or leads to itself.
        {streamOf({0, 0}), {}},
        {streamOf({0, 0}, 2), byteTable()},
        {streamHolding(-1), byteTable()},
        {streamHolding(33), byteTable()},
    };
    for (const auto& [literal, table] : cases) {
        const Handle stream = make(literal);
        const Handle component = make(componentOf({}));
        EXPECT_EQ(call("primitiveDecodeMCU", nil, zeroWords(64), component, table, table, stream), failure)
            << literal;
        EXPECT_EQ(stream, literal);
        EXPECT_EQ(component[PreviousDcField], 0);
    }
}

TEST_P(JpegKernels, CentreOn127AndCarryDroppedBitsToTheNextPixel) {
    const Handle block = make(Integers(64));
    call("primitiveIdctInt", nil, block, Integers(64, 50));
    EXPECT_EQ(block, Integers(64, 127));

    const Literal dim = componentOf({Integers(64, 5)}, 0, 0);
    const Literal neutral = componentOf({block});
    const Handle pixels = make(zeroWords(3));
    const Handle residuals = make(Words{0, 0, 0});
    call("primitiveColorConvertGrayscaleMCU", nil, dim, pixels, residuals, 7);
    EXPECT_EQ(pixels, (Words{0xFF010101, 0xFF080808, 0xFF010101}));
    EXPECT_EQ(residuals, (Words{0, 7, 0}));
    call("primitiveColorConvertMCU", nil, arrayOf({dim, neutral, neutral}), pixels, residuals, 7);
    EXPECT_EQ(pixels, (Words{0xFF010801, 0xFF080808, 0xFF010101}));
    EXPECT_EQ(residuals, (Words{7, 6, 7}));
}

TEST_P(JpegKernels, RefuseComponentsThatDoNotCoverThePixels) {
    const Literals one{Integers(64)};
    for (const Literal& component :
         {componentOf(one, 0, 1), componentOf(one, -1, 1), componentOf(one, 1, 1, 1, 2),
          componentOf(one, 1, 1, -1), componentOf({Integers(63)}), componentOf(Literals(129, one[0]))})
        EXPECT_EQ(call("primitiveColorConvertGrayscaleMCU", nil, component, zeroWords(65), zeroWords(3), 0),
                  failure);
    EXPECT_EQ(call("primitiveColorConvertMCU", nil, arrayOf(Literals(4, componentOf(one))), zeroWords(1),
                   zeroWords(3), 0),
              failure);
}

}  // namespace
}  // namespace gorvel::test
