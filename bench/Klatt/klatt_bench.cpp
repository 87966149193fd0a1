// One second of speech at 44.1 kHz, in frames of 5 ms, with all eight formants.
#include "bench/harness/suite.h"
#include "tests/plugins/Klatt/speaker.h"
#include "tests/support/machine.h"

namespace gorvel::bench {
namespace {

using namespace test;

// Times the Klatt plugin as it synthesises about a second of sound, one frame per call, into a
// buffer that each call overwrites. The target is 50 times real time, so a pass may take 20 ms.
constexpr int Rate = 44100;
// The division cuts 220.5 to 220, so a pass makes 201 calls and yields 44220 samples.
constexpr int Length = Rate / 200;

void speakOneSecond(benchmark::State& state, const Frame& parameters) {
    const Machine machine{"Klatt"};
    const Handle speaker = Machine::make(newSpeaker(Rate, Length, 8));
    const Handle frame = Machine::make(parameters);
    const Handle buffer = Machine::make(zeroWords(Length));
    for (auto _ : state)
        for (int spoken = 0; spoken < Rate; spoken += Length)
            if (machine.call("primitiveSynthesizeFrameIntoStartingAt", speaker, frame, buffer, 1).failed())
                throw std::runtime_error{"the synthesiser fails"};
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    const auto add = [&](const std::string& name, const Frame& frame) {
        // The frame is captured by value, since the temporary given to add is gone when the suite
        // runs the measure.
        const auto speak = [frame](benchmark::State& state) { speakOneSecond(state, frame); };
        suite.add({"klatt/" + name, loop(speak), "real time", fixed(1), timesFaster(50)});
    };
    add("vowel", vowel({{Fundamental, 220}, {Flutter, 5}, {Jitter, 0.01F}}));
    add("whisper", vowel({{Fundamental, 0}, {Frication, 60}}));
}

}  // namespace gorvel::bench
