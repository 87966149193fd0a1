// Any codec object, with any tables and any stream. A refusal must change nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "tests/support/machine.h"

using namespace gorvel::test;

// Builds one codec object from the input, calls one of the three primitives on it, and compares
// the object with its earlier state when the call fails. After a success nothing is compared, as
// the codec may then have changed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Machine machine{"ADPCMCodecPlugin"};
    FuzzedDataProvider input{data, size};
    const auto between = [&](int32_t least, int32_t most) {
        return input.ConsumeIntegralInRange(least, most);
    };
    const auto samples = [&](size_t count) {
        // ConsumeBytes gives fewer bytes than asked once the input runs out. The resize fills up
        // with zeros, so the object has two bytes for each sample however short the input is.
        auto bytes = input.ConsumeBytes<uint8_t>(2 * count);
        bytes.resize(2 * count);
        return Machine::make(wordObject("SoundBuffer", bytes));
    };

    const std::string function =
        input.PickValueInArray({"primitiveEncodeMono", "primitiveDecodeMono", "primitiveDecodeStereo"});
    const auto perChannel = [&](int least, int most) -> Literal {
        // The stereo primitive gets a pair of 16-bit numbers, so values drawn from the
        // SmallInteger range are cut to their low 16 bits.
        if (!function.ends_with("Stereo")) return between(least, most);
        return std::vector{int16_t(between(least, most)), int16_t(between(least, most))};
    };
    const int count = between(-1, 20);
    const Handle table = samples(90);
    // Half of the time the table itself serves as a buffer, so one object can stand in several
    // fields at once.
    const auto buffer = [&] { return input.ConsumeBool() ? table : samples(16); };
    const Handle codec = Machine::make(instanceOf(
        "Codec", {perChannel(gorvel::MinSmallInteger, gorvel::MaxSmallInteger), perChannel(-1, 89),
                  between(-1, 16), between(-1, 16), between(-1, 16), between(-2, 9), between(-1, 256),
                  between(-1, 9), between(-1, 4), input.ConsumeBytes<uint8_t>(between(0, 40)), buffer(),
                  buffer(), between(-1, 4), between(1, 6), table, samples(between(0, 32))}));

    const Literal before = codec.literal();
    if (machine.call(function, codec, count).failed() && codec.literal() != before) std::abort();
    return 0;
}
