/*
 * Runs the ADPCM codec's primitives on codec objects built field by field, and checks the
 * resulting samples, bytes and codec state. Sound that the encoder has packed is decoded again by
 * the plugin and also by ffmpeg, which serves as the independent reference; for stereo the two
 * decoders are given the same noise. The codec object carries its position, its pending bits and
 * its prediction from one call to the next, so several tests split the work over two calls. The
 * remaining tests fix the exact bytes of headers and unfinished bytes, and the refusal of bad
 * fields.
 */
#include <map>

#include "tests/support/module_test.h"
#include "tests/support/utilities/process.h"
#include "tests/support/utilities/tones.h"

namespace gorvel::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The enumerators are positions in the codec object, and codecOf lists its defaults in this same
// order. A change of order here must be made there too.
enum Field {
    Predicted,
    StepIndex,
    SignMask,
    DeltaMask,
    DeltaHighBit,
    FrameMask,
    BitBuffer,
    BitCount,
    ByteIndex,
    Encoded,
    Left,
    Right,
    SampleIndex,
    CodeWidth,
    StepTable,
    IndexTable,
};

constexpr auto Encode = "primitiveEncodeMono";
constexpr auto Decode = "primitiveDecodeMono";
constexpr auto DecodeStereo = "primitiveDecodeStereo";

// 89 steps, so a valid step index runs from 0 to 88.
const Samples ImaSteps{
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// How far a code moves the step index, by code width. A table is indexed by the code without its
// sign bit, so width n needs 2^(n-1) entries: 8 of them for width 4.
const std::map<int, Samples> Adjustments{{2, {-1, 2}},
                                         {3, {-1, -1, 2, 4}},
                                         {4, {-1, -1, -1, -1, 2, 4, 6, 8}},
                                         {5, {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16}}};

// The masks follow from the width: for width 4 the sign is 8, the delta mask 7 and the highest
// delta bit 4.
Literal codecOf(int width, const std::map<Field, Literal>& values) {
    const int sign = 1 << (width - 1);
    Literals fields{0, 0,   sign, sign - 1, sign / 2, 0,     0,        0,
                    0, nil, nil,  nil,      0,        width, ImaSteps, Adjustments.at(width)};
    // The given values are written last, so a test can replace any default, even one derived from
    // the width.
    for (const auto& [field, value] : values) fields[field] = value;
    return instanceOf("Codec", fields);
}

GORVEL_MODULE_SUITE(Adpcm, "ADPCMCodecPlugin");

// A Flash film's sound has this very format: the code width in two bits, and then one frame of 4096 samples.
Samples decodedByFfmpeg(int width, int channelCount, Bytes stream) {
    // The top two bits must still be zero here, since the width is merged in with an or: width 5
    // sets 0xC0. The stream was passed by value, so the caller's bytes stay as they are.
    stream.front() |= uint8_t((width - 2) << 6);
    // The sound's tag holds one byte of format flags before the stream.
    const size_t size = stream.size() + 1;
    // The explicit length keeps the zero bytes, at which a plain C string would end. The last of
    // the 15 bytes is the top byte of the tag's 24-bit size, so the size has to stay below 65536.
    std::string film{"FLV\1\4\0\0\0\x09\0\0\0\0\x08\0", 15};
    // The lowest bit of the final byte tells stereo from mono: 0x1E for one channel, 0x1F for two.
    film += {char(size >> 8), char(size), 0, 0, 0, 0, 0, 0, 0, char(0x1E + channelCount - 1)};
    film.append(stream.begin(), stream.end());
    // A tag is followed by its own length, which counts its header of 11 bytes as well.
    film += {0, 0, char((size + 11) >> 8), char(size + 11)};
    const std::string raw =
        runTool({"ffmpeg", "-v", "error", "-f", "flv", "-i", "-", "-f", "s16le", "-"}, film);
    // The raw output is 16-bit little-endian, copied as it is; with two channels the samples
    // alternate, left first.
    Samples samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), raw.size());
    return samples;
}

TEST_P(Adpcm, RoundTripsAtEachWidthAsFfmpegDecodesIt) {
    constexpr int Count = 4096;
    const Samples sound = tone(0.004, Count, 32767);
    for (int width = 2; width <= 5; ++width) {
        // Two bits for the width, 22 for the header (a 16-bit sample and a 6-bit step index), then
        // one code for each further sample, rounded up to whole bytes. Width 4 gives (2 + 22 +
        // 16380 + 7) / 8 = 2051.
        const size_t size = (2 + 22 + (Count - 1) * width + 7) / 8;
        // Starting with two bits already taken leaves room for the width that Flash expects there.
        const Handle encoder = make(codecOf(
            width, {{FrameMask, Count - 1}, {BitCount, 2}, {Encoded, zeroBytes(size)}, {Left, sound}}));
        ASSERT_EQ(call(Encode, encoder, Count), encoder);
        EXPECT_EQ(encoder[ByteIndex], size);

        const Bytes stream = encoder[Encoded].elements();
        // The decoder starts inside the first byte: that byte is already in the buffer with 6 bits
        // still to be read, and the next one to fetch is at index 1.
        const Handle decoder = make(codecOf(width, {{FrameMask, Count - 1},
                                                    {BitBuffer, stream[0]},
                                                    {BitCount, 6},
                                                    {ByteIndex, 1},
                                                    {Encoded, stream},
                                                    {Left, Samples(Count)}}));
        ASSERT_EQ(call(Decode, decoder, 1001), decoder);
        // A mask of zero means no headers. The second call continues inside the frame, where a
        // header would be read out of the middle of the codes.
        decoder.set(FrameMask, 0);
        ASSERT_EQ(call(Decode, decoder, Count - 1001), decoder);
        for (const Field field : {Predicted, StepIndex, SampleIndex})
            EXPECT_EQ(decoder[field], encoder[field]);

        const Samples decoded = decoder[Left].elements<int16_t>();
        EXPECT_EQ(decoded, decodedByFfmpeg(width, 1, stream)) << width;
        // Wider codes must come closer to the sound: the tolerance is 2000 at width 2 and 250 at
        // width 5.
        for (int i = 0; i < Count; ++i)
            ASSERT_NEAR(decoded[i], sound[i], 2000 >> (width - 2)) << width << ' ' << i;
    }
}

TEST_P(Adpcm, DecodesStereoNoiseAsFfmpegDoes) {
    constexpr int Count = 4096;
    // The two leading bits are shared, while both channels have a header and codes of their own.
    Bytes stream((2 + 2 * (22 + (Count - 1) * 3) + 7) / 8);
    // Noise that is the same in every run, taken from the middle bits of a product.
    for (size_t i = 0; i < stream.size(); ++i) stream[i] = uint8_t((i + 1) * (i + 9) * 2654435761U >> 19);
    // Frees the two bits into which decodedByFfmpeg merges the width.
    stream[0] &= 0x3F;
    // For stereo the prediction and the step index are pairs, one element for each channel.
    const Handle codec = make(codecOf(3, {{Predicted, Samples(2)},
                                          {StepIndex, Samples(2)},
                                          {FrameMask, Count - 1},
                                          {BitBuffer, stream[0]},
                                          {BitCount, 6},
                                          {ByteIndex, 1},
                                          {Encoded, stream},
                                          {Left, Samples(Count)},
                                          {Right, Samples(Count)}}));
    ASSERT_EQ(call(DecodeStereo, codec, 77), codec);
    codec.set(FrameMask, 0);
    ASSERT_EQ(call(DecodeStereo, codec, Count - 77), codec);

    const Samples expected = decodedByFfmpeg(3, 2, stream);
    ASSERT_EQ(expected.size(), 2U * Count);
    for (int i = 0; i < 2 * Count; ++i)
        ASSERT_EQ(codec[i % 2 ? Right : Left].body<int16_t>()[i / 2], expected[i]) << i;
}

TEST_P(Adpcm, AHeaderHasTheIndexAboveTheMatchingStepOrKeepsTheOldOneWithinSixBits) {
    // Frames of two samples. 16 is step 8; the last frame has no second sample to go by.
    const Handle codec = make(
        codecOf(2, {{FrameMask, 1}, {Encoded, zeroBytes(9)}, {Left, Samples{-1, 15, 0, 30000, 0x1234, 0}}}));
    ASSERT_EQ(call(Encode, codec, 5), codec);
    // A frame takes three bytes: 16 bits of sample, 6 of index and a 2-bit code. From -1 to 15 is
    // 16, step 8, so the index is 9. The leap to 30000 would need an index beyond six bits and
    // gets 63, with code 1. The last sample has no successor, so it keeps 63 and its code bits
    // stay zero.
    EXPECT_EQ(codec[Encoded], (Bytes{0xFF, 0xFF, 9 << 2, 0, 0, 63 << 2 | 1, 0x12, 0x34, 63 << 2}));
    EXPECT_EQ(codec[StepIndex], 63);
}

TEST_P(Adpcm, AnUnfinishedByteIsStoredAndStaysPending) {
    const Handle codec =
        make(codecOf(4, {{StepIndex, 8}, {Encoded, zeroBytes(2)}, {Left, Samples{22, -1000}}}));
    call(Encode, codec, 1);
    // Step 8 is 16. The code for 22 is 5, that is 16 + 4, and the rounding term 16 / 8 = 2 brings
    // the prediction to exactly 22.
    EXPECT_EQ(codec[Predicted], 22);
    EXPECT_EQ(codec[BitBuffer], 0x50);
    call(Encode, codec, 1);
    // The first call stores its half byte, 0x50, and moves on, but keeps the bits in the buffer.
    // The second completes them with 0xF, and the whole byte goes into the next place.
    EXPECT_EQ(codec[Encoded], (Bytes{0x50, 0x5F}));
    EXPECT_EQ(codec[BitCount], 0);
}

TEST_P(Adpcm, WhatIsOutOfRangeFailsBeforeAnyChange) {
    // Each entry alone spoils a codec that is otherwise good. Several miss by one: step index 89,
    // a step table of 88, or a start at sample 1 with four samples wanted from an array of four.
    const std::pair<Field, Literal> faults[] = {{StepIndex, 89},
                                                {StepIndex, -1},
                                                {StepIndex, Samples{0, 89}},
                                                {Predicted, zeroWords(0)},
                                                {DeltaHighBit, 16},
                                                {BitCount, 9},
                                                {BitCount, -1},
                                                {ByteIndex, -1},
                                                {ByteIndex, 1},
                                                {ByteIndex, 99},
                                                {Encoded, zeroWords(9)},
                                                {Left, Samples(2)},
                                                {SampleIndex, -1},
                                                {SampleIndex, 1},
                                                {CodeWidth, 1},
                                                {CodeWidth, 6},
                                                {StepTable, Samples(88)},
                                                {IndexTable, Samples(6)}};
    for (const std::string_view function : {Encode, Decode, DecodeStereo}) {
        // The encoded bytes are just enough: 22 + 3 * 4 = 34 bits need 5 bytes, and twice that, 68
        // bits, need 9. Hence a byte index of 1 is already too far.
        std::map<Field, Literal> good{{FrameMask, 7}, {Encoded, Bytes(5, 1)}, {Left, Samples(4, 9)}};
        if (function == DecodeStereo)
            good = {{Predicted, Samples(2)}, {StepIndex, Samples(2)}, {FrameMask, 7},
                    {Encoded, Bytes(9, 1)},  {Left, Samples(4)},      {Right, Samples(4)}};
        EXPECT_NE(call(function, codecOf(4, good), 4), failure) << function;
        EXPECT_EQ(call(function, codecOf(4, good), -1), failure) << function;
        // This primitive fails even with the codecs that the others accept.
        EXPECT_EQ(call("primitiveEncodeStereo", codecOf(4, good), 4), failure);
        for (const auto& [field, value] : faults) {
            auto values = good;
            values[field] = value;
            const Handle codec = make(codecOf(4, values));
            EXPECT_EQ(call(function, codec, 4), failure) << function << ' ' << field << ' ' << value;
            // Comparing the whole codec with a newly built one shows that no field changed before
            // the failure.
            EXPECT_EQ(codec, codecOf(4, values));
        }
    }
}

}  // namespace
}  // namespace gorvel::test
