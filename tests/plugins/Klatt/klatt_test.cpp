/*
 * Drives the synthesis primitive through the module harness and judges the samples that it leaves
 * in a buffer. The checks use spectral levels, a double-precision model, peaks around silent
 * periods, and the unchanged state after a refused call. A speaker object carries its state from
 * call to call, so tests that want a steady sound speak one frame first and measure what follows.
 */
#include <algorithm>

#include "model.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/tones.h"

namespace gorvel::test {
namespace {

constexpr auto Synthesize = "primitiveSynthesizeFrameIntoStartingAt";
constexpr int Rate = 16000;

struct Klatt : ModuleTest {
    Klatt() : ModuleTest("Klatt") {}

    Samples speak(const Handle& speaker, const Frame& frame, int frameCount = 1) const {
        const auto length = int(speaker[FrameLength].integer());
        // The start index counts from 1, so with frames of 800 samples the second one is written
        // from index 801.
        const Handle buffer = make(Samples(length * frameCount));
        for (int i = 0; i < frameCount; ++i)
            EXPECT_EQ(call(Synthesize, speaker, frame, buffer, i * length + 1), speaker);
        return buffer.elements<int16_t>();
    }
};
GORVEL_RUN_BOTH_WAYS(Klatt);

int peakOf(const Samples& samples) {
    // Negation promotes the sample to int, so -32768 gives 32768 instead of overflowing. The
    // samples must not be empty.
    const auto [least, most] = std::ranges::minmax(samples);
    return std::max<int>(-least, most);
}

TEST_P(Klatt, AVowelHasItsPitchAndItsFormants) {
    const Handle speaker = make(newSpeaker(Rate, 800, 6));
    // The sound builds up in this frame, which is thrown away.
    speak(speaker, vowel());
    const Samples sound = speak(speaker, vowel(), 2);
    // The tone helper takes cycles per sample, hence the division by the rate.
    const auto level = [&](double hertz) { return amplitudeAt(hertz / Rate, sound); };
    EXPECT_LT(peakOf(sound), 32767);
    // The 1600 samples hold whole cycles of every multiple of 50 Hz, so a pitch of 100 Hz leaves
    // next to nothing halfway between harmonics.
    for (int harmonic = 100; harmonic < 1500; harmonic += 100)
        EXPECT_GT(level(harmonic), 50 * level(harmonic + 50)) << harmonic;
    for (const int formant : {700, 1200, 2600})
        for (const int offset : {-200, -100, 100, 200})
            EXPECT_GT(level(formant), level(formant + offset)) << formant;
}

TEST_P(Klatt, AgreesWithAPlainModelWhileEveryParameterIsInUse) {
    Frame rich = vowel({{Fundamental, 131},
                        {Flutter, 2},
                        {Jitter, 0.02F},
                        {Shimmer, 0.1F},
                        {Diplophonia, 0.2F},
                        {Voicing, 71},
                        {ReturnRatio, 0.15F},
                        {Frication, 75},
                        {Aspiration, 55},
                        {OpenPhaseNoise, 78},
                        {NasalZero, 400},
                        {TrachealZero, 1900},
                        {Gain, 42}});
    // Skips indices 40 to 44, which the model reads as bandwidths. The others get distinct levels,
    // from 54 at index 34 to 70 at index 50.
    for (int amplitude = FricationAmplitudes; amplitude <= TrachealAmplitude; ++amplitude)
        if (amplitude <= Bypass || amplitude >= NasalAmplitude) rich[amplitude] = float(20 + amplitude);
    // The gain of 0 takes the model's branch for gains up to 3, which uses 57 instead.
    const Frame frames[] = {rich,
                            vowel({{Fundamental, 173}, {Voicing, 63}, {VoicingAmplitudes, 60}, {Gain, 0}}),
                            vowel({{Fundamental, 97}, {Gain, 66}})};
    for (const auto& [rate, formants] :
         {std::pair{22050, 8}, {11025, 8}, {16000, 7}, {16000, 3}, {8000, 0}}) {
        // Speaker and model both start afresh here and then keep their state over the three
        // frames, so a change of frame is compared too.
        const Handle speaker = make(newSpeaker(rate, 500, formants));
        KlattModel model{rate, formants};
        for (const Frame& frame : frames) {
            const Samples sound = speak(speaker, frame);
            const auto expected = model.speak(frame, 500);
            for (size_t i = 0; i < sound.size(); ++i)
                ASSERT_NEAR(sound[i], expected[i], 2 + peakOf(sound) / 200.0)
                    << rate << " Hz, " << frame[Fundamental] << ", " << i;
        }
        // The model lowers 8 to 6 at 11025 Hz; the speaker's own field has to stay as given.
        EXPECT_EQ(speaker[CascadeCount], formants);
    }
}

TEST_P(Klatt, PeriodsWithoutAPulseAreSilentAndVoicingResumesAfterThem) {
    // By the model's formulas these give a period that is infinite, 0 (16000 / 32000, truncated),
    // too long for an int or not a number, an open phase of no length or of the whole period, or a
    // pulse angle of exactly pi.
    const std::map<int, float> cases[] = {
        {{Fundamental, 0}},   {{Fundamental, 2 * Rate}},     {{Fundamental, 1e-30F}},
        {{Fundamental, NAN}}, {{OpenQuotient, 0}},           {{OpenQuotient, 1}},
        {{Skew, 0}},          {{Skew, 0}, {ReturnRatio, 0}},
    };
    const int loud = peakOf(speak(make(newSpeaker(Rate, 1600, 6)), vowel()));
    for (const auto& changes : cases) {
        SCOPED_TRACE(testing::PrintToString(changes));
        const Handle speaker = make(newSpeaker(Rate, 1600, 6));
        speak(speaker, vowel());
        // The vowel still rings in the filters, so this frame lets it die away before the next is
        // measured.
        speak(speaker, vowel(changes));
        EXPECT_LT(peakOf(speak(speaker, vowel(changes))), 10);
        EXPECT_EQ(speaker[PeriodLength], 1);
        EXPECT_NEAR(peakOf(speak(speaker, vowel(), 2)), loud, loud / 10);
    }
}

TEST_P(Klatt, APeriodWhosePitchDiplophoniaCancelsDoesNotEndTheVoicing) {
    const Handle speaker = make(newSpeaker(Rate, 1000, 6));
    // With an open quotient of 0.5 the pitch factor is 1 plus or minus 0.5 * 2, so it alternates
    // between 2 and 0, and every second period has no finite length.
    speak(speaker, vowel({{Diplophonia, 2}}));
    EXPECT_GT(peakOf(speak(speaker, vowel({{Diplophonia, 2}}), 2)), 1000);
}

TEST_P(Klatt, TheSampleCountStartsOverRatherThanOutgrowItsField) {
    const Handle speaker = make(newSpeaker(Rate, 10, 6));
    // Two of the ten samples bring the count to MaxSmallInteger, the third takes it to 0 and the
    // other seven to 7.
    speaker.set(SampleCount, MaxSmallInteger - 2);
    speak(speaker, vowel());
    EXPECT_EQ(speaker[SampleCount], 7);
}

TEST_P(Klatt, WhatIsTooShortOrOutOfRangeFailsBeforeAnyChange) {
    // Setting the seed to 1 does no harm, so those rows fail by their start or frame: 0 lies
    // before the first sample, 2 leaves room for only 9 of 10, and 51 values lack the gain at
    // index 51. The pitch is refused as an integer, where newSpeaker has a float.
    const struct {
        SpeakerField field;
        Literal value;
        size_t frameSize;
        int start;
    } cases[] = {
        {Seed, 1, 52, 0},         {Seed, 1, 52, 2},       {Seed, 1, 51, 1},   {Resonators, Frame(119), 52, 1},
        {FrameLength, -1, 52, 1}, {SampleRate, 0, 52, 1}, {Pitch, 110, 52, 1}};
    for (const auto& [field, value, frameSize, start] : cases) {
        const Handle speaker = make(newSpeaker(Rate, 10, 6));
        speaker.set(field, value);
        const Literal before = speaker.literal();
        // Filled with 7, so that even a written zero would show.
        const Handle buffer = make(Samples(10, 7));
        EXPECT_EQ(call(Synthesize, speaker, Frame(frameSize, 60), buffer, start), failure) << field;
        EXPECT_EQ(speaker, before);
        EXPECT_EQ(buffer, Samples(10, 7));
    }
}

}  // namespace
}  // namespace gorvel::test
