// The Machine itself: values there and back, handles, and the checks that guard every other test.
#include <gmock/gmock.h>

#include <limits>
#include <thread>

#include "core/interpreter/interrupts.h"
#include "gorvel/module.h"
#include "tests/support/module_test.h"

#ifndef _WIN32
#include "tests/support/test_host.h"
#endif

namespace gorvel::test {
namespace {

constexpr uint32_t AtPut = 61;
constexpr uint32_t Copy = 148;

GORVEL_MODULE_SUITE(Machines, "FloatArrayPlugin");

// Stores each value into a one-slot array. The primitive answers what it stored, so the value
// makes the journey into the heap and back.
TEST_P(Machines, EveryKindOfValueComesBackAsItWent) {
    const Literal values[] = {
        nil,
        false,
        -(1 << 30),
        1 << 30,
        std::numeric_limits<int64_t>::min(),
        std::numeric_limits<uint64_t>::max(),
        -0.0,
        "",
        "text",
        symbol("at:put:"),
        character('x'),
        global("Point class"),
        std::vector<int16_t>{-1, 2, 3},
        std::vector{1.5F},
        formOf(33, 2, -1),
        instanceOf("Point", {1}),
        instanceOf("Novelty", Literals(300, 7)),
        arrayOf({pointOf(1, 2.5), byteObject("Novelty", std::string(300, 'x')), global("Novelty")}),
    };
    for (const Literal& value : values) {
        const Handle answer = callNumbered(AtPut, arrayOf({nil}), 1, value);
        // Collecting between the call and the comparisons shows that a handle still reaches its
        // object afterwards.
        collectGarbage();
        EXPECT_EQ(answer.literal(), value);
        EXPECT_EQ(answer, value);
        // The same value inside an array must compare unequal, so the checks above cannot pass
        // merely because equality accepts everything.
        EXPECT_NE(answer, arrayOf({value}));
    }
    // An empty array has no slot 1, so the primitive fails, and reading an integer from that
    // failure throws.
    EXPECT_EQ(callNumbered(AtPut, arrayOf({}), 1, 1), failure);
    EXPECT_THROW(callNumbered(AtPut, arrayOf({}), 1, 1).integer(), std::logic_error);
}

TEST_P(Machines, HandlesKeepIdentityWhileObjectsMove) {
    std::vector<Handle> points;
    for (int i = 0; i < 1000; ++i) points.push_back(make(pointOf(i, "y")));
    const Handle cycle = make(arrayOf({nil, points[999]}));
    // Slot 0 now holds the array itself, so the comparisons below have to cope with a cycle.
    cycle.set(0, cycle);

    const Handle copy = callNumbered(Copy, cycle);
    EXPECT_NE(copy, cycle);
    // The copy is shallow: its slot 0 holds the original array, not the copy.
    EXPECT_EQ(copy, arrayOf({cycle, points[999]}));
    EXPECT_EQ(copy[1], pointOf(999, "y"));
    EXPECT_EQ(cycle.literal(), arrayOf({cycle, pointOf(999, "y")}));
}

TEST_P(Machines, ModulesAreFoundByNameAndUnloadedBetweenTests) {
    constexpr uint32_t LoadedModuleName = 573;
    // Asked before anything here looks into a module: nil for the first one shows that none is
    // left from an earlier test.
    EXPECT_TRUE(callNumbered(LoadedModuleName, nil, 1).isNil());
    EXPECT_THAT(exported<const char*()>("getModuleName")(), testing::StartsWith("FloatArrayPlugin"));
    EXPECT_THROW(call("primitiveMisspelt"), std::logic_error);
    EXPECT_FALSE(loadModule("Missing"));
}

TEST_P(Machines, SignalsFromAnotherThreadAreCounted) {
    const TestSemaphore quiet = newSemaphore();
    const TestSemaphore busy = newSemaphore();
    std::thread signaller{[&] {
        for (int i = 0; i < 3; ++i) core::queueSemaphoreSignal(busy.index);
    }};
    EXPECT_TRUE(waitForSignal(busy));
    signaller.join();
    // Three signals were sent and the wait took one. After the join the other two have surely been
    // queued, so 2 remain.
    EXPECT_EQ(takeSignals(busy), 2);
    EXPECT_FALSE(waitForSignal(quiet, 0));
}

#ifndef _WIN32
TEST_P(Machines, APrimitiveThatBreaksTheProtocolIsCaught) {
    // Each call pushes a receiver and one argument, 2 items, and success should leave 1. Doing
    // nothing leaves 2, off by 1; dropping one and failing leaves 1 instead of 2, off by -1. The
    // third culprit keeps the depth but puts nil where the argument was.
    const std::pair<const char*, Primitive> culprits[] = {
        {"succeeded with the stack off by 1", [] {}},
        {"failed with the stack off by -1", [] { vm->dropStackItems(1), fail(); }},
        {"failed, but changed the stack", [] { vm->dropItemsThenPush(1, vm->nilRef()), fail(); }},
        {"left the GC-safe stack unbalanced", [] { vm->pushGcSafeRef(vm->nilRef()), fail(); }},
    };
    auto& symbols = hostState.libraries.byPath["Culprits"].symbols;
    symbols["setInterpreter"] = reinterpret_cast<void*>(setInterpreter);
    for (const auto& [complaint, function] : culprits) {
        symbols[complaint] = reinterpret_cast<void*>(function);
        const std::string name = complaint;
        // The message is the function's name, a space and the complaint. Each culprit is named
        // after its complaint, so the text appears twice.
        EXPECT_THAT([&] { callIn("Culprits", name, nil, 1); },
                    testing::ThrowsMessage<std::logic_error>(name + " " + name));
    }
}
#endif

}  // namespace
}  // namespace gorvel::test
