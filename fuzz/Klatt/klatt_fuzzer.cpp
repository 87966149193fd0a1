// Any frame and any running state. The synthesiser must come to an end, and be able to store its state.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdlib>

#include "tests/plugins/Klatt/speaker.h"
#include "tests/support/machine.h"

using namespace gorvel::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Machine machine{"Klatt"};
    FuzzedDataProvider input{data, size};
    const auto between = [&](int32_t least, int32_t most) {
        return input.ConsumeIntegralInRange(least, most);
    };
    const auto anyFloat = [&] {
        // Either hundredths from -1 to 3, or any bit pattern, which includes infinities and NaN.
        return input.ConsumeBool() ? float(between(-100, 300)) / 100
                                   : std::bit_cast<float>(input.ConsumeIntegral<uint32_t>());
    };

    constexpr int Length = 40;
    const Handle speaker =
        Machine::make(newSpeaker(input.PickValueInArray({1, 800, 16000}), Length, between(-1, 9)));
    Frame frame = vowel();
    // Goes on until the input is used up, with one frame parameter or one speaker field changed in
    // each round. A later round may overwrite an earlier one.
    while (input.remaining_bytes() > 0) {
        const int field = between(Pitch, CascadeCount);
        // A speaker field keeps its kind: a Float gets another Float, anything else a
        // SmallInteger. So the call has no excuse to refuse the object for its classes.
        if (input.ConsumeBool())
            frame[between(Fundamental, input.ConsumeBool() ? Skew : Gain)] = anyFloat();
        else if (speaker[field].className() == "Float")
            speaker.set(field, double{anyFloat()});
        else
            speaker.set(field, between(gorvel::MinSmallInteger, gorvel::MaxSmallInteger));
    }
    // The buffer has 20 words for the Length of 40. Unlike in a test that allows refusals, a
    // failure here is itself the fault.
    if (machine.call("primitiveSynthesizeFrameIntoStartingAt", speaker, frame, zeroWords(Length / 2), 1)
            .failed())
        std::abort();
    return 0;
}
