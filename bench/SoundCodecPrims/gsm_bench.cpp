// Encoding and decoding a tenth of a second of speech, through the primitives and with the bare library.
#include "bench/harness/suite.h"
#include "tests/support/machine.h"
#include "tests/support/utilities/tones.h"

extern "C" {
#include <gsm.h>
}

namespace gorvel::bench {
namespace {

using namespace test;

// Times a round trip through the GSM codec, five frames encoded and then decoded again, by the
// plugin and by libgsm. Each side has one state for encoding and another for decoding, because the
// codec carries values from frame to frame. The states are made before the loop and go on through
// all its passes.
constexpr int Frames = 5;
constexpr int FrameSamples = 160;

Samples speech() { return tone(0.0137, Frames * FrameSamples); }

void throughPrimitives(benchmark::State& state) {
    const Machine machine{"SoundCodecPrims"};
    const Handle encoder = machine.call("primitiveGSMNewState");
    const Handle decoder = machine.call("primitiveGSMNewState");
    const Handle samples = Machine::make(speech());
    // The speech here just gives the buffer its size of 800 samples, as decoding overwrites it.
    const Handle decoded = Machine::make(speech());
    // A gsm_frame has 33 bytes, so five take 165.
    const Handle bytes = Machine::make(zeroBytes(Frames * sizeof(gsm_frame)));
    for (auto _ : state)
        if (machine.call("primitiveGSMEncode", nil, encoder, Frames, samples, 1, bytes, 1).failed() ||
            machine.call("primitiveGSMDecode", nil, decoder, Frames, bytes, 1, decoded, 1).failed())
            throw std::runtime_error{"the codec fails"};
}

void withLibrary(benchmark::State& state) {
    using Codec = std::unique_ptr<gsm_state, decltype(&gsm_destroy)>;
    const Codec encoder{gsm_create(), gsm_destroy};
    const Codec decoder{gsm_create(), gsm_destroy};
    Samples samples = speech();
    Samples decoded = speech();
    gsm_frame frames[Frames];
    for (auto _ : state) {
        // All the frames are encoded before the first is decoded, as the two primitive calls do.
        // Frame 2 starts at sample 320.
        for (int i = 0; i < Frames; ++i) gsm_encode(encoder.get(), &samples[i * FrameSamples], frames[i]);
        for (int i = 0; i < Frames; ++i) gsm_decode(decoder.get(), frames[i], &decoded[i * FrameSamples]);
    }
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    suite.add({"gsm/encode and decode", loop(throughPrimitives), "libgsm", loop(withLibrary), within(1.2)});
}

}  // namespace gorvel::bench
