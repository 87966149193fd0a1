// Every numbered primitive of the core, on operands of every kind. The fixture checks the stack after each
// call.
#include <random>
#include <set>

#include "tests/support/module_test.h"
#include "tests/support/test_host.h"

namespace gorvel::test {
namespace {

// Throws random operands at the numbered primitives and asks only that no call throws and the heap
// stays sound; whether a call succeeds or fails doesn't matter. A second test calls the numbers
// that have no code and expects failure. The operands come from one list of literals, which
// includes range limits, empty objects and objects with too few or unsuitable fields.
constexpr uint32_t PrimitiveCount = 700;
constexpr size_t MostOperands = 7;

// These end the program, write a file, or go on in another frame or process if they succeed. Programs test
// them.
const std::set<uint32_t> LeftOut{83, 84, 86, 97, 100, 113, 114, 118, 247};

Literals operandsOfEveryKind() {
    return {nil,
            true,
            0,
            1,
            2,
            -1,
            256,
            MaxSmallInteger,
            MinSmallInteger,
            0xFFFFFFFFU,
            -(int64_t{1} << 40),
            1.5,
            "",
            "abc",
            character('a'),
            zeroWords(0),
            zeroWords(100),
            arrayOf({}),
            arrayOf({1, 2, 3}),
            arrayOf(Literals(8, 1)),
            arrayOf(Literals(300, 1)),
            pointOf(1, 2),
            formOf(2, 2, 32),
            instanceOf("Stream", {"abc", 0, 3}),
            instanceOf("WeakArray", {nil}),
            instanceOf("Semaphore", {nil, nil, nil}),
            instanceOf("StackChunk", {1, 0, 0, 1, nil}),
            instanceOf("Closure", {3}),
            instanceOf("CompiledMethod", {nil, nil, nil}),
            instanceOf("Process", Literals(8)),
            instanceOf("Object")};
}

GORVEL_MODULE_SUITE(EveryPrimitive, "");

TEST_P(EveryPrimitive, KeepsToTheProtocolWhateverItIsGiven) {
    hostState.clock.milliseconds = 0;  // Waiting then takes no time.
    const Literals kinds = operandsOfEveryKind();
    // The fixed seed makes a failing run repeatable, as long as the list of kinds and the number
    // of tries stay the same.
    std::mt19937 random{1};
    for (uint32_t index = 0; index < PrimitiveCount; ++index) {
        if (LeftOut.contains(index)) continue;
        const bool hasCode = index < 256 || (index >= 570 && index <= 573);
        // Collecting at every allocation makes a call far slower, hence 8 tries instead of 400.
        // Numbers without code get two.
        const int tries = !hasCode ? 2 : collectsAtEveryAllocation() ? 8 : 400;
        for (int i = 0; i < tries; ++i) {
            // Short lists come up most often.
            Literals operands(1 + std::min(random() % MostOperands, random() % MostOperands));
            // The smaller of two draws favours short lists: one operand comes up in 13 of 49
            // cases, seven in 1 of 49.
            for (Literal& operand : operands) operand = kinds[random() % kinds.size()];
            ASSERT_NO_THROW(callNumberedWith(index, operands)) << index << " on " << arrayOf(operands);
        }
        if (hasCode) {
            // Checked once per primitive, so a fault may stem from any of its tries.
            ASSERT_EQ(heapFault(), "") << "after primitive " << index;
        }
    }
}

TEST_P(EveryPrimitive, ThatHasNoCodeOrModuleFails) {
    // Both ends of a range are included. The last one stops at PrimitiveCount - 1 and has to move
    // with it.
    const std::pair<uint32_t, uint32_t> gaps[] = {{0, 0},     {19, 39},   {68, 69},   {80, 80},   {96, 96},
                                                  {120, 120}, {123, 123}, {150, 164}, {167, 194}, {197, 229},
                                                  {234, 246}, {248, 249}, {255, 255}, {520, 569}, {574, 699}};
    for (const auto& [first, last] : gaps)
        for (uint32_t index = first; index <= last; ++index) EXPECT_EQ(callNumbered(index), failure) << index;
}

}  // namespace
}  // namespace gorvel::test
