/*
 * Runs the sound primitives against simulated devices, `output` and `input`, which keep what is
 * opened, queued and written. A test starts a device, plays, inserts or records, and compares
 * exact bytes and counts; finishBuffer stands for the device handing back its oldest buffer, after
 * which playing or recording can go on. Units differ between calls: a 16-bit stereo frame is two
 * samples or four bytes, so 512 bytes of room take 128 frames.
 */
#include "sound_fixture.h"
#include "tests/support/utilities/waiting.h"
#include "tests/support/windows_aids.h"

namespace gorvel::test {
namespace {

// The time that the replaced tick function answers. It keeps its value from one test to the next,
// so a test that depends on time sets it first.
int32_t now = 0;

struct Wave : SoundTest {
    Wave() : SoundTest(false) {
        sound::systemCalls.millisecondTick = [] { return now; };
    }
};
GORVEL_RUN_BOTH_WAYS(Wave);

Bytes bytesOf(const Samples& samples) {
    const auto* first = reinterpret_cast<const uint8_t*>(samples.data());
    return {first, first + 2 * samples.size()};
}

TEST_P(Wave, HasNoRoomAndNoInputBeforeAStart) {
    EXPECT_EQ(space(), 0);
    EXPECT_EQ(play({1, 2}), 0);
    EXPECT_EQ(call("primitiveSoundPlaySilence"), 0);
    EXPECT_EQ(insert({1, 2}, 0), failure);
    EXPECT_EQ(call("primitiveSoundGetRecordingSampleRate"), 0.0);
    EXPECT_EQ(record(zeroWords(4)), failure);
    EXPECT_EQ(call("primitiveSoundSetRecordLevel", nil, 500), nil);
    stop();
}

TEST_P(Wave, RefusesBadArgumentsWithoutDisturbingOutput) {
    ASSERT_TRUE(start(100));
    const Literal four = zeroWords(4);
    // Frame indexes count from 1, and four words hold four frames: index 0 lies before them, and
    // three frames from index 3 would need a fifth.
    const std::pair<const char*, Literals> cases[] = {
        {"primitiveSoundStart", {nil, -1, 22050, true}},
        {"primitiveSoundStart", {nil, MaxSmallInteger, 22050, true}},
        {"primitiveSoundStart", {nil, 100, 22050, nil}},
        {"primitiveSoundPlaySamples", {nil, 1, four, 0}},
        {"primitiveSoundPlaySamples", {nil, 3, four, 3}},
        {"primitiveSoundPlaySamples", {nil, MaxSmallInteger, four, MaxSmallInteger}},
        {"primitiveSoundPlaySamples", {nil, 1, zeroBytes(16), 1}},
        {"primitiveSoundInsertSamples", {nil, 5, four, 0}},
        {"primitiveSoundSetLeftVolume", {nil, 1, 1.0}},
    };
    for (const auto& [function, operands] : cases)
        EXPECT_EQ(callWith(function, operands), failure) << function;
    EXPECT_EQ(call("primitiveSoundPlaySamples", nil, -2, four, 1), 0);
    EXPECT_TRUE(output.isOpen && output.openCount == 1 && output.queued.empty());
}

TEST_P(Wave, SizesItsBuffersFromHalfTheRequest) {
    // A frame takes four bytes, so half of 1000 frames is 2000 bytes, which become 2048. Half of
    // 263 frames is slightly over 512 bytes and still gets 512, while the 528 bytes of 264 frames
    // get 1024.
    for (const auto& [frames, bytes] : {std::pair{0, 512},
                                        {100, 512},
                                        {263, 512},
                                        {264, 1024},
                                        {1000, 2048},
                                        {1100, 4096},
                                        {4096, 8192},
                                        {4104, 12288}}) {
        ASSERT_TRUE(start(frames));
        EXPECT_EQ(space(), bytes) << frames;
    }
    EXPECT_EQ(output.openCount, 6) << "only another size opens the device anew";
}

TEST_P(Wave, ConvertsMixesAndSilencesInEachDeviceFormat) {
    // A mono device gets the left sample of each pair. Eight-bit samples are unsigned around 128,
    // so 256 becomes 129 and silence is 128. Mixing averages and drops the fraction: 32767 with
    // 1024 gives 16895, and -3 with 0 gives -1. Two samples of -32768 give -32767.
    const struct {
        int bits;
        bool isStereo;
        Bytes played, mixed, silence;
    } cases[] = {
        {16, true, bytesOf({-32768, 256, 32767, -3}), bytesOf({-32767, 128, 16895, -1}), Bytes(512)},
        {16, false, bytesOf({-32768, 32767}), bytesOf({-32767, 16895}), Bytes(512)},
        {8, true, {0, 129, 255, 127}, {0, 128, 193, 127}, Bytes(512, 128)},
        {8, false, {0, 255}, {0, 193}, Bytes(512, 128)},
    };
    int rate = 8000;
    for (const auto& [bits, isStereo, played, mixed, silence] : cases) {
        output.mapperSampleBits = {bits};
        ASSERT_TRUE(start(100, ++rate, isStereo));
        EXPECT_EQ(output.format.nAvgBytesPerSec, DWORD(rate * (1 + isStereo) * bits / 8));
        EXPECT_EQ(call("primitiveSoundPlaySamples", nil, 2, Samples{9, 9, -32768, 256, 32767, -3, 9, 9}, 2),
                  2);
        EXPECT_EQ(output.contentsOf(0), played);
        EXPECT_EQ(insert({-32768, 0, 1024, 0}, 0), 2);
        EXPECT_EQ(output.contentsOf(0), mixed);
        EXPECT_EQ(call("primitiveSoundPlaySilence"), 512 / output.format.nBlockAlign);
        EXPECT_EQ(output.contentsOf(1), silence);
    }
}

TEST_P(Wave, QueuesFourBuffersAndSignalsAsEachComesBack) {
    ASSERT_TRUE(start(100));
    // A buffer that the device refuses must not count as queued, or the four plays below would not
    // all fit.
    output.refusesBuffers = true;
    EXPECT_EQ(play(Samples(400)), 0);
    output.refusesBuffers = false;
    for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(play(Samples(400, i)), 128);
    for (int16_t i = 4; i < 10; ++i) {
        EXPECT_EQ(space(), 0);
        EXPECT_EQ(play({1, 2}), 0);
        EXPECT_EQ(output.contentsOf(0), bytesOf(Samples(256, int16_t(i - 4))));
        output.finishBuffer();
        EXPECT_EQ(takeSignals(ready), 1);
        EXPECT_EQ(space(), 512);
        EXPECT_EQ(play(Samples(400, i)), 128);
    }
}

TEST_P(Wave, ClosesAfterTheLastBufferUnlessStartedAgain) {
    ASSERT_TRUE(start(100));
    stop();
    EXPECT_FALSE(output.isOpen);

    ASSERT_TRUE(start(100));
    for (int i = 0; i < 4; ++i) play({1, 2});
    stop();
    // Starting again with the same settings while three buffers are queued withdraws the stop, so
    // the device outlives them and is not opened a third time.
    output.finishBuffer();
    ASSERT_TRUE(start(100));
    while (!output.queued.empty()) output.finishBuffer();
    EXPECT_EQ(play({1, 2}), 1);
    EXPECT_EQ(output.openCount, 2);

    stop();
    EXPECT_TRUE(output.isOpen);
    output.finishBuffer();
    EXPECT_TRUE(eventually([&] { return !output.isOpen; }));
    ASSERT_TRUE(start(100));
    EXPECT_EQ(output.openCount, 3);
}

TEST_P(Wave, InsertsAfterWhatHasBeenHeard) {
    ASSERT_TRUE(start(1000));
    // Makes the tick counter wrap: five ticks lead from here to 0, and five more to 5.
    now = host::MillisecondTickMask - 4;
    play(Samples(1024));
    play(Samples(1024));
    now = 5;  // 10 ms on, which are 220 frames
    EXPECT_EQ(insert(Samples(600, 100), 2), 300);
    // The lead of 2 moves the start to frame 222. The 300 frames then run ten frames into the
    // second buffer of 512, and 100 mixed with silence gives 50.
    Samples expected(2048);
    std::fill_n(expected.begin() + 2 * 222, 600, 50);
    EXPECT_EQ(output.contentsOf(0), bytesOf({expected.begin(), expected.begin() + 1024}));
    EXPECT_EQ(output.contentsOf(1), bytesOf({expected.begin() + 1024, expected.end()}));

    output.finishBuffer();
    EXPECT_EQ(insert(Samples(8000), 12), 4 * 512 - 12) << "buffers that are not queued count too";
    // The largest and the most negative lead both act as one buffer of 512 frames, which leaves
    // 1536 of 2048.
    for (const int lead : {512, MaxSmallInteger, MinSmallInteger})
        EXPECT_EQ(insert(Samples(8000), lead), 3 * 512);
}

TEST_P(Wave, SearchesTheDevicesWhenTheMapperRefuses) {
    output.mapperSampleBits = {};
    EXPECT_FALSE(start(100));
    // Device 0 has 22050 Hz stereo in 8 bits only and device 1 has it in 16, so the later device
    // wins. A rate of 22051 is in neither list.
    output.formats = {WAVE_FORMAT_2S08 | WAVE_FORMAT_4M08, WAVE_FORMAT_2S16};
    EXPECT_FALSE(start(100, 22051));
    ASSERT_TRUE(start(100));
    EXPECT_TRUE(output.number == 1 && output.format.wBitsPerSample == 16);
    ASSERT_TRUE(start(100, 44100, false));
    EXPECT_TRUE(output.number == 0 && output.format.wBitsPerSample == 8);

    output.numberedOpenResult = MMSYSERR_ALLOCATED;
    EXPECT_THAT(printedBy([&] { EXPECT_FALSE(start(100)); }), testing::HasSubstr("in use"));

    input.mapperSampleBits = {};
    EXPECT_EQ(startRecording(20000, false), 0.0);
    // The nearest listed rate is taken, even where only 8 bits are on offer, as at 44100. A
    // request of 33075 lies midway between 22050 and 44100 and goes to the lower.
    input.formats = {WAVE_FORMAT_1M16 | WAVE_FORMAT_2M16 | WAVE_FORMAT_4M08};
    for (const auto& [asked, rate] :
         {std::pair{16538, 11025.0}, {16539, 22050.0}, {33075, 22050.0}, {33076, 44100.0}})
        EXPECT_EQ(startRecording(asked, false), rate);
}

TEST_P(Wave, RecordsAcrossBuffersAndResumesInsideOne) {
    EXPECT_EQ(startRecording(8000, true), 8000.0);
    const Handle buffer = make(Samples(8));
    EXPECT_EQ(record(buffer), 0);
    input.finishBuffer(bytesOf({1, 2, 3, 4}));
    input.finishBuffer(bytesOf({5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(takeSignals(ready), 2);
    EXPECT_EQ(record(buffer, 0), failure);
    EXPECT_EQ(record(buffer, 9), failure);
    EXPECT_EQ(record(buffer, 8), 0) << "as a frame, that is past the end";
    // The index counts stereo frames but the answer counts samples: frame 2 begins at the third
    // sample, which leaves room for six. They use up the first buffer and part of the second,
    // where the next call goes on.
    EXPECT_EQ(record(buffer, 2), 6);
    EXPECT_EQ(buffer, (Samples{0, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(record(buffer, 4), 2);
    EXPECT_EQ(buffer, (Samples{0, 0, 1, 2, 3, 4, 7, 8}));
    EXPECT_EQ(input.queued.size(), 3U);

    input.mapperSampleBits = {8};
    startRecording(8000, false);
    // Eight-bit input is widened as (byte - 128) * 256, so 255 becomes 32512 and 0 becomes -32768.
    input.finishBuffer({128, 255, 0});
    EXPECT_EQ(record(buffer, 2), 3);
    EXPECT_EQ(buffer, (Samples{0, 0, 32512, -32768, 3, 4, 7, 8}));
}

TEST_P(Wave, AFailedRecordingStartLeavesNoDeviceOpen) {
    input.refusesBuffers = true;
    EXPECT_EQ(startRecording(8000, true), 0.0);
    input.refusesBuffers = false;
    // Here the buffers are accepted and the failure comes last, so the device that was already
    // opened has to be closed again.
    sound::systemCalls.startWaveIn = [](HWAVEIN) WINAPI -> MMRESULT { return MMSYSERR_NODRIVER; };
    EXPECT_EQ(startRecording(8000, true), 0.0);
    EXPECT_FALSE(input.isOpen);
    EXPECT_EQ(record(zeroWords(4)), failure);
}

TEST_P(Wave, ClampsTheVolumeAndTakesAnUnknownOneAsFull) {
    static DWORD levels = 0;
    sound::systemCalls.setVolume = [](HWAVEOUT, DWORD word) WINAPI -> MMRESULT { return levels = word, 0; };
    sound::systemCalls.getVolume = [](HWAVEOUT, DWORD* word) WINAPI -> MMRESULT { return *word = levels, 0; };
    // The left level is the low half of the word and the right one the high half. NaN counts as 0,
    // and 0.5 becomes 32767, the whole part of 32767.5.
    call("primitiveSoundSetLeftVolume", nil, -0.5, std::nan(""));
    EXPECT_EQ(levels, 0U);
    call("primitiveSoundSetLeftVolume", nil, 0.5, 2.0);
    EXPECT_EQ(levels, 0xFFFF7FFFU);
    EXPECT_EQ(call("primitiveSoundGetVolume"), arrayOf({32767 / 65535.0, 1.0}));
    sound::systemCalls.getVolume = [](HWAVEOUT, DWORD*) WINAPI -> MMRESULT { return MMSYSERR_NODRIVER; };
    EXPECT_EQ(call("primitiveSoundGetVolume"), arrayOf({1.0, 1.0}));
}

}  // namespace
}  // namespace gorvel::test
