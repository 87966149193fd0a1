// The driver, tried on a program whose behaviour is known.
#include <gmock/gmock.h>

#include "tests/support/wine/installation.h"

namespace gorvel::test {
namespace {

using testing::Each;
using testing::HasSubstr;
using testing::ThrowsMessage;

// Each test starts the subject from a fresh installation and drives it from outside, through
// arguments, window messages or real X input. The results come back as printed lines, exit
// statuses, and counts of threads and handles.
constexpr uint32_t CloseMessage = 0x0010;
// Equals WM_APP, to which the subject gives its OpenResources case; the two must change together.
constexpr uint32_t OpenResourcesMessage = 0x8000;

class Driver : public testing::Test {
protected:
    Installation subject{"driver_subject.exe"};
};

TEST_F(Driver, PassesArgumentsOutputAndStatusUnchanged) {
    // These are the hard cases of quoting: a space, nothing at all, a backslash before a quote,
    // and one at the end after a space. The percent sign and tab are also special to the probe's
    // protocol, which writes them as %e and %I.
    const std::vector<std::string> arguments{"plain", "two words", "", R"(a\"b)", R"(c:\d e\)", "100%\t"};
    std::string expected;
    for (const auto& argument : arguments) expected += "[" + argument + "]\n";
    const auto outcome = subject.run({.arguments = arguments});
    EXPECT_EQ(outcome.output, expected);
    EXPECT_EQ(outcome.status, -1);

    // No list of arguments would yield this unclosed quote, so it is given as a whole command line
    // and must come back untouched.
    const std::string malformed = R"(other.exe  "never closed \)";
    EXPECT_EQ(subject.run({.commandLine = malformed}).errors, malformed);
}

TEST_F(Driver, ReadsAndAnswersADialog) {
    constexpr int NoButton = 7;
    auto process = subject.start({.arguments = {"ask"}});
    const auto dialog = process.waitForDialog("question");
    EXPECT_THAT(process.textIn(dialog), HasSubstr("Shall we\ngo on?"));
    // The open dialog keeps the subject from ending, so the short limit runs out, and the error
    // must quote the dialog's text.
    EXPECT_THAT([&] { process.wait(TimeLimit{1}); },
                ThrowsMessage<std::runtime_error>(HasSubstr("Shall we")));
    process.press(dialog, "No");
    EXPECT_EQ(process.wait(), NoButton);
    // The subject has ended by now, so the line can no longer come and the wait must throw.
    EXPECT_THROW(process.waitForLine("never written"), std::runtime_error);
}

TEST_F(Driver, SendsMessagesAndCountsThreadsAndHandles) {
    auto process = subject.start({.arguments = {"window"}});
    const auto window = process.waitForWindow("plain");
    // Sent once before counting, so that whatever only a first request creates is already in both
    // baselines.
    process.send(window, OpenResourcesMessage);
    const int threads = process.threadCount();
    const int handles = process.handleCount();
    EXPECT_EQ(process.send(window, OpenResourcesMessage, 50, -8), 42);
    EXPECT_EQ(process.threadCount(), threads + 1);
    EXPECT_TRUE(eventually([&] { return process.handleCount() == handles + 2; }));
    // The default handling of this message destroys the window, WM_DESTROY then posts the quit
    // message, and the subject returns 0.
    process.post(window, CloseMessage);
    EXPECT_EQ(process.wait(), 0);
}

TEST_F(Driver, APrivateDisplayShowsTheWindowAndGivesItRealInput) {
    // Declared before the process and so destroyed after it, as a display must outlive its
    // programs.
    const PrivateDisplay display;
    auto process = subject.start({.arguments = {"window"}, .display = &display});
    const auto area = process.waitForWindow("plain").clientArea;
    // The window is painted some time after it appears, so the capture is repeated until every
    // pixel has the brush's colour.
    EXPECT_TRUE(eventually([&] { return testing::Value(display.capture(area), Each(0x123456u)); }));

    // The pointer moves in screen coordinates, while the subject prints them relative to its
    // client area, hence 5 and 9.
    display.xdotool({"mousemove", std::to_string(area.left + 5), std::to_string(area.top + 9), "click", "1"});
    EXPECT_EQ(process.waitForLine("click"), "click 5 9");
    display.xdotool({"key", "x"});
    EXPECT_EQ(process.waitForLine("key"), "key x");
}

TEST_F(Driver, EachPrivateDisplayHasItsOwnClipboard) {
    const PrivateDisplay here;
    const PrivateDisplay there;
    auto first = subject.start({.arguments = {"clipboard"}, .display = &here});
    EXPECT_EQ(first.waitForLine(), "was empty");
    EXPECT_EQ(subject.start({.arguments = {"clipboard"}, .display = &there}).waitForLine(), "was empty");
    // The first program is still asleep on this display, and the text it set is what this one
    // finds.
    EXPECT_EQ(subject.start({.arguments = {"clipboard"}, .display = &here}).waitForLine(), "was full");
}

}  // namespace
}  // namespace gorvel::test
