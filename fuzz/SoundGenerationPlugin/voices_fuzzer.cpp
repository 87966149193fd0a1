// Any voice or reverb, with arrays that may be one and the same object. A refusal must change nothing. A
// stray index is caught by the checks that spans have in this build.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "tests/plugins/SoundGenerationPlugin/voices.h"
#include "tests/support/machine.h"
#include "tests/support/utilities/tones.h"

using namespace gorvel::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Machine machine{"SoundGenerationPlugin"};
    FuzzedDataProvider input{data, size};
    const auto between = [&](int32_t least, int32_t most) {
        return input.ConsumeIntegralInRange(least, most);
    };
    // The bound is picked first, so that small numbers come as often as those of fixed-point or
    // full size.
    const auto number = [&] {
        const int32_t bound = input.PickValueInArray({20, 20 * LoopOne, 20 * One, gorvel::MaxSmallInteger});
        return between(-bound, bound);
    };
    // With just two arrays to draw from, the fields of a voice and the buffer often share one.
    const Handle arrays[] = {Machine::make(tone(0.3, 16, 32767)),
                             Machine::make(std::vector{1, 0, 3, 2, 8, 4, 2, 2})};
    const auto array = [&] { return arrays[between(0, 1)]; };

    // All five are built before one is chosen, so their draws are made whichever kind is run.
    const std::pair<const char*, FieldValues> kinds[] = {
        {"primitiveMixFMSound", fmVoice(array(), 16, One, between(0, 1), One)},
        {"primitiveMixLoopedSampledSound", loopedVoice(array(), array(), 16, 5, 1500)},
        {"primitiveMixPluckedSound", pluckedVoice(array(), 16, 3 * One)},
        {"primitiveMixSampledSound", sampledVoice(array(), 16, 5 * One)},
        {"primitiveApplyReverb",
         with(reverb({0, 0, 0}, {One, -One, 9}, 16), {{TapDelays, array()}, {LeftLine, array()}})},
    };
    const int kind = between(0, std::size(kinds) - 1);
    auto [function, fields] = kinds[kind];
    const Handle buffer = array();
    const int start = between(0, 3);
    const int count = between(-1, 9);
    // Reverb, kind 4, takes no pair of trailing numbers and has the count last instead of first.
    Literals operands =
        kind == 4 ? Literals{buffer, start, count} : Literals{count, buffer, start, number(), number()};
    // What is left of the input overwrites fields one by one, and a later value for the same field
    // wins. Each turn uses up input, so the loop ends.
    while (input.remaining_bytes() > 0) {
        const int field = between(Volume, LoopedIncrement);
        fields[field] = number();
    }

    const Handle object = Machine::make(soundObject(fields));
    // The sound object is the receiver and goes below the operands.
    operands.insert(operands.begin(), object);
    // One array around both lets a single comparison cover the object with its fields and the
    // buffer.
    const Handle everything = Machine::make(arrayOf({object, buffer}));
    const Literal before = everything.literal();
    if (machine.callWith(function, operands).failed() && everything.literal() != before) std::abort();
    return 0;
}
