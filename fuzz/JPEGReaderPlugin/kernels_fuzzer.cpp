// Takes a block through the three stages, with tables, stream and component made of any bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include "tests/support/machine.h"

using namespace gorvel::test;

namespace {

// Mostly small, since that is where the code has something to do.
int32_t number(FuzzedDataProvider& input) {
    // 250 of 256 draws give 0 to 4. The others can be any SmallInteger, which tests the range
    // checks.
    if (input.ConsumeIntegral<uint8_t>() < 250) return input.ConsumeIntegralInRange(0, 4);
    return input.ConsumeIntegralInRange(gorvel::MinSmallInteger, gorvel::MaxSmallInteger);
}

std::vector<uint32_t> words(FuzzedDataProvider& input, size_t count) {
    std::vector<uint32_t> all(count);
    // An exhausted provider gives 0, so the vector still has the length asked for.
    for (uint32_t& word : all) word = input.ConsumeIntegral<uint32_t>();
    return all;
}

std::vector<uint32_t> table(FuzzedDataProvider& input) {
    std::vector<uint32_t> entries(input.ConsumeIntegralInRange(0, 20));
    // The upper byte of an entry comes from number() and the lowest from the input: 3 and 0x12
    // make 0x03000012. The shift drops all but the low eight bits of a large number.
    for (uint32_t& entry : entries)
        entry = static_cast<uint32_t>(number(input)) << 24 | input.ConsumeIntegral<uint8_t>();
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enum { BlocksField = 4, ComponentFieldCount = 11 };
    static const Machine machine{"JPEGReaderPlugin"};
    FuzzedDataProvider input{data, size};
    Literals fields(ComponentFieldCount);
    // Fills each field with a number first. The one for the blocks is replaced below by a real
    // array, without which the stages would find no samples.
    for (Literal& field : fields) field = number(input);
    const auto scan = input.ConsumeBytes<uint8_t>(input.ConsumeIntegral<uint8_t>());
    const Literal stream =
        instanceOf("Stream5", {scan, number(input), scan.size(), number(input), number(input)});
    const auto dcTable = table(input);
    const auto acTable = table(input);
    const Literal pixels = zeroWords(input.ConsumeIntegralInRange(0, 300));
    const int32_t mask = number(input);

    const Handle block = Machine::make(words(input, 64));
    // The first block is the object that the decoder fills and the transform works on, so the
    // colour conversion sees what those two left in it.
    fields[BlocksField] = arrayOf({block, words(input, 64)});
    const Handle component = Machine::make(instanceOf("Component", fields));
    // The calls follow the order of real decoding. Their answers are ignored, as odd data may well
    // be refused, and it is left to the sanitizers to find a fault.
    machine.call("primitiveDecodeMCU", nil, block, component, dcTable, acTable, stream);
    machine.call("primitiveIdctInt", nil, block, words(input, 64));
    machine.call("primitiveColorConvertGrayscaleMCU", nil, component, pixels, words(input, 3), mask);
    machine.call("primitiveColorConvertMCU", nil, arrayOf({component, component, component}), pixels,
                 words(input, 3), mask);
    return 0;
}
