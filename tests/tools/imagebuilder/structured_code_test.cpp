// Structured code and the kernel, run on the real core.
#include <gmock/gmock.h>

#include "core/interpreter/interrupts.h"
#include "tests/support/program_test.h"
#include "tests/support/utilities/files.h"
#include "tools/imagebuilder/globals.h"

namespace gorvel::test {
namespace {

// The lambdas run while the image is built and record code, which the core then runs; the tests
// compare what that code reports. An Expr or Variable therefore stands for a value of the later
// run. A C++ loop or test is settled during building, while forRange and ifTrue become part of the
// program.
GORVEL_PROGRAM_SUITE(Programs);

TEST_P(Programs, ReportEveryKindOfValueFromEveryKindOfFile) {
    const Literals values{nil,
                          true,
                          -5,
                          int64_t{1} << 40,
                          0.1,
                          "",
                          "two\nlines",
                          symbol("s"),
                          character('c'),
                          global("Form class"),
                          global("Form"),
                          zeroBytes(5000),
                          std::vector{1.5F},
                          formOf(2, 2, 32)};
    image.main([&] {
        for (const Literal& value : values) report(value);
    });
    // The second file differs in byte order, base address, prefix and header size, yet must report
    // the same values.
    const FileOptions files[] = {
        {}, {.byteOrder = std::endian::big, .base = 0x7000'0000, .prefixSize = 512, .headerSize = 80}};
    for (const FileOptions& options : files) EXPECT_EQ(runProgram(image, options).report, values);
}

TEST_P(Programs, ComputeWithVariablesConditionsAndLoops) {
    image.define("SmallInteger", "fibonacci", [](Expr self) {
        // answer() leaves the whole method, which ends the recursion at 1 and 0.
        ifTrue(self < 2, [&] { answer(self); });
        answer((self - 1).send("fibonacci") + (self - 2).send("fibonacci"));
    });
    const Literals results = reportOf([] {
        report(Expr{15}.send("fibonacci"));
        Variable digits = 0;
        forRange(
            9, 1,
            [&](Expr i) {
                // 9 is taken, 8 is not, 7 is excluded, 6 is not, 5 is taken, 4 is taken for its
                // square 16, and 3 is taken; at 2 the square is 4 and the loop is left. That makes
                // 9543.
                const Variable square = i * i;
                ifTrue(square < 5, [] { leaveLoop(); });
                ifTrue((i % 2 == 1 && !(i == 7)) || square == 16, [&] { digits = digits * 10 + i; });
            },
            -1);
        report(digits);
        // "/" keeps the fraction, 3.5, and div rounds downwards, so -7 gives -4 and not -3.
        report(newArrayOf(
            {digits > 0 && digits < 0, !digits.isNil(), Expr{7} / 2, Expr{-7}.div(2), Expr{12} >> 2}));
        report(choose(Expr{"ab"}.send(",", "c") == "abc", Expr{"hello"}.send("copyFrom:to:", 2, 3), nil));
    });
    EXPECT_EQ(results, (Literals{610, 9543, arrayOf({false, true, 3.5, -4, 3}), "el"}));
}

TEST_P(Programs, BlocksShareWhatChangesAndCopyWhatDoesNot) {
    const Literals results = reportOf([] {
        Variable total = pointOf(0, 0);
        const Variable adders = newObject("Array", 3);
        forRange(1, 3, [&](Expr i) {
            adders.atPut(i, block([&](Expr factor) {
                             // The inner block assigns total, which the outer block and main must
                             // see, while i keeps its own value in each adder. The first
                             // coordinate goes 0, 100, 300, 600, and the inner assignment makes
                             // the second 1.
                             block([&] { total = total.field(0).send("@", 1); })();
                             total.setField(0, total.field(0) + i * factor);
                         }));
        });
        adders.send("do:", block([](Expr adder) { adder(100); }));
        report(total);
    });
    EXPECT_EQ(results, Literals{pointOf(600, 1)});
}

TEST_P(Programs, AReturnFromHomeRunsWhatIsEnsured) {
    image.defineClass("Finder");
    image.defineClass("Doubler", {}, "Finder");
    image.define("Finder", "firstEvenOf:", [](Expr, Expr numbers) {
        // answerFromHome() returns from firstEvenOf:, across do: and ensure:, and the ensured
        // block runs on the way. With {1, 4, 6} it answers 4 without looking at 6, and Doubler
        // makes it 8. With {1} the block ends normally and answer(0) is reached.
        const Expr test = block([](Expr n) { ifTrue(n % 2 == 0, [&] { answerFromHome(n); }); });
        block([&] { numbers.send("do:", test); }).send("ensure:", block([] { report("ensured"); }));
        answer(0);
    });
    image.define("Doubler",
                 "firstEvenOf:", [](Expr, Expr numbers) { return 2 * sendSuper("firstEvenOf:", {numbers}); });
    const Literals results = reportOf([] {
        report(newObject("Doubler").send("firstEvenOf:", arrayOf({1, 4, 6})));
        report(newObject("Doubler").send("firstEvenOf:", arrayOf({1})));
    });
    EXPECT_EQ(results, (Literals{"ensured", 8, "ensured", 0}));
}

TEST_P(Programs, ChooseWhatAFailedPrimitiveMeans) {
    image.main([] {
        report(primitive(1, 3, 4).orElse(0));
        // With neither orElse() nor orStop(), the failure is an ordinary value that can be
        // reported.
        report(primitive(1, 3, nil));
        report(named("Missing", "primitiveAnything").orElse("instead"));
        // Comes last because it ends the program, with status -1 and a trace in the output.
        primitive(1, 3, nil).orStop();
    });
    const ProgramResult result = runProgram(image);
    EXPECT_EQ(result.report, (Literals{7, failure, "instead"}));
    EXPECT_EQ(result.status, -1);
    EXPECT_THAT(result.output, testing::ContainsRegex("'primitiveFailed'.*>>error:.*UndefinedObject>>main"));
}

TEST_P(Programs, ProcessesShareTheOneTimer) {
    // All three delays count from 1000, so the processes wake in order of duration, not of
    // forking.
    hostState.clock.milliseconds = 1000;
    const Literals results = reportOf([] {
        const Variable done = newSemaphore();
        for (const int duration : {300, 100, 200})
            block([&] {
                delay(duration);
                report(milliseconds());
                done.send("signal");
            }).send("fork");
        // Main waits once for each process, or it could end before they have reported.
        forRange(1, 3, [&](Expr) { done.send("wait"); });
    });
    EXPECT_EQ(results, (Literals{1100, 1200, 1300}));
}

TEST_P(Programs, WaitForExternalSemaphores) {
    // Takes the first place, so that ready is not simply the first semaphore.
    image.addExternalSemaphore();
    const ExternalSemaphore ready = image.addExternalSemaphore();
    hostState.input.whenPolled = [&] {
        // Signals only once the core has waited for input, so the signal has to wake an idle
        // program.
        if (!hostState.input.waitedMicroseconds.empty()) core::queueSemaphoreSignal(ready.index);
    };
    EXPECT_EQ(reportOf([&] { report(Expr{ready.semaphore}.send("wait").is(ready.semaphore)); }),
              Literals{true});
}

TEST_P(Programs, CallAssembledMethods) {
    Assembler addToBox{{"amount"}};
    // Run as a closure, self is the closure: its field 1 is the copied box, and field 0 of that is
    // the sum.
    addToBox.load({"self", 1, 0}).load("amount").send("+").store({"self", 1, 0}).returnTop();

    Assembler sum;
    // makeClosure(1) takes the method and one copied value, the box, so the closure and this
    // method share one total.
    sum.push(0).makeBox().name("total").push(addToBox.method()).load("total").makeClosure(1).name("add");
    sum.label("again").load("self").push(0).send(">").jumpIfFalse("done");
    // The pop drops the answer of value:, so that the jump back finds the stack as deep as at
    // "again".
    sum.load("add").load("self").send("value:").pop();
    // self doubles as the counter, going from 100 down to 0.
    sum.load("self").push(1).send("-").popInto("self").jump("again");
    sum.label("done").load({"total", 0}).returnTop();
    image.define("Integer", "sumUpTo", sum);
    EXPECT_EQ(reportOf([] { report(Expr{100}.send("sumUpTo")); }), Literals{5050});
}

TEST_P(Programs, ShareGlobalsAmongFunctions) {
    const Global total{image, 1.5};
    const Global earlier{image};
    const Function add{image, "add", [&](Expr amount, Expr times) {
                           earlier = total;
                           total += amount * times;
                       }};
    const Function both{image, "both", [&] { return newArrayOf({earlier, total}); }};
    // The outer parentheses keep the macro from splitting its argument at the commas.
    EXPECT_THROW((Function{image, "both", [] {}}), std::logic_error);
    const Literals results = reportOf([&] {
        add(2, 3);
        add(0.25, 4);
        report(both());
    });
    // The first call makes total 1.5 + 2 * 3 = 7.5; the second keeps that in earlier and makes 7.5
    // + 0.25 * 4 = 8.5.
    EXPECT_EQ(results, Literals{arrayOf({7.5, 8.5})});
}

TEST_P(Programs, ResumeFromTheirSnapshot) {
    const ScratchDirectory directory;
    // The snapshot goes to this path, and directory must last until the file has been run.
    const std::string path = hostState.imageName = directory / "saved.image";
    const Literals results = reportOf([] {
        const Variable kept = Expr{1.5} * 3;
        report(snapshot());
        delay(1);
        report(kept);
    });
    EXPECT_EQ(results, (Literals{false, 4.5}));
    // The saved file resumes inside snapshot(), which now answers true, and kept still holds the
    // 4.5 computed before saving.
    EXPECT_EQ(runImageFile(path).report, (Literals{true, 4.5}));
}

}  // namespace
}  // namespace gorvel::test
