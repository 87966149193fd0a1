// Faults in native code.
#include "tests/win32/program_fixture.h"

namespace gorvel::test {
namespace {

using Crash = Program;

constexpr int AccessViolation = static_cast<int>(0xC0000005);

TEST_F(Crash, EachAppendsAReportWithTheImagesStack) {
    saveImage([] { aid("primitiveWriteToAddress", 0x10); });
    auto process = start();
    const std::string box = answerBox(process, "Gorvel fatal error", "OK");
    EXPECT_THAT(box, HasSubstr("Sorry but the VM has crashed.\n\nException code: C0000005\n"));
    EXPECT_THAT(box, HasSubstr("Primitive index: 117\n\nThis information will be stored in the file\n" +
                               pathOf("crash.dmp") + "\nwith a complete stack dump"));
    EXPECT_EQ(process.wait(), AccessViolation);
    EXPECT_EQ(process.output(), "") << "the stack goes to the report, and the exit handler does not run";

    const std::string report = readTextFile(installation / "crash.dmp");
    EXPECT_THAT(report, testing::MatchesRegex(
                            "-{69}\n[^\n]+\n\n"
                            "Exception code: C0000005\nException addr: [0-9A-F]{16}\n"
                            "Access violation \\(write access\\) at 0{14}10\n"
                            "RAX:[0-9A-F]{16}\tRBX:.*\nRIP:[0-9A-F]{16}\tEFL:[0-9A-F]+\n"
                            "FP Control: [0-9A-F]{8}\nFP Status:  [0-9A-F]{8}\nFP Tag:     [0-9A-F]{8}\n"
                            "\nCurrent byte code: [0-9]+\nPrimitive index: 117\n"
                            "Stack dump follows:\n\n.*" +
                            MainFrame + ".*\n\n"));

    // Headless, there is no box to answer.
    EXPECT_EQ(run({.arguments = {"-headless"}}).status, AccessViolation);
    const std::string both = readTextFile(installation / "crash.dmp");
    EXPECT_THAT(both, StartsWith(report + "-----"));
}

TEST_F(Crash, AFloatingPointTrapIsMaskedAndResumed) {
    saveImage([] { show(aid("primitiveOverflowWithTrap")); });
    const Outcome outcome = run();
    EXPECT_EQ(outcome.output, "true\n" + ShutDown);
    EXPECT_EQ(outcome.status, 0);
}

}  // namespace
}  // namespace gorvel::test
