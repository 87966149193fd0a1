// Fatal errors, and the stack that they print.
#include <gmock/gmock.h>

#include <regex>

#include "core/memory/heap.h"
#include "tests/core/fatal_images.h"
#include "tests/support/program_test.h"

namespace gorvel::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

struct FatalErrors : ProgramTest {
    // What follows the title of the stack.
    std::string printedStack() {
        // `result` has to be a named variable that lives until the return, since the match holds
        // iterators into its output; the suffix is copied into the returned string.
        const ProgramResult result = runProgram(image);
        EXPECT_EQ(result.status, -1);
        std::smatch title;
        EXPECT_TRUE(std::regex_search(result.output, title, std::regex{"\n\nStack [0-9A-F]+\n"}))
            << result.output;
        return title.suffix();
    }
};
GORVEL_RUN_BOTH_WAYS(FatalErrors);

TEST_P(FatalErrors, PrintTheirMessageAndTheStack) {
    for (const auto& [message, doomed] : fatalImages()) {
        const ProgramResult result = runProgram(doomed);
        EXPECT_EQ(result.status, -1);
        EXPECT_THAT(result.output, StartsWith("\n" + std::string{message} + "\n\nStack "));
        EXPECT_THAT(result.output, HasSubstr("\n9\tSmallInteger(Integer)>>doom "));
        EXPECT_THAT(result.output, testing::EndsWith("\n3\tUndefinedObject>>start 3\n"));
    }
}

TEST_P(FatalErrors, EndlessRecursionRunsOutOfMemoryWithoutCreepingUpOnIt) {
    // The bound on full collections is meant for those that the growing stack causes, so forced
    // ones are turned off.
    setCollectAtEveryAllocation(false);
    image.define("Object", "descend", [](Expr self) { self.send("descend"); });
    image.main([](Expr self) { self.send("descend"); });
    // Whether one more copy of the stack fits, but not a doubled one, depends on the size of the heap.
    for (const uint64_t megabytes : {12, 15, 18, 21}) {
        hostState.memory.limit = megabytes << 20;
        EXPECT_THAT(runProgram(image).output, StartsWith("\nout of memory\n")) << megabytes;
        // A stack that grew by ever smaller steps near the limit would need a full collection for
        // each of them.
        ASSERT_LT(core::heap.statistics.fullCollections, 30) << megabytes;
    }
}

TEST_P(FatalErrors, TheStackShowsTheTopFramesSlotsAndEveryKindOfFrame) {
    Assembler top{{"message"}};
    // The slots are printed from the top down, so the expected text lists them in reverse. The
    // point, pushed last, also receives exitToDebugger.
    for (const Literal& slot :
         Literals{-5, nil, true, false, std::string(101, 'x'), global("Point"), pointOf(1, 2)})
        top.push(slot);
    image.define("Object", "doesNotUnderstand:", top.send(symbol("exitToDebugger"), 0).returnTop());
    // Point does not understand frob:, which puts a frame of the method above on top of this
    // block's frame.
    const Literal blockMethod =
        Assembler{{"x"}}.push(global("Point")).push(1).send("frob:").returnTop().method();
    image.main(Assembler{}
                   .temporaries({"a", "b"})
                   .push(blockMethod)
                   .makeClosure(0)
                   .push(0)
                   .send("value:")
                   .returnTop());

    // The String of 101 characters is cut to 100. Of the four frames only the top one shows its
    // slots, and the frame for doesNotUnderstand: adds the selector that was not found.
    EXPECT_EQ(printedStack(), "\ta Point\n\tclass Point\n\ta String '" + std::string(100, 'x') +
                                  "'\n\tfalse\n\ttrue\n\tnil\n\t=-5\n"
                                  "16\tPoint class(Object)>>doesNotUnderstand: 9 frob:\n"
                                  "12\t[] 4\n"
                                  "6\tUndefinedObject>>main 8\n"
                                  "3\tUndefinedObject>>start 3\n");
}

TEST_P(FatalErrors, AVeryDeepStackIsCutShort) {
    image.define("SmallInteger", "sink", [](Expr self) {
        // Stops at 0 with 20'001 frames of sink, about twice what gets printed.
        ifTrue(self == 0, [&] { self.send("exitToDebugger"); });
        (self - 1).send("sink");
    });
    image.main([] { Expr{20'000}.send("sink"); });
    const std::string stack = printedStack();
    // A frame is printed with one >>, thus two of the counted characters, so 10'000 frames are
    // shown before the dots.
    EXPECT_EQ(std::ranges::count(stack, '>'), 2 * 10'000);
    EXPECT_THAT(stack, testing::EndsWith("\n\t...\n"));
}

TEST_P(FatalErrors, ABrokenFrameLinkIsPointedOut) {
    image.define("Object", "stop", Assembler{}.load("self").send("exitToDebugger").returnTop());
    // Overwrites its own method slot, having pushed a copy of its frame link. The frames below are sound.
    Assembler vandal;
    // The places count from the top, which each load and push moves, so the order of these steps
    // decides where the 5 lands.
    vandal.load(Place::belowTop(1))
        .load(Place::belowTop(1))
        .push(5)
        .popInto(Place::belowTop(3))
        .push(7)
        .send("stop")
        .returnTop();
    image.define("Object", "vandal", vandal);
    image.main([](Expr self) { self.send("vandal"); });
    // The walk goes on past the bad link: main and start are printed as usual.
    EXPECT_EQ(printedStack(),
              "\t=7\n"
              "14\tSmallInteger(Object)>>stop 3\n"
              "9\tUndefinedObject(Object)>>vandal 9 BAD FP should be 11\n"
              "6\tUndefinedObject>>main 3\n"
              "3\tUndefinedObject>>start 3\n");
}

}  // namespace
}  // namespace gorvel::test
