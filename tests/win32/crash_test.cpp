// Faults in native code.
#include <map>
#include <regex>

#include "tests/win32/program_fixture.h"

namespace gorvel::test {
namespace {

using Crash = Program;

constexpr int AccessViolation = static_cast<int>(0xC0000005);

// The processor's registers, as the rows after the exception give them.
std::string registerRows(bool is64Bit) {
    const std::string word = is64Bit ? "[0-9A-F]{16}" : "[0-9A-F]{8}";
    std::string rows;
    const auto row = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            rows += std::string(name) + ":" + word + (name == *(names.end() - 1) ? "\n" : "\t");
    };
    if (is64Bit) {
        row({"RAX", "RBX", "RCX", "RDX"});
        row({"RSI", "RDI", "RBP", "RSP"});
        row({"R8", "R9", "R10", "R11"});
        row({"R12", "R13", "R14", "R15"});
        row({"RIP", "EFL"});
    } else {
        row({"EAX", "EBX", "ECX", "EDX"});
        row({"ESI", "EDI", "EBP", "ESP"});
        row({"EIP", "EFL"});
    }
    return rows;
}

// Every "NAME:HEX" and "FP Name: HEX" of a report, by name.
std::map<std::string, uint64_t> valuesIn(const std::string& report) {
    std::map<std::string, uint64_t> values;
    const std::regex pair{"(\\b[A-Z][A-Z0-9]*|FP [A-Za-z]+|Exception addr): *([0-9A-F]+)\\b"};
    for (auto match = std::sregex_iterator(report.begin(), report.end(), pair);
         match != std::sregex_iterator{}; ++match)
        values.try_emplace((*match)[1], std::stoull((*match)[2], nullptr, 16));
    return values;
}

TEST_F(Crash, EachAppendsAReportWithTheImagesStack) {
    const bool is64Bit = is64BitProgram(installation.program());
    const std::string address = is64Bit ? "[0-9A-F]{16}" : "[0-9A-F]{8}";
    const std::string zeros(is64Bit ? 14 : 6, '0');
    saveImage([] { aid("primitiveWriteToAddress", 0x10); });
    auto process = start();
    const std::string box = answerBox(process, "Gorvel fatal error", "OK");
    EXPECT_THAT(box, ContainsRegex("Sorry but the VM has crashed.\n\nException code: C0000005\n"
                                   "Exception address: " +
                                   address + "\n"));
    EXPECT_THAT(box, HasSubstr("Primitive index: 117\n\nThis information will be stored in the file\n" +
                               pathOf("crash.dmp") + "\nwith a complete stack dump"));
    EXPECT_EQ(process.wait(), AccessViolation);
    EXPECT_EQ(process.output(), "") << "the stack goes to the report, and the exit handler does not run";

    const std::string report = readTextFile(installation / "crash.dmp");
    EXPECT_THAT(report, testing::MatchesRegex("-{69}\n[^\n]+\n\n"
                                              "Exception code: C0000005\nException addr: " +
                                              address + "\nAccess violation \\(write access\\) at " + zeros +
                                              "10\n" + registerRows(is64Bit) +
                                              "FP Control: [0-9A-F]{8}\nFP Status:  [0-9A-F]{8}\n"
                                              "FP Tag:     [0-9A-F]{8}\n"
                                              "\nCurrent byte code: [0-9]+\nPrimitive index: 117\n"
                                              "Stack dump follows:\n\n.*" +
                                              MainFrame + ".*\n\n"));

    // The values are the fault's own, and come from the save areas of the program's width.
    auto values = valuesIn(report);
    const std::string pc = is64Bit ? "RIP" : "EIP";
    const std::string sp = is64Bit ? "RSP" : "ESP";
    EXPECT_EQ(values[pc], values["Exception addr"]);
    EXPECT_NE(values[pc], 0);
    EXPECT_NE(values[sp], 0);
    EXPECT_EQ(values[sp] % sizeof(uint32_t), 0);
    constexpr uint64_t AlwaysSet = 0x0002, InterruptsEnabled = 0x0200, HighestFlag = 0x200000;
    EXPECT_EQ(values["EFL"] & (AlwaysSet | InterruptsEnabled), AlwaysSet | InterruptsEnabled);
    EXPECT_LE(values["EFL"], 2 * HighestFlag - 1);
    // The program runs with every floating-point exception masked, and nothing in the unit's stack: the
    // 32-bit area has two bits of tag for each register, 3 when it is empty, and the 64-bit one a bit that is
    // set when it is in use.
    constexpr uint64_t Masks = 0x3F, AlwaysOne = 0x40, Pending = 0x80, StackTop = 0x3800;
    EXPECT_EQ(values["FP Control"] & (Masks | AlwaysOne), Masks | AlwaysOne);
    EXPECT_EQ(values["FP Status"] & (Pending | StackTop), 0);
    EXPECT_EQ(values["FP Tag"] & 0xFFFF, is64Bit ? 0x0000 : 0xFFFF);

    // Headless, there is no box to answer.
    EXPECT_EQ(run({.arguments = {"-headless"}}).status, AccessViolation);
    const std::string both = readTextFile(installation / "crash.dmp");
    EXPECT_THAT(both, StartsWith(report + "-----"));
}

// The trap primitives answer whether the unit went on with every exception masked and the masked result.
TEST_F(Crash, AFloatingPointTrapIsMaskedAndResumed) {
    saveImage([] {
        show("overflow", aid("primitiveOverflowWithTrap"));
        for (int fault = 1; fault <= 4; ++fault) show(fault, aid("primitiveTrapInUnit", fault));
    });
    const Outcome outcome = run();
    EXPECT_EQ(outcome.output,
              "overflow true\n"
              "1 true\n"  // SSE, division by zero
              "2 true\n"  // SSE, invalid operation
              "3 true\n"  // x87, division by zero
              "4 true\n"  // x87, invalid operation
                  + ShutDown);
    EXPECT_EQ(outcome.status, 0);
}

}  // namespace
}  // namespace gorvel::test
