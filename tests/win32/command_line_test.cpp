// The options and arguments that a command line gives.
#include "win32/command_line.h"

#include <gmock/gmock.h>

namespace gorvel::host {
namespace {

using Texts = std::vector<std::string>;

// A line that fails to parse is reported but does not stop the test, and the caller gets whatever
// had been filled in.
Options parsed(const std::string& line) {
    Options result;
    EXPECT_TRUE(parseCommandLine(line, result)) << line;
    return result;
}

// A count of zero or less gives an empty string.
std::string repeated(const std::string& text, int count) {
    std::string result;
    while (count-- > 0) result += text;
    return result;
}

TEST(CommandLine, IsSplitBetweenTheVmAndTheImage) {
    // The program's name opens the VM's list, and the image gets one empty argument when nothing
    // is left for it. Only spaces separate tokens, not tabs. A backslash keeps a quote inside its
    // token and stays there itself, while a closing quote ends the token even with no space after
    // it, so c stands alone. A dash token that hands over to the image, such as -service, is in
    // both lists.
    const struct {
        std::string line;
        Texts vm;
        Texts image;
    } cases[] = {
        {"", {""}, {""}},
        {R"("never closed)", {"never closed"}, {""}},
        {"vm   a.image  -headless   x ", {"vm"}, {"a.image", "-headless", "x"}},
        {"vm\ta", {"vm\ta"}, {""}},
        {R"(vm "" "a\" b"c)", {"vm"}, {"", R"(a\" b)", "c"}},
        {"vm -log:", {"vm", "-log:", ""}, {""}},
        {"vm -memory: 7", {"vm", "-memory:", "7"}, {""}},
        {"vm -browserWindow: - 12 a", {"vm", "-browserWindow:", "- 12"}, {"a"}},
        {"vm -service95 -service a", {"vm", "-service95", "-service"}, {"-service", "a"}},
    };
    for (const auto& [line, vm, image] : cases) {
        EXPECT_EQ(parsed(line).vmArguments, vm) << line;
        EXPECT_EQ(parsed(line).imageArguments, image) << line;
    }
}

TEST(CommandLine, AValueMayBeGluedToItsOption) {
    for (const char* line : {R"(vm -memory:64 -log:"my log" -service:name -browserWindow:-1234)",
                             R"(vm -memory: 64 -log:  "my log" -service: name -browserWindow: 4294966062)"}) {
        const Options result = parsed(line);
        EXPECT_EQ(result.memoryMegabytes, 64U);
        EXPECT_EQ(result.logFilePath, "my log");
        EXPECT_EQ(result.serviceName, "name");
        // 4294966062 is 2^32 - 1234, so both spellings have the same low 32 bits. The handle must
        // be sign-extended from them to equal -1234 in a 64-bit program too.
        EXPECT_EQ(result.browserWindowHandle, reinterpret_cast<HWND>(-1234));
        // Giving a service name must not switch on the flags of the options that begin with the
        // same letters.
        EXPECT_FALSE(result.headlessFlag || result.serviceModeFlag || result.broadcast95Flag);
    }
}

TEST(CommandLine, IsMalformedWithABadNumberOrAValueThatFindsNoRoom) {
    // 4294967296 is 2^32, one more than 32 bits can hold. In the last line vm, 1022 options and
    // -log: make 1024 tokens, so the value would be the 1025th.
    for (const std::string& rest :
         Texts{"-memory:", "-memory: 6x", "-memory: -6", "-memory: 4294967296", "-browserWindow: -",
               "-browserWindow: --1", repeated("-headless ", 1022) + "-log: x"}) {
        Options result;
        EXPECT_FALSE(parseCommandLine("vm " + rest, result)) << rest;
    }
}

// The VM keeps at most 1024 tokens, the program's own among them; what comes after them is the image's.
TEST(CommandLine, HandsTheImageWhatTheVmHasNoRoomFor) {
    // With 1021 options before it, -log: and its value just fit: 1 + 1021 + 2 = 1024. With 1023,
    // the option itself finds no room, so it goes to the image with its value and the line is not
    // malformed. In the last case -unknown is counted in the VM's 1024 and handed to the image as
    // well.
    const struct {
        std::string rest;
        size_t vmCount;
        Texts image;
    } cases[] = {
        {repeated("-headless ", 1023), 1024, {""}},
        {repeated("-headless ", 1024), 1024, {"-headless"}},
        {repeated("-headless ", 1021) + "-log: x", 1024, {""}},
        {repeated("-headless ", 1023) + "-log: x a", 1024, {"-log:", "x", "a"}},
        {repeated("-headless ", 1022) + "-unknown a", 1024, {"-unknown", "a"}},
    };
    for (const auto& [rest, vmCount, image] : cases) {
        const Options result = parsed("vm " + rest);
        // Only the end of the line is printed on failure, since the cases differ there. Each is
        // far longer than the 20 characters taken.
        EXPECT_EQ(result.vmArguments.size(), vmCount) << rest.substr(rest.size() - 20);
        EXPECT_EQ(result.imageArguments, image) << rest.substr(rest.size() - 20);
    }
    // The image's list has the same limit: of 2000 arguments, 1024 are kept and the rest are
    // dropped without an error.
    EXPECT_EQ(parsed("vm " + repeated("-headless ", 1023) + repeated("a ", 2000)).imageArguments.size(),
              1024U);
}

}  // namespace
}  // namespace gorvel::host
