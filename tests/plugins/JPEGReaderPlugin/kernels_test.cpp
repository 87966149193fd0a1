// The test plays the image's part of the decoder, with libjpeg to read the headers and to say what is right.
#include <algorithm>
#include <cstdio>
#include <random>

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

// The slot that componentOf fills last. A decoded DC value is stored as a difference, so the
// decoder adds it to this one and keeps the sum here for the component's next block.
constexpr int PreviousDcField = 10;

// A level for every bit, which makes the most of the links.
Words tableOf(const JHUFF_TBL& huffman) {
    // The high byte of an entry tells how many bits to read next, and the low 16 bits are a link,
    // one more than the index where the next level starts. Entry 0 is the root, and its level is
    // the pair at 1 and 2.
    constexpr uint32_t OneBit = 1U << 24;
    Words table{OneBit, 0, 0};
    uint32_t code = 0;
    const UINT8* symbol = huffman.huffval;
    // Codes are canonical: they count up within a length and gain a zero bit on the way to the
    // next. If the first codes are 00 and 01, the first puts link 4 into entry 1 and its symbol
    // into entry 3, and the second follows that link and fills entry 4.
    for (int length = 1; length <= 16; ++length, code <<= 1) {
        for (int i = 0; i < huffman.bits[length]; ++i, ++code) {
            size_t level = 1;
            for (int bit = length - 1; bit > 0; --bit) {
                const size_t entry = level + (code >> bit & 1);
                // Zero means that no code has come this way yet. A leaf for symbol 0 looks the
                // same, but no code is the beginning of another, so the walk does not pass through
                // a leaf.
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
    // The root asks for 8 bits and symbol s lies at index 1 + s.
    Words table{8U << 24};
    for (uint32_t symbol = 0; symbol < 256; ++symbol) table.push_back(symbol);
    return table;
}

// The fields are the data, the read position, the limit, and a bit buffer with its count of bits,
// both empty at the start.
Literal streamOf(const Bytes& data, size_t position = 0) {
    return instanceOf("Stream5", {data, position, data.size(), 0, 0});
}

// The order of the fields matters: modelOf reads the divisors back from slots 2 and 3, the blocks
// from 4, the blocks per row from 5 and the MCU's width in blocks from 8. The defaults describe a
// component of one block with a sample for each pixel.
Literal componentOf(const Literals& blocks, int horizontalDivisor = 1, int verticalDivisor = 1,
                    int blocksPerRow = 1, int mcuWidth = 1) {
    return instanceOf("Component", {0, 0, horizontalDivisor, verticalDivisor, arrayOf(blocks), blocksPerRow,
                                    nil, nil, mcuWidth, nil, 0});
}

// A plain model of the arithmetic that the image's decoder expects, in the textbook order of its steps. It
// computes in 64 bits and wraps where a 32-bit machine's integers would, before each shift.
namespace model {

using Line = std::array<int64_t, 8>;

// Keeps the low 32 bits and reads them as signed, so 2147483648 becomes -2147483648. Sums and
// products agree modulo 2^32 however late they are wrapped, but a right shift does not, hence the
// wrap before each shift.
int32_t wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The accurate integer butterfly of one row or column, in 13-bit fixed point, not yet shifted down.
Line butterfly(const Line& in) {
    // The factors are real numbers times 8192, so 4433 is about 0.541. The even inputs give four
    // sums and the odd inputs four corrections. A lone in[0] of 1 makes all eight outputs 8192.
    const int64_t rotation = (in[2] + in[6]) * 4433;
    const int64_t even2 = rotation - in[6] * 15137;
    const int64_t even3 = rotation + in[2] * 6270;
    const int64_t even0 = (in[0] + in[4]) * 8192;
    const int64_t even1 = (in[0] - in[4]) * 8192;
    const int64_t sum0 = even0 + even3, sum3 = even0 - even3, sum1 = even1 + even2, sum2 = even1 - even2;

    const int64_t t0 = in[7], t1 = in[5], t2 = in[3], t3 = in[1];
    const int64_t z5 = (t0 + t1 + t2 + t3) * 9633;
    const int64_t z1 = (t0 + t3) * -7373;
    const int64_t z2 = (t1 + t2) * -20995;
    const int64_t z3 = (t0 + t2) * -16069 + z5;
    const int64_t z4 = (t1 + t3) * -3196 + z5;
    const int64_t odd0 = t0 * 2446 + z1 + z3;
    const int64_t odd1 = t1 * 16819 + z2 + z4;
    const int64_t odd2 = t2 * 25172 + z2 + z3;
    const int64_t odd3 = t3 * 12299 + z1 + z4;
    // The outputs mirror each other: places 0 and 7 are the same even sum with the same odd part
    // added and subtracted, and so on inwards.
    return {sum0 + odd3, sum1 + odd2, sum2 + odd1, sum3 + odd0,
            sum3 - odd0, sum2 - odd1, sum1 - odd2, sum0 - odd3};
}

// Works on columns first and rows second. The first pass shifts by 11 and so keeps 2 of the 13
// fraction bits; the second shifts by 18, which removes those 2, its own 13 and 3 for the division
// by 8. With only a dequantised DC of 80, the first column becomes 320 throughout, each row gives
// 320 * 8192 >> 18 = 10, and all samples are 137.
Integers inverseDct(const Integers& coefficients, const Integers& quantisation) {
    int32_t columns[8][8];  // [y][x]
    for (int x = 0; x < 8; ++x) {
        Line column{};
        bool isFlat = true;
        for (int y = 0; y < 8; ++y) {
            column[y] = wrapped(int64_t{coefficients[y * 8 + x]} * quantisation[y * 8 + x]);
            // Flatness is judged by the coefficients, not by their products, which can wrap to
            // zero.
            if (y > 0 && coefficients[y * 8 + x] != 0) isFlat = false;
        }
        const Line out = butterfly(column);
        // The short way for a flat column differs from the long one once values wrap. For 2^18 it
        // gives 2^20, whereas 2^18 * 8192 wraps to -2^31 and would shift to -2^20.
        for (int y = 0; y < 8; ++y) columns[y][x] = isFlat ? wrapped(column[0] * 4) : wrapped(out[y]) >> 11;
    }
    Integers samples(64);
    for (int y = 0; y < 8; ++y) {
        Line row{};
        for (int x = 0; x < 8; ++x) row[x] = columns[y][x];
        const Line out = butterfly(row);
        for (int x = 0; x < 8; ++x) samples[y * 8 + x] = std::clamp((wrapped(out[x]) >> 18) + 127, 0, 255);
    }
    return samples;
}

// A divisor tells how many pixels share a sample in that direction. Both being 0 means one sample
// for each pixel, as 1 and 1 do.
struct Component {
    std::vector<Integers> blocks;
    int horizontalDivisor, verticalDivisor, blocksPerRow, mcuWidth;
};

// The samples of a component for each pixel of the MCU, in order.
Integers samplesOf(const Component& component, size_t pixelCount) {
    Integers samples;
    for (int x = 0, y = 0; samples.size() < pixelCount;) {
        const bool isWhole = component.horizontalDivisor == 0 && component.verticalDivisor == 0;
        const int sx = isWhole ? x : x / component.horizontalDivisor;
        const int sy = isWhole ? y : y / component.verticalDivisor;
        // Pixel (9, 3) of an MCU two blocks wide falls, with divisors of 1 and two blocks per row,
        // on block 1 at 3 * 8 + 1 = 25. With divisors of 2 and one block it is sample (4, 1) of
        // block 0, at 12. A component that does not reach the pixel makes at() throw.
        samples.push_back(
            component.blocks.at(sx / 8 + component.blocksPerRow * (sy / 8)).at(sy % 8 * 8 + sx % 8));
        if (++x == component.mcuWidth * 8) {
            x = 0;
            ++y;
        }
    }
    return samples;
}

// Answers the channel's output, and leaves the bits under the mask for the next pixel.
int64_t dither(int64_t value, int64_t mask, uint32_t& residual) {
    // With mask 7, 13 leaves 5 behind and gives 8, while 5 leaves 5 and gives 1, because a channel
    // is not allowed to come out as 0.
    residual = static_cast<uint32_t>(value & mask);
    const int64_t kept = value & (255 - mask);
    return kept == 0 ? 1 : kept;
}

Words colorPixels(const Component& luma, const Component& blue, const Component& red, Words& residuals,
                  int64_t mask, size_t pixelCount) {
    const Integers ys = samplesOf(luma, pixelCount), cbs = samplesOf(blue, pixelCount),
                   crs = samplesOf(red, pixelCount);
    Words pixels;
    for (size_t i = 0; i < pixelCount; ++i) {
        const int64_t y = ys[i], cb = cbs[i], cr = crs[i];
        // The factors are 16-bit fixed point, and chroma is centred on 127: 11668887 is 91881 *
        // 127 and 5943854 is 46802 * 127. A cr of 227 adds 9188100 >> 16 = 140 to red. Green
        // shifts its two terms separately, and each rounds down by itself, so joining them could
        // change the result by one.
        const int64_t r = y + ((cr * 91881 - 11668887) >> 16) + static_cast<int32_t>(residuals[0]);
        const int64_t g = y + static_cast<int32_t>(residuals[1]) - (((cb - 127) * 22554) >> 16) -
                          ((cr * 46802 - 5943854) >> 16);
        const int64_t b = y + (((cb - 127) * 116130) >> 16) + static_cast<int32_t>(residuals[2]);
        // Clamping comes before the split, so the bits carried on are those of a value from 0 to
        // 255. Red, green and blue have residuals 0, 1 and 2.
        const int64_t outR = dither(std::clamp<int64_t>(r, 0, 255), mask, residuals[0]);
        const int64_t outG = dither(std::clamp<int64_t>(g, 0, 255), mask, residuals[1]);
        const int64_t outB = dither(std::clamp<int64_t>(b, 0, 255), mask, residuals[2]);
        pixels.push_back(static_cast<uint32_t>(0xFF000000 + outR * 65536 + outG * 256 + outB));
    }
    return pixels;
}

Words greyPixels(const Component& component, Words& residuals, int64_t mask, size_t pixelCount) {
    Words pixels;
    for (const int32_t sample : samplesOf(component, pixelCount)) {
        // Grey uses the green residual alone and is limited only at the top. A sample of -3 with
        // mask 0 therefore keeps its low eight bits and comes out as 253.
        const int64_t value = std::min<int64_t>(sample + int64_t{static_cast<int32_t>(residuals[1])}, 255);
        pixels.push_back(static_cast<uint32_t>(0xFF000000 + dither(value, mask, residuals[1]) * 65793));
    }
    return pixels;
}

}  // namespace model

// Reads the same file with libjpeg, for its tables and its coefficients before dequantisation. The
// codec points into this object and into the caller's data, which jpeg_mem_src does not copy, so
// the object must stay in place and the data must outlive it.
struct Reference {
    explicit Reference(const Bytes& data) {
        codec.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&codec);
        jpeg_mem_src(&codec, data.data(), data.size());
        jpeg_read_header(&codec, TRUE);
        // Must be taken between the two reads: after the header the source stands at the first
        // byte of the scan, and reading the coefficients moves it on.
        scanStart = static_cast<size_t>(codec.src->next_input_byte - data.data());
        arrays = jpeg_read_coefficients(&codec);
    }
    ~Reference() { jpeg_destroy_decompress(&codec); }

    // x and y count blocks within the whole component, not within an MCU. The block is copied out,
    // since the library's rows hold only until the next access.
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

    // Decodes and transforms one component's blocks of one MCU, checking each step. The stream's
    // position and the component's previous DC value carry over from block to block, so calls must
    // follow the order of the scan. A failed assertion leaves only this function, and the caller
    // goes on.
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
            // Blocks in an MCU run row by row. With two blocks across, block 1 of MCU 3 is column
            // 3 * 2 + 1 = 7 of the component.
            const Integers coefficients =
                reference.coefficients(index, mcuX * info.h_samp_factor + i % info.h_samp_factor,
                                       mcuY * info.v_samp_factor + i / info.h_samp_factor);
            ASSERT_EQ(block, coefficients);
            const Integers table(std::begin(quantisation), std::end(quantisation));
            // The transform overwrites the block, so the coefficients have to be compared before
            // it.
            call("primitiveIdctInt", nil, block, table);
            ASSERT_EQ(block, model::inverseDct(coefficients, table));
        }
    }

    static model::Component modelOf(const Handle& component) {
        model::Component result{{},
                                static_cast<int>(component[2].integer()),
                                static_cast<int>(component[3].integer()),
                                static_cast<int>(component[5].integer()),
                                static_cast<int>(component[8].integer())};
        for (size_t i = 0; i < component[4].size(); ++i)
            result.blocks.push_back(component[4][i].elements<int32_t>());
        return result;
    }

    // What the model makes of the components' samples.
    static Words modelPixels(const Handle& components, Words& residuals, int mask, size_t pixelCount) {
        if (components.size() == 1)
            return model::greyPixels(modelOf(components[0]), residuals, mask, pixelCount);
        return model::colorPixels(modelOf(components[0]), modelOf(components[1]), modelOf(components[2]),
                                  residuals, mask, pixelCount);
    }

    // The picture consists of whole MCUs.
    Words decode(const Bytes& data) {
        Reference reference{data};
        const jpeg_decompress_struct& codec = reference.codec;
        const int mcuWidth = 8 * codec.max_h_samp_factor;
        const int mcuHeight = 8 * codec.max_v_samp_factor;
        const auto width = static_cast<int>(codec.image_width);
        Literals parts;
        // Blocks start full of nines, so a coefficient that the decoder leaves unwritten shows up.
        // A component with half the largest sampling factor gets the divisor 2.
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
        // With 2x1 sampling an MCU has 16 * 8 = 128 pixels. A picture of 64 by 48 then has 24 of
        // them, four to a row, and number 5 is the second in the second row.
        for (int n = 0; n < static_cast<int>(pixels.size() / mcu.size()); ++n) {
            const int mcuX = n % (width / mcuWidth);
            const int mcuY = n / (width / mcuWidth);
            // The scan interleaves the components, so all the blocks of one must be taken from the
            // stream before those of the next.
            for (int i = 0; i < codec.num_components; ++i)
                decodeBlocks(reference, i, components[i], stream, mcuX, mcuY);
            if (codec.num_components == 1)
                call("primitiveColorConvertGrayscaleMCU", nil, components[0], mcu, zeroWords(3), 0);
            else
                call("primitiveColorConvertMCU", nil, components, mcu, zeroWords(3), 0);
            Words residuals(3);
            EXPECT_EQ(mcu, modelPixels(components, residuals, 0, mcu.size())) << "MCU " << n;
            // The MCU's pixels lie row after row without gaps, so each row is copied to its own
            // place in the picture.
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
        // Without smoothing, djpeg repeats chroma samples over the pixels that share them, as the
        // division in samplesOf does.
        const Words expected = fromPnm(runTool({"djpeg", "-nosmooth", "-pnm"}, data)).pixels;
        const Words pixels = decode({data.begin(), data.end()});
        // Our samples are centred on 127 and never rounded up.
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_LE(greatestChannelDifference(pixels[i], expected.at(i)), 5)
                << testing::PrintToString(encoder) << " at " << i;
    }
}

TEST_P(JpegKernels, TransformEveryCoefficientExactly) {
    // The seed is fixed, so a failure comes back with the same numbers.
    std::mt19937 random{7};
    const auto between = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>{low, high}(random);
    };
    std::vector<std::pair<Integers, Integers>> cases;
    // Each coefficient alone shows its own constants.
    for (int position = 0; position < 64; ++position)
        for (const int32_t value : {1, -1, 3, -700, 2047}) {
            Integers coefficients(64);
            coefficients[position] = value;
            Integers table(64);
            std::ranges::generate(table, [&] { return between(1, 255); });
            cases.emplace_back(coefficients, table);
        }
    // Pictures' blocks, and blocks that no picture has, whose products wrap round.
    for (const auto& [range, quantisation] :
         {std::pair{60, 40}, {1023, 255}, {1 << 20, 1 << 10}, {1 << 30, 1 << 30}})
        for (int n = 0; n < 40; ++n) {
            Integers coefficients(64), table(64);
            for (int i = 0; i < 64; ++i) {
                // About three in four coefficients are zero, which leaves some columns flat and
                // takes both ways through the first pass. The DC value is drawn separately below.
                coefficients[i] = between(0, 3) == 0 ? between(-range, range) : 0;
                table[i] = between(1, quantisation);
            }
            coefficients[0] = between(-range, range);
            cases.emplace_back(coefficients, table);
        }
    for (const auto& [coefficients, table] : cases) {
        const Handle block = make(coefficients);
        ASSERT_EQ(call("primitiveIdctInt", nil, block, table), nil);
        ASSERT_EQ(block, model::inverseDct(coefficients, table))
            << testing::PrintToString(coefficients) << " with " << testing::PrintToString(table);
    }
}

TEST_P(JpegKernels, ConvertEverySampleExactlyWhateverTheSubsampling) {
    struct Layout {
        int lumaBlocks, lumaPerRow;
        int chromaDivisorX, chromaDivisorY;
        int mcuWidth, pixelCount;
    };
    const Layout layouts[] = {
        {1, 1, 1, 1, 1, 64},  {2, 2, 2, 1, 2, 128}, {4, 2, 2, 2, 2, 256},
        {2, 1, 1, 2, 1, 128}, {1, 1, 0, 0, 1, 64},
    };
    std::mt19937 random{11};
    const auto blocksOf = [&](int count) {
        std::vector<Integers> blocks(count, Integers(64));
        for (Integers& block : blocks)
            std::ranges::generate(block, [&] {
                // Mostly samples, sometimes beyond them.
                const int32_t sample = std::uniform_int_distribution<int32_t>{0, 255}(random);
                // One sample in eight is drawn from -1000 to 1255, to reach the limits at both
                // ends.
                return random() % 8 == 0 ? std::uniform_int_distribution<int32_t>{-1000, 1255}(random)
                                         : sample;
            });
        return blocks;
    };
    const auto literalOf = [](const model::Component& component) {
        return componentOf(Literals(component.blocks.begin(), component.blocks.end()),
                           component.horizontalDivisor, component.verticalDivisor, component.blocksPerRow,
                           component.mcuWidth);
    };
    for (const Layout& layout : layouts)
        for (const int mask : {0, 1, 7, 31, 255, 0x5A}) {
            SCOPED_TRACE(testing::Message() << layout.pixelCount << " pixels, mask " << mask);
            const int lumaDivisor = layout.chromaDivisorX == 0 ? 0 : 1;
            const model::Component luma{blocksOf(layout.lumaBlocks), lumaDivisor, lumaDivisor,
                                        layout.lumaPerRow, layout.mcuWidth};
            const model::Component blue{blocksOf(1), layout.chromaDivisorX, layout.chromaDivisorY, 1,
                                        layout.mcuWidth};
            const model::Component red{blocksOf(1), layout.chromaDivisorX, layout.chromaDivisorY, 1,
                                       layout.mcuWidth};
            Words start(3);
            for (uint32_t& residual : start) residual = static_cast<uint32_t>(random() % (mask + 1U));

            Words residuals = start;
            const Words colors = model::colorPixels(luma, blue, red, residuals, mask, layout.pixelCount);
            // The primitive and the model both change their residuals, so each gets its own copy
            // of the start. What is left at the end must agree as well as the pixels.
            const Handle colorResiduals = make(start);
            const Handle pixels = make(zeroWords(layout.pixelCount));
            call("primitiveColorConvertMCU", nil, arrayOf({literalOf(luma), literalOf(blue), literalOf(red)}),
                 pixels, colorResiduals, mask);
            EXPECT_EQ(pixels, colors);
            EXPECT_EQ(colorResiduals, residuals);

            residuals = start;
            const Words greys = model::greyPixels(luma, residuals, mask, layout.pixelCount);
            const Handle greyResiduals = make(start);
            call("primitiveColorConvertGrayscaleMCU", nil, literalOf(luma), pixels, greyResiduals, mask);
            EXPECT_EQ(pixels, greys);
            EXPECT_EQ(greyResiduals, residuals);
        }
}

TEST_P(JpegKernels, SkipAStuffedZeroAndStopAtAMarker) {
    const Handle block = make(Integers(64, 9));
    const Handle component = make(componentOf({}));
    // Symbol 8 reads 0xFF, whose stuffed zero is skipped, as 255. Then 0xF0 passes sixteen zeros,
    // and 0x18 passes one more and reads 0x7F, whose clear top bit makes it 127 - 255 = -128. The
    // next 0 ends the block, and the position stays at 7, on the marker.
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
    // In the fourth case three runs of sixteen lead from place 1 to 49, and fifteen more to 64,
    // one past the last. In the seventh, entry 1 holds link 2, which is index 1 again. The last
    // two claim -1 and 33 bits in a 32-bit buffer.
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
        // Some cases fail only after a DC value has been decoded, and even then the position and
        // the previous DC value must be as before.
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
    // The sample is 5 everywhere. The pixels work out as 5, 5 + 5 = 10 and 5 + 2 = 7, which give
    // 1, 8 and 1 and leave 7.
    call("primitiveColorConvertGrayscaleMCU", nil, dim, pixels, residuals, 7);
    EXPECT_EQ(pixels, (Words{0xFF010101, 0xFF080808, 0xFF010101}));
    EXPECT_EQ(residuals, (Words{0, 7, 0}));
    // Starts from the residuals above, so green sees 5 + 7 = 12, then 9, then 6, and gives 8, 8
    // and 1, while red and blue repeat the grey sequence.
    call("primitiveColorConvertMCU", nil, arrayOf({dim, neutral, neutral}), pixels, residuals, 7);
    EXPECT_EQ(pixels, (Words{0xFF010801, 0xFF080808, 0xFF010101}));
    EXPECT_EQ(residuals, (Words{7, 6, 7}));
}

TEST_P(JpegKernels, RefuseComponentsThatDoNotCoverThePixels) {
    const Literals one{Integers(64)};
    // The sixty-fifth pixel starts a ninth row, where the number of blocks per row first counts.
    // The 129 blocks would cover all the pixels, so there it is their number that is refused.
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
