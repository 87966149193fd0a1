/*
 * Runs speech-like samples and hand-made frames through the GSM encoder and decoder, and compares
 * the results with sox or with figures worked out from the frame size. A frame is 160 samples on
 * one side and 33 bytes on the other. The calls take a state, a limit in frames, then source and
 * destination with indices that count from one, and answer a point of what they read and what they
 * wrote. The state carries over from call to call, so encoding and decoding have one each.
 */
#include "tests/support/module_test.h"
#include "tests/support/utilities/process.h"
#include "tests/support/utilities/tones.h"

namespace gorvel::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr auto Encode = "primitiveGSMEncode";
constexpr auto Decode = "primitiveGSMDecode";

struct Gsm : ModuleTest {
    Gsm() : ModuleTest("SoundCodecPrims") {}
    Handle newState() const { return call("primitiveGSMNewState"); }
};
GORVEL_RUN_BOTH_WAYS(Gsm);

std::string textOf(const Handle& object) {
    const auto bytes = object.body<char>();
    return {bytes.begin(), bytes.end()};
}

TEST_P(Gsm, FramesAndSamplesEqualSoxsHoweverTheCallsDivideThem) {
    constexpr int Frames = 55;
    Samples speech = tone(0.0137, 160 * Frames, 20000);
    // The added noise lies between 3000 and 7095, so a tone of amplitude 20000 peaks below 27096
    // and still fits 16 bits.
    for (size_t i = 0; i < speech.size(); ++i)
        speech[i] += int16_t((i * i * 2654435761U >> 8 & 0xFFF) + 3000);
    const Handle samples = make(speech);
    const Handle encoded = make(zeroBytes(33 * Frames));
    const Handle decoded = make(Samples(speech.size()));
    const Handle encoder = newState();
    const Handle decoder = newState();
    // The calls do 1, 2, 3 and so on up to 10 frames, which add up to exactly 55. With another
    // total the last call would run out of samples and answer less than expected.
    for (int done = 0, count = 1; done < Frames; done += count++) {
        EXPECT_EQ(call(Encode, nil, encoder, count, samples, 160 * done + 1, encoded, 33 * done + 1),
                  pointOf(160 * count, 33 * count));
        EXPECT_EQ(call(Decode, nil, decoder, count, encoded, 33 * done + 1, decoded, 160 * done + 1),
                  pointOf(33 * count, 160 * count));
    }
    // The -D keeps sox from dithering, which would make its output differ from run to run.
    EXPECT_EQ(textOf(encoded),
              runTool({"sox", "-D", "-ts16", "-r8000", "-c1", "-", "-tgsm", "-"}, textOf(samples)));
    EXPECT_EQ(textOf(decoded), runTool({"sox", "-D", "-tgsm", "-", "-ts16", "-"}, textOf(encoded)));
}

TEST_P(Gsm, OnlyWholeFramesAreDone) {
    const struct {
        // Both buffers hold two frames, and the smallest of limit, samples left and bytes left
        // decides. From byte 17 on, 50 of 66 bytes are left, which is one frame. An index past the
        // end gives no frames, but no failure.
        int limit, sampleIndex, byteIndex, frames;
    } cases[] = {{10, 1, 1, 2},
                 {1, 1, 1, 1},
                 {10, 2, 1, 1},
                 {10, 1, 17, 1},
                 {-1, 1, 1, 0},
                 {9, 999, 1, 0},
                 {9, 1, MaxSmallInteger, 0}};
    for (const auto& [limit, sampleIndex, byteIndex, frames] : cases) {
        EXPECT_EQ(call(Encode, nil, newState(), limit, Samples(320), sampleIndex, zeroBytes(66), byteIndex),
                  pointOf(160 * frames, 33 * frames));
        EXPECT_EQ(call(Decode, nil, newState(), limit, zeroBytes(66), byteIndex, Samples(320), sampleIndex),
                  pointOf(33 * frames, 160 * frames));
    }
}

TEST_P(Gsm, AFrameWithoutItsMarkDecodesAsSilence) {
    const Handle samples = make(Samples(162, 5));
    // Writing starts at the second of 162 samples, so the first and the last must keep their 5.
    call(Decode, nil, newState(), 1, Bytes(33, 0xC7), 1, samples, 2);
    Samples expected(162);
    expected.front() = expected.back() = 5;
    EXPECT_EQ(samples, expected);
}

TEST_P(Gsm, RefusesIndicesBelowOneAndStatesThatTheLibraryWouldStrayFrom) {
    // The 40 goes in first so that a case can replace it, as the one with 121 does. Offset 0 with
    // value 0 leaves the state as a new one must be.
    const auto stateWith = [](size_t offset, uint8_t value) {
        Bytes state(652);
        state[624] = 40;
        state[offset] = value;
        return state;
    };
    EXPECT_EQ(newState(), stateWith(0, 0));
    for (const Literal& state : Literals{zeroBytes(651), zeroBytes(752), zeroWords(163), stateWith(620, 2),
                                         stateWith(624, 121), stateWith(625, 0x80)}) {
        EXPECT_EQ(call(Encode, nil, state, 1, Samples(160), 1, zeroBytes(33), 1), failure);
        EXPECT_EQ(call(Decode, nil, state, 1, zeroBytes(33), 1, Samples(160), 1), failure);
    }
    // Source and destination take turns at having the index 0, while the other has a valid 1.
    for (const int first : {0, 1}) {
        EXPECT_EQ(call(Encode, nil, newState(), 1, Samples(160), first, zeroBytes(33), 1 - first), failure);
        EXPECT_EQ(call(Decode, nil, newState(), 1, zeroBytes(33), first, Samples(160), 1 - first), failure);
    }
}

}  // namespace
}  // namespace gorvel::test
