/*
 * Mixes short voices and reverbs into stereo buffers and compares both the buffer and the fields
 * of the sound object with results worked out by hand. The helpers of voices.h build the objects
 * as maps from field number to value, so a test can overlay changes or faults on a good object.
 * Further tests check that dividing a stretch into several calls makes no difference, and that a
 * refused call leaves object and buffer as they were.
 */
#include "tests/support/module_test.h"
#include "tests/support/utilities/allocation_limit.h"
#include "tests/support/utilities/tones.h"
#include "voices.h"

namespace gorvel::test {
namespace {

constexpr auto Fm = "primitiveMixFMSound";
constexpr auto Looped = "primitiveMixLoopedSampledSound";
constexpr auto Plucked = "primitiveMixPluckedSound";
constexpr auto Sampled = "primitiveMixSampledSound";
constexpr auto Reverb = "primitiveApplyReverb";

// With steps of 100, a value tells the position it was read from: 325 lies a quarter of the way
// from the third sample to the fourth.
const Samples Ramp{100, 200, 300, 400};

struct SoundGeneration : ModuleTest {
    SoundGeneration() : ModuleTest("SoundGenerationPlugin") {}

    // Start and count are in stereo frames, and start counts from one. The reverb takes them in
    // another order than the voices and has no volumes. Voices get full volume on the left and
    // half on the right.
    Handle apply(std::string_view function, const Handle& object, const Handle& buffer, int start,
                 int count) const {
        if (function == Reverb) return call(function, object, buffer, start, count);
        return call(function, object, count, buffer, start, One, One / 2);
    }
};
GORVEL_RUN_BOTH_WAYS(SoundGeneration);

TEST_P(SoundGeneration, EachVoiceMakesTheSamplesWorkedOutByHand) {
    const struct {
        const char* what;
        const char* function;
        // The index and envelope fields in here decide where a voice begins. In "carries its
        // index" the whole part is -8190 + 0x1FFF = 1, so the first sample is the first of the
        // recording, although both fields look far out of range.
        FieldValues voice;
        // In "loops" the fifth step arrives at 4.75, between the last sample and the one that
        // follows it in the loop of two, the third: 400 / 4 + 300 * 3 / 4 = 325. In "smooths its
        // ring" the fourth sample averages 400 with the 150 already written back to the first
        // place, which gives 275. Products round down: -16384 at volume 1001 gives -501.
        Samples left;
        // The fields that must differ afterwards, apart from Count. Fields that are not named here
        // must keep their values. In "wraps" five steps of 1.5 make 7.5, which is 3.5 in a table
        // of four.
        FieldValues changes;
    } cases[] = {
        {"wraps", Fm, fmVoice(Ramp, 4, One * 3 / 2), {100, 200, 400, 100, 300}, {{FmIndex, One * 7 / 2}}},
        {"modulated backwards",
         Fm,
         fmVoice(Ramp, 4, One, -200, -One),
         {100, 100, 300, 300},
         {{FmIndex, 4 * One - 200'000 + 4 * One}, {FmOffsetIndex, 0}}},
        {"wrapping product",
         Fm,
         fmVoice(Ramp, 4, 0, (1 << 29) + 400, 1),
         {100, 200},
         {{FmIndex, 80'000}, {FmOffsetIndex, 2}}},
        {"rising envelope",
         Fm,
         with(fmVoice(Samples{16384, 0}, 1, 0),
              {{Volume, 1000}, {VolumeIncrement, 300}, {VolumeLimit, 1500}}),
         {500, 650, 750, 750},
         {{Volume, 1500}, {VolumeIncrement, 0}}},
        {"falling envelope",
         Fm,
         with(fmVoice(Samples{-16384, 0}, 1, 0), {{Volume, 1001}, {VolumeIncrement, -600}}),
         {-501, -201, 0},
         {{Volume, 0}, {VolumeIncrement, 0}}},
        {"loops",
         Looped,
         loopedVoice(Ramp, Ramp, 4, 2, 384),
         {100, 175, 250, 325, 400, 325, 350},
         {{LoopedIndex, 1792}}},
        {"no loop to lean on",
         Looped,
         with(loopedVoice(Ramp, Ramp, 4, 0, 256), {{LoopedIndex, 4 * LoopOne}}),
         {400},
         {{LoopedIndex, 2304}}},
        {"smooths its ring",
         Plucked,
         pluckedVoice(Ramp, 4, One),
         {150, 250, 350, 275, 200},
         {{Ring, Samples{200, 250, 350, 275}}, {RingIndex, 2 * One}}},
        {"runs out",
         Sampled,
         sampledVoice(Ramp, 3, 0xC000),
         {100, 100, 200, 300, 0, 0},
         {{RecordingIndex, 0x30000}}},
        {"carries its index",
         Sampled,
         with(sampledVoice(Ramp, 4, 0x10001), {{RecordingIndex, 0x1FFF0000}, {WholeSamples, -8190}}),
         {100, 200},
         {{RecordingIndex, 0x10002}, {WholeSamples, 2}}},
        // A size beyond the array does no harm until a call gets that far.
        {"short table", Fm, fmVoice(Ramp, 9, One), Ramp, {{FmIndex, 4 * One}}},
        {"short recording",
         Looped,
         loopedVoice(Ramp, Ramp, 9, 2, LoopOne),
         {100, 200, 300},
         {{LoopedIndex, 3 * LoopOne}}},
        {"short ring",
         Plucked,
         pluckedVoice(Ramp, 9, One),
         {150, 250, 350},
         {{Ring, Samples{150, 250, 350, 400}}, {RingIndex, 4 * One}}},
        {"few samples", Sampled, sampledVoice(Ramp, 9, 0x10000), Ramp, {{RecordingIndex, 0x40000}}},
    };
    for (const auto& [what, function, fields, left, changes] : cases) {
        const int count = int(left.size());
        const Handle voice = make(soundObject(fields));
        // There is room for one frame before the voice and one after it, and both must stay
        // silent.
        const Handle buffer = make(Samples(2 * count + 4));
        EXPECT_EQ(apply(function, voice, buffer, 2, count), voice) << what;
        Samples expected(2);
        // The right channel has half the volume, rounded down, so -501 on the left goes with -251
        // on the right.
        for (const int16_t sample : left) expected.insert(expected.end(), {sample, int16_t(sample >> 1)});
        expected.resize(2 * count + 4);
        EXPECT_EQ(buffer, expected) << what;
        // The count falls by one for each frame made, so five frames leave 999,995.
        EXPECT_EQ(voice, soundObject(with(with(fields, changes), {{Count, 1'000'000 - count}}))) << what;
    }
}

TEST_P(SoundGeneration, AReleasedLoopPlaysItsTwoChannelsToTheEndAndAnswersZero) {
    // Count is no higher than ReleaseCount, so the voice passes LoopEnd at 3 without turning back
    // and plays its fourth sample too. The right samples come out at half their value.
    const Handle voice = make(soundObject(with(loopedVoice(Ramp, Samples{2, 4, 6, 8}, 4, 2, LoopOne),
                                               {{ReleaseCount, 50}, {Count, 50}, {LoopEnd, 3}})));
    const Handle buffer = make(Samples(12));
    EXPECT_EQ(apply(Looped, voice, buffer, 1, 6), 0);
    EXPECT_EQ(buffer, (Samples{100, 1, 200, 2, 300, 3, 400, 4, 0, 0, 0, 0}));
    // The recording ends after four of the six frames. The count still drops from 50 to 0, which
    // marks the voice as finished.
    EXPECT_EQ(voice[Count], 0);
    EXPECT_EQ(voice[LoopedIndex], 5 * LoopOne);
}

TEST_P(SoundGeneration, MixingClampsSymmetricallyAndLeavesAMutedChannelAlone) {
    // The left volume is 0, so both -32768 stay, although the clamp would have made them -32767.
    // On the right 20000 + 20000 is cut to 32767 and -20000 - 20000 to -32767.
    const Handle buffer = make(Samples{-32768, 20000, -32768, -20000});
    call(Fm, soundObject(fmVoice(Samples{20000, -20000}, 2, One)), 2, buffer, 1, 0, One);
    EXPECT_EQ(buffer, (Samples{-32768, 32767, -32768, -32767}));
}

TEST_P(SoundGeneration, ReverbFeedsEachChannelsEchoesBack) {
    // Echoes are taken from the output and not from the input. On the left the 1600 returns as 800
    // after two frames and as -400 after three. The fifth frame is half of 800, and the sixth is
    // half of -400 less a quarter of 800, again -400.
    const Handle object = make(soundObject(reverb({2, 3}, {One / 2, -One / 4}, 3)));
    Samples frames(14);
    frames[0] = 1600;
    frames[3] = -32768;
    const Handle buffer = make(frames);
    EXPECT_EQ(apply(Reverb, object, buffer, 1, 7), object);
    EXPECT_EQ(buffer, (Samples{1600, 0, 0, -32767, 800, 0, -400, -16384, 400, 8191, -400, -8192, 300, 8191}));
    // Seven steps from 1 round a line of three places end at 2.
    EXPECT_EQ(object[LineIndex], 2);
}

TEST_P(SoundGeneration, AReverbWhoseTapsFindNoMemoryFailsAndChangesNothing) {
    constexpr size_t Taps = 1000;
    const Handle object =
        make(soundObject(reverb(std::vector<int32_t>(Taps, 1), std::vector<int32_t>(Taps, 9), 3)));
    const Handle buffer = make(Samples{1000, 2000, 3000, 4000});
    const Literal before = object.literal();
    // A call for no frames succeeds and must leave the object as it was, since the comparison
    // below goes back to before this call.
    EXPECT_EQ(apply(Reverb, object, buffer, 1, 0), object);
    const auto reverberate = [&] { return apply(Reverb, object, buffer, 1, 2); };
    // A thousand delays and a thousand gains of four bytes take 8000 bytes, and the limit is one
    // less.
    EXPECT_TRUE(failsForWantOfMemory(Taps * 2 * sizeof(int32_t) - 1, reverberate));
    EXPECT_EQ(buffer, (Samples{1000, 2000, 3000, 4000}));
    EXPECT_EQ(object, before);
    // The same call succeeds once memory is back, so nothing but the shortage made it fail.
    EXPECT_EQ(reverberate(), object);
}

TEST_P(SoundGeneration, SeveralCallsGiveTheSamplesOfOne) {
    constexpr int Frames = 3000;
    const Samples wave = tone(1.0 / 50, 1000, 30000);
    const std::pair<const char*, FieldValues> cases[] = {
        {Fm, fmVoice(wave, 1000, 123'456)},
        {Fm, fmVoice(wave, 1000, 123'456, 77, 250'000)},
        {Looped, loopedVoice(wave, tone(0.01, 1000), 1000, 333, 700)},
        {Plucked, pluckedVoice(wave, 77, 40'000)},
        {Sampled, sampledVoice(wave, 1000, 30'000)},
        {Reverb, reverb({0, 7, 100, 311, 500}, {999, 9000, -7000, 5000, 12000}, 500)},
    };
    for (const auto& [function, fields] : cases) {
        // The volume climbs by 20 a frame and reaches One after some 1630 of the 3000 frames, so
        // the pieces divide both the climb and the level part. The reverb does not use these
        // fields.
        const Literal object =
            soundObject(with(fields, {{Volume, 100}, {VolumeIncrement, 20}, {VolumeLimit, One}}));
        const Samples before = tone(0.003, 2 * Frames);
        const Handle whole = make(object), wholeBuffer = make(before);
        const Handle pieces = make(object), piecesBuffer = make(before);
        ASSERT_EQ(apply(function, whole, wholeBuffer, 1, Frames), whole) << function;
        // The pieces have 0, 1, 3, 7, 15 frames and so on, and the last is cut to what remains.
        // Start moves on by the old count before the count grows.
        for (int start = 1, count = 0; start <= Frames; start += count, count = 2 * count + 1)
            apply(function, pieces, piecesBuffer, start, std::min(count, Frames + 1 - start));
        // Without this, a function that did nothing at all would pass.
        EXPECT_NE(wholeBuffer, before) << function;
        EXPECT_EQ(piecesBuffer, wholeBuffer.literal()) << function;
        EXPECT_EQ(pieces, whole.literal()) << function;
    }
}

TEST_P(SoundGeneration, WhatWouldLeaveAnObjectFailsBeforeAnyChange) {
    const FieldValues fm = fmVoice(Ramp, 4, One);
    const FieldValues looped = loopedVoice(Ramp, Ramp, 4, 2, LoopOne);
    const FieldValues plucked = pluckedVoice(Ramp, 4, One);
    const FieldValues sampled = sampledVoice(Ramp, 4, 0x10000);
    const FieldValues echo = reverb({1}, {One}, 4);
    const struct {
        const char* function;
        FieldValues good;
        // A multimap, because one field can have several bad values. Sizes just beyond the array
        // are faults here because eight frames get that far, while the short cases of the first
        // test stop before it.
        std::multimap<size_t, Literal> faults;
    } cases[] = {
        {Fm,
         fm,
         {{FmTable, nil},
          {FmSize, 0},
          {FmSize, 4 * One + 1},
          {FmIndex, -1},
          {FmIndex, 4 * One},
          {FmIncrement, -One},
          {Volume, 0.5},
          {Count, MinSmallInteger}}},
        {Fm, fmVoice(Ramp, 4, One, 1, 1), {{FmSize, 5 * One}, {FmOffsetIndex, -1}, {FmOffsetIndex, 4 * One}}},
        {Looped,
         looped,
         {{RightSamples, Samples(2)},
          {LastSample, 5},
          {LoopLength, 5 * LoopOne},
          {LoopLength, -LoopOne},
          {LoopedIndex, -1},
          {LoopedIncrement, -1}}},
        {Plucked,
         plucked,
         {{RingIndex, One - 1},
          {RingIndex, 5 * One},
          {RingIncrement, 6 * One},
          {RingIncrement, -1},
          {RingEnd, 0},
          {RingEnd, 5 * One + 1}}},
        {Sampled, sampled, {{RecordingSize, 5}, {WholeSamples, 0}, {RecordingIncrement, -0x8000}}},
        {Reverb,
         echo,
         {{TapDelays, std::vector{5}},
          {TapDelays, std::vector{-1}},
          {TapGains, zeroWords(0)},
          {TapCount, 2},
          {TapCount, -1},
          {LineSize, 0},
          {LineSize, 5},
          {LineIndex, 0},
          {LineIndex, 5},
          {RightLine, Samples(2)}}},
    };
    // The buffer is filled with 7, so that even silence written into it would show.
    const auto expectRefusal = [&](const char* function, const FieldValues& fields, int start, int count) {
        const Handle object = make(soundObject(fields));
        const Handle buffer = make(Samples(16, 7));
        EXPECT_EQ(apply(function, object, buffer, start, count), failure) << function << object;
        EXPECT_EQ(object, soundObject(fields));
        EXPECT_EQ(buffer, Samples(16, 7));
    };
    for (const auto& [function, good, faults] : cases) {
        // The good object must work with the same start and count, or the refusals below would
        // prove nothing about the faults.
        EXPECT_NE(apply(function, make(soundObject(good)), make(Samples(16)), 1, 8), failure) << function;
        for (const auto& fault : faults) expectRefusal(function, with(good, {fault}), 1, 8);
        // The buffer holds eight frames. These begin before it, end one frame past it, have a
        // negative count, or have a sum of start and count too large for a small integer.
        for (const auto& [start, count] :
             {std::pair{0, 1}, {2, 8}, {1, -1}, {MaxSmallInteger, MaxSmallInteger}})
            expectRefusal(function, good, start, count);
    }
}

}  // namespace
}  // namespace gorvel::test
