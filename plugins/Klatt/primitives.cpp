// Klatt: synthesises one frame of speech. The receiver holds all of the synthesiser's state.
#include "gorvel/module.h"
#include "synthesiser.h"

namespace gorvel::klatt {
namespace {

// Synthesises one frame on a local copy of the receiver's state, writing the samples straight into
// the caller's buffer. The enumerators are the receiver's field numbers, and forEachRunningField()
// pairs them with members of KlattState. That one list drives both loading and storing, so a field
// added to it travels both ways. The cascade count, frame length and sample rate are only read.
enum class KlattField {
    ResonatorArray,
    Pitch = 2,
    PeriodLength,
    Position,
    OpenLength,
    ModulationPoint,
    PulseA,
    PulseB,
    PulseX1,
    PulseX2,
    PulseDecay,
    PulseOffset,
    LastParallelSource,
    LastGlottalSample,
    Noise,
    PeriodCount,
    SampleCount,
    Seed,
    CascadeCount,
    SamplesPerFrame,
    SampleRate,
    FieldCount,
};
using enum KlattField;

// The numbers that a frame changes.
void forEachRunningField(KlattState& state, auto visit) {
    visit(Pitch, state.pitch);
    visit(PeriodLength, state.periodLength);
    visit(Position, state.position);
    visit(OpenLength, state.openLength);
    visit(ModulationPoint, state.modulationPoint);
    visit(PulseA, state.pulse.a);
    visit(PulseB, state.pulse.b);
    visit(PulseX1, state.pulse.x1);
    visit(PulseX2, state.pulse.x2);
    visit(PulseDecay, state.pulse.decay);
    visit(PulseOffset, state.pulse.offset);
    visit(LastParallelSource, state.lastParallelSource);
    visit(LastGlottalSample, state.lastGlottalSample);
    visit(Noise, state.noise);
    visit(PeriodCount, state.periodCount);
    visit(SampleCount, state.sampleCount);
    visit(Seed, state.seed);
}

// The type of the state member picks the overload, so changing a member's type also changes what
// its field must hold.
void read(Value value, float& number) { number = static_cast<float>(value.floatValue()); }
void read(Value value, int32_t& number) { number = value.smallInteger(); }

Value objectFor(float number) { return newFloat(number); }
Value objectFor(int32_t number) { return Value::fromSmallInteger(number); }

// Frame, sample buffer, index of the first sample.
void primitiveSynthesizeFrameIntoStartingAt() {
    const Call call{3};
    const Fields fields = call.receiver().fields();
    // Slot 1 is skipped, so FieldCount is 22, and the receiver must have exactly that many fields.
    require(fields.size() == static_cast<size_t>(FieldCount));
    auto* resonators = firstOf(fields[ResonatorArray].words<Resonators>());
    const auto* frame = firstOf(call[0].words<const Frame>());
    const auto samples =
        slice(call[1].words<Sample>(), call[2].smallInteger(), fields[SamplesPerFrame].smallInteger());
    KlattState state{};
    forEachRunningField(state, [&](KlattField field, auto& number) { read(fields[field], number); });
    state.cascadeCount = fields[CascadeCount].smallInteger();
    // At least 1, because the glottis divides the sample count by the rate to get the time in
    // seconds.
    state.sampleRate = fields[SampleRate].smallInteger(1);
    // Has to come before the resonator and frame pointers are followed.
    if (failed()) return;

    state.resonators = *resonators;
    klattSynthesizeFrame(state, *frame, samples);
    *resonators = state.resonators;

    // Storing a float creates an object, which may set off a collection, so the receiver is held
    // in a GcSafe. The raw pointers taken above must not be used from here on.
    const GcSafe receiver{call.receiver()};
    forEachRunningField(state,
                        [&](KlattField field, auto number) { receiver.set(field, objectFor(number)); });
    call.answerReceiver();
}

}  // namespace

GORVEL_MODULE(Klatt, "Klatt 5 September 2002 (i)", GORVEL_ROW(primitiveSynthesizeFrameIntoStartingAt))

}  // namespace gorvel::klatt
