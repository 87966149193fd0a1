// One second of 64 voices with reverb at 44.1 kHz, a buffer at a time as the image plays them.
#include "bench/harness/suite.h"
#include "tests/plugins/SoundGenerationPlugin/voices.h"
#include "tests/support/machine.h"
#include "tests/support/utilities/tones.h"

namespace gorvel::bench {
namespace {

using namespace test;

// Times the SoundGeneration plugin as 64 voices are mixed into one buffer and a reverb is applied
// to the sum. A pass repeats this for twenty buffers of 2205 frames, which make up exactly 44100.
// Each band is a list of kinds that the voices take in turn, measured once mixed and once for each
// kind alone. The target of 50 times real time leaves 20 ms for a pass, or 1 ms for a buffer.
constexpr int Rate = 44100;
constexpr int BufferFrames = 2205;
constexpr int VoiceCount = 64;

// The values index Mixers, so both must keep the same order.
enum Kind { Fm, Looped, Plucked, Sampled };

constexpr const char* Mixers[] = {"primitiveMixFMSound", "primitiveMixLoopedSampledSound",
                                  "primitiveMixPluckedSound", "primitiveMixSampledSound"};

// The number varies the pitch or step of each voice, so voices of one kind do not all run through
// their data alike.
FieldValues voiceOf(Kind kind, int number, const Handle& wave) {
    switch (kind) {
    case Fm: return fmVoice(wave, 4000, (20 + number) * One + 777, 40 + number, 61 * One);
    case Looped: return loopedVoice(wave, wave, 4000, 1500, 300 + 7 * number);
    case Plucked: return pluckedVoice(tone(0.37, 200), 100 + number, One + 99 * number);
    default: return sampledVoice(wave, Rate, 30'000 + 500 * number);
    }
}

// The voices are of these kinds in turn.
void playOneSecond(benchmark::State& state, const std::vector<Kind>& kinds) {
    const Machine machine{"SoundGenerationPlugin"};
    const Handle wave = Machine::make(tone(1.0 / 4000, Rate, 32000));
    const Handle buffer = Machine::make(zeroWords(BufferFrames));
    // Unlike the voices, the reverb object is made once and used in all the passes.
    const Handle echo = Machine::make(soundObject(
        reverb({1601, 2467, 3203, 4999, 6007, 7919}, {4000, 3500, 3000, 2500, 2000, 1500}, 8000)));
    for (auto _ : state) {
        // New voices are made with the clock stopped, so each pass starts from the same ones and
        // their making is not counted.
        state.PauseTiming();
        std::vector<Handle> voices;
        for (int i = 0; i < VoiceCount; ++i) {
            // With four kinds, voice 5 gets kind 5 % 4 = 1, Looped. The list must not be empty, or
            // the remainder would divide by zero.
            const FieldValues fields = voiceOf(kinds[i % kinds.size()], i, wave);
            voices.push_back(
                Machine::make(soundObject(with(fields, {{VolumeIncrement, -1}, {VolumeLimit, 9000}}))));
        }
        state.ResumeTiming();

        for (int played = 0; played < Rate; played += BufferFrames) {
            // The voices are mixed into one buffer, so it must be cleared first, or the last
            // buffer's sound would be heard again.
            std::ranges::fill(buffer.body(), 0);
            for (int i = 0; i < VoiceCount; ++i)
                if (machine.call(Mixers[kinds[i % kinds.size()]], voices[i], BufferFrames, buffer, 1, 900,
                                 700) != voices[i])
                    throw std::runtime_error{"a voice does not play"};
            if (machine.call("primitiveApplyReverb", echo, buffer, 1, BufferFrames).failed())
                throw std::runtime_error{"the reverb fails"};
        }
    }
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    const std::pair<std::string, std::vector<Kind>> bands[] = {{"mixed", {Fm, Looped, Plucked, Sampled}},
                                                               {"FM", {Fm}},
                                                               {"looped", {Looped}},
                                                               {"plucked", {Plucked}},
                                                               {"sampled", {Sampled}}};
    for (const auto& band : bands) {
        // The band is copied, because the array is gone when the suite runs the measure.
        const auto play = [band](benchmark::State& state) { playOneSecond(state, band.second); };
        suite.add(
            {"synthesis/64 " + band.first + " voices", loop(play), "real time", fixed(1), timesFaster(50)});
    }
}

}  // namespace gorvel::bench
