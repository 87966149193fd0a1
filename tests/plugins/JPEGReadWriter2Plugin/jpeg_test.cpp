/*
 * Runs the JPEG codec's primitives on small generated pictures and compares the results with those
 * of the cjpeg and djpeg tools. Decoding takes two calls that share a decompression record and an
 * error record: the header call comes first, and the image call then needs the same data and a
 * Form of the size found. Encoding is one call that starts from a fresh compression record.
 * Problems come back through the error record, as a message code and a count of warnings, or as a
 * failed call when the arguments do not fit.
 */
#include "jpeg_calls.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/pictures.h"
#include "tests/support/utilities/process.h"

namespace gorvel::test {
namespace {

using Words = std::vector<uint32_t>;

// An odd width leaves half a word over at depth 16.
constexpr int Width = 45;
constexpr int Height = 38;

// The library's numbers for its messages.
constexpr int EmptyImage = 32;
constexpr int WriteError = 37;
constexpr int NotJpeg = 53;
constexpr int PrematureEnd = 120;

std::string cjpeg(std::vector<std::string> options = {},
                  const Picture& picture = samplePicture(Width, Height)) {
    options.insert(options.begin(), "cjpeg");
    return runTool(options, toPpm(picture));
}

Words djpeg(const std::string& data) { return fromPnm(runTool({"djpeg", "-pnm"}, data)).pixels; }

struct Jpeg : ModuleTest {
    Jpeg() : ModuleTest(JpegModule) {}

    // Answers the Form's bits.
    Handle read(const std::string& data, int depth, bool dithers = false) {
        const Handle source = make(data);
        call(ReadHeader, nil, record, source, errors);
        // A collection between the two calls shows whether the image call depends on where the
        // record or the data lay during the header call.
        collectGarbage();
        const auto side = [&](const char* name) {
            return static_cast<int>(call(name, nil, record).integer());
        };
        const Handle form = make(formOf(side("primImageWidth"), side("primImageHeight"), depth));
        EXPECT_EQ(call(ReadImage, nil, record, source, form, dithers, errors), nil);
        return form[0];
    }

    // Answers the file cut to the size that the primitive reports. When the file does not fit into
    // `room` bytes that size is 0 and the answer is empty; the shared error record keeps the
    // reason.
    std::string write(const Literal& form, int quality, bool isProgressive, size_t room = 50'000) {
        const Handle data = make(std::string(room, 0));
        const int64_t size =
            call(WriteImage, nil, zeroBytes(CompressionSize), data, form, quality, isProgressive, errors)
                .integer();
        return data.text().substr(0, static_cast<size_t>(size));
    }

    // Offsets are in bytes, so 20 is word 5. With 32-bit pointers libjpeg's error manager has five
    // function pointers before the message code, then 80 bytes of message parameters and the trace
    // level, which puts the warning count at 108.
    int32_t errorWord(size_t offset) const { return errors.body<int32_t>()[offset / 4]; }
    int32_t messageCode() const { return errorWord(20); }
    int32_t warningCount() const { return errorWord(108); }

    Handle record = make(zeroBytes(DecompressionSize));
    Handle errors = make(zeroBytes(ErrorRecordSize));
};
GORVEL_RUN_BOTH_WAYS(Jpeg);

TEST_P(Jpeg, TellsTheSizesOfItsRecords) {
    EXPECT_EQ(call("primJPEGPluginIsPresent"), true);
    EXPECT_EQ(call("primJPEGCompressStructSize"), CompressionSize);
    EXPECT_EQ(call("primJPEGDecompressStructSize"), DecompressionSize);
    EXPECT_EQ(call("primJPEGErrorMgr2StructSize"), ErrorRecordSize);
}

TEST_P(Jpeg, DecodesAsDjpegDoes) {
    const std::vector<std::string> kinds[] = {
        {}, {"-progressive"}, {"-grayscale"}, {"-sample", "1x1", "-restart", "1"}};
    for (const auto& options : kinds) {
        const std::string data = cjpeg(options);
        EXPECT_EQ(read(data, 32), djpeg(data)) << testing::PrintToString(options);
        EXPECT_EQ(std::pair(messageCode(), warningCount()), std::pair(0, 0));
    }
    // Word 7 is byte 28, where libjpeg keeps the image width when pointers have 32 bits.
    EXPECT_EQ(record.body<uint32_t>()[7], uint32_t{Width});
    // Depth 8 is accepted but nothing is drawn: 45 one-byte pixels pad to 48 bytes, so a row is 12
    // words, all still zero.
    EXPECT_EQ(read(cjpeg(), 8), zeroWords(12 * Height));
}

TEST_P(Jpeg, ShowsFourComponentsAsGrey) {
    const Picture red{8, 8, Words(64, 0xFFFF0000)};
    const auto pixels = read(runTool({"convert", "ppm:-", "-colorspace", "CMYK", "jpeg:-"}, toPpm(red)), 32)
                            .elements<uint32_t>();
    EXPECT_EQ(pixels, Words(64, 0xFF000000 + (pixels.at(0) & 0xFF) * 0x010101));
}

TEST_P(Jpeg, NarrowsToSixteenBitsWithAndWithoutDithering) {
    constexpr uint32_t Thresholds[2][8] = {{2, 0, 14, 12, 1, 3, 13, 15}, {10, 8, 6, 4, 9, 11, 5, 7}};
    const std::string data = cjpeg();
    const Words colors = djpeg(data);
    for (const bool dithers : {false, true}) {
        const Words words = read(data, 16, dithers).elements<uint32_t>();
        for (int i = 0; i < Width * Height; ++i) {
            const int x = i % Width;
            const int y = i / Width;
            const uint32_t threshold = Thresholds[x % 2][(y + 1) % 4 * 2 + (x / 2 + 1) % 2];
            uint32_t expected = 0;
            for (const int shift : {16, 8, 0}) {
                const uint32_t c = colors[i] >> shift & 0xFF;
                // Dithering scales a channel to 5 bits with a 4-bit fraction, and the threshold
                // decides whether to round up. For 200, 200 * 496 = 99200 gives 24 with fraction
                // 3, so only a threshold below 3 makes it 25. For 255 the result is 30 with
                // fraction 14, so 31 is not exceeded.
                expected =
                    expected << 5 | (dithers ? (c * 496 >> 12) + (threshold < (c * 496 >> 8 & 15)) : c >> 3);
            }
            // A row takes 23 words, with the left pixel in the upper half. Black is expected as 1,
            // not 0.
            ASSERT_EQ(words[y * 23 + x / 2] >> (x % 2 == 0 ? 16 : 0) & 0xFFFF, std::max(expected, 1U))
                << x << ", " << y;
        }
    }
}

TEST_P(Jpeg, EncodesAsCjpegDoes) {
    const Literal form = formOf(Width, Height, 32, samplePicture(Width, Height).pixels);
    // Quality 0 leaves the default in force, so the file equals that of cjpeg without options.
    EXPECT_EQ(write(form, 0, false), cjpeg());
    EXPECT_EQ(write(form, 90, true), cjpeg({"-quality", "90", "-progressive"}));
    // A 5-bit 31 widens to 0xF8. The last half word, 0x7FFF, lies beyond the third pixel and must
    // not show.
    EXPECT_EQ(djpeg(write(formOf(3, 1, 16, Words{0x7C0003E0, 0x001F7FFF}), 100, false)),
              djpeg(cjpeg({"-quality", "100"}, {3, 1, {0xF80000, 0x00F800, 0x0000F8}})));
}

TEST_P(Jpeg, WritesOnlyWhatFitsToTheLastByte) {
    const Literal form = formOf(200, 200, 32, samplePicture(200, 200).pixels);
    const std::string data = write(form, 95, false);
    ASSERT_GT(data.size(), 8192U);
    EXPECT_EQ(write(form, 95, false, data.size()), data);
    for (const size_t room : {data.size() - 1, size_t{100}}) {
        EXPECT_EQ(write(form, 95, false, room), "");
        EXPECT_EQ(messageCode(), WriteError);
    }
    EXPECT_EQ(write(form, 95, false, 0), "");
    EXPECT_EQ(write(formOf(0, 0, 32), 95, false), "");
    EXPECT_EQ(messageCode(), EmptyImage);
}

TEST_P(Jpeg, ReportsBadDataInTheErrorRecord) {
    const std::string data = cjpeg();
    const Words partial = read(data.substr(0, data.size() - 150), 32).elements<uint32_t>();
    EXPECT_EQ(messageCode(), PrematureEnd);
    EXPECT_GT(warningCount(), 0);
    EXPECT_EQ(partial.at(Width - 1), djpeg(data).at(Width - 1));
    EXPECT_GE(partial.back(), 0xFF000000);

    EXPECT_EQ(call(ReadHeader, nil, record, "GIF89a", errors), nil);
    // The first two message parameters, at bytes 24 and 28, hold the bytes found in place of the
    // JPEG signature.
    EXPECT_EQ(std::tuple(messageCode(), errorWord(24), errorWord(28)), std::tuple(NotJpeg, 'G', 'I'));
    EXPECT_EQ(call("primImageWidth", nil, record), 0);
    EXPECT_EQ(call(ReadImage, nil, record, "GIF89a", formOf(0, 0, 32), false, errors), failure);
}

TEST_P(Jpeg, RefusesWhatDoesNotBelongToTheHeader) {
    const std::string data = cjpeg();
    // Cut or padded to the length of the right data, so that a comparison of lengths alone would
    // not tell the two apart.
    std::string wider = cjpeg({}, samplePicture(Width * 2, 8));
    wider.resize(data.size());
    const Handle form = make(formOf(Width, Height, 32));
    EXPECT_EQ(call(ReadImage, nil, record, data, form, false, errors), failure);
    call(ReadHeader, nil, record, data, errors);

    const Literal compression = zeroBytes(CompressionSize);
    const std::pair<const char*, Literals> calls[] = {
        {ReadImage, {nil, record, data + " ", form, false, errors}},
        {ReadImage, {nil, record, wider, form, false, errors}},
        {ReadImage, {nil, record, data, formOf(Width, Height - 1, 32), false, errors}},
        {ReadImage, {nil, record, data, formOf(Width, Height, -32), false, errors}},
        {ReadImage, {nil, record, data, instanceOf("Image", {form[0], Width, Height, 32}), false, errors}},
        {ReadImage, {nil, record, data, form, false, zeroBytes(ErrorRecordSize - 1)}},
        {ReadHeader, {nil, zeroBytes(DecompressionSize - 1), data, errors}},
        {WriteImage, {nil, compression, zeroBytes(999), formOf(8, 8, 8), 0, false, errors}},
        {WriteImage, {nil, zeroBytes(CompressionSize - 1), zeroBytes(999), form, 0, false, errors}},
    };
    for (const auto& [function, operands] : calls)
        EXPECT_EQ(callWith(function, operands), failure) << function;
    EXPECT_EQ(form[0], zeroWords(Width * Height));
}

}  // namespace
}  // namespace gorvel::test
