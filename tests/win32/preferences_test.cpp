// The preferences file and menu, and the three places that output goes to.
#include "tests/win32/program_fixture.h"

namespace gorvel::test {
namespace {

// Runs the program with a prepared preferences file, chooses items of its window menu, and
// compares the file, the console and the printed output with what is expected. Most images stop in
// awaitStep, so that the window answers while the test looks at it. fileText and consoleOf drop
// carriage returns, which lets the tests search for lines that end in a plain newline.
class Preferences : public Program {
protected:
    std::string fileText() const {
        std::string text = readTextFile(preferencesFile());
        std::erase(text, '\r');
        return text;
    }

    static Window consoleOf(WindowsProcess& process) {
        Window console = process.controls(mainWindowOf(process)).at(0);
        std::erase(console.text, '\r');
        return console;
    }
};

TEST_F(Preferences, EveryFlagIsWrittenAtStartAndWhenItsItemIsChosen) {
    // The written file names three of these flags; the other initial values are the program's own
    // defaults, which it must add to the file at start.
    const struct {
        int item;
        std::string key;
        bool initial;
    } flags[] = {{32, "DeferUpdate", true},
                 {48, "ShowConsole", false},
                 {80, "DynamicConsole", false},
                 {96, "ReduceCPUUsage", true},
                 {160, "ReduceCPUInBackground", false},
                 {176, "1ButtonMouse", false},
                 {112, "3ButtonMouse", true},
                 {272, "PriorityBoost", true},
                 {192, "UseDirectSound", false},
                 {288, "B3DXUsesOpenGL", false}};
    writePreferences("WindowTitle=My title\n3ButtonMouse=1\nUseDirectSound=0");
    saveImage([] { awaitStep(); });
    auto process = start();
    process.waitForLine("waiting");
    const Window window = process.waitForWindow("My title");

    for (const auto& [item, key, initial] : flags) {
        // The leading newline ties the key to the start of a line.
        EXPECT_THAT(fileText(), HasSubstr("\n" + key + (initial ? "=1\n" : "=0\n")));
        // The file is read straight afterwards without a wait, so the change has to be on disk
        // when send returns.
        process.send(window, SystemCommandMessage, item);
        EXPECT_THAT(fileText(), HasSubstr("\n" + key + (initial ? "=0\n" : "=1\n")));
    }
    // The loop has switched ShowConsole from off to on.
    EXPECT_TRUE(consoleOf(process).visible);
    EXPECT_THAT(fileText(), Not(HasSubstr("ImageFile")));
}

TEST_F(Preferences, TheMenuShowsTheVersionTheStackAndAllocations) {
    saveImage([] {
        awaitStep();
        newObject("ByteArray", 20'000'000);
    });
    auto process = start();
    process.waitForLine("waiting");
    const Window window = mainWindowOf(process);
    const std::string before = fileText();

    // Posted, because the test itself must go on to answer the box; waiting for the command to
    // finish would block both sides.
    process.post(window, SystemCommandMessage, 16);
    EXPECT_THAT(answerBox(process, "About Gorvel VM on Win32", "OK"),
                HasSubstr("Gorvel 3.2.3 / Vell 1.8 VM (release) from Sep 17 2002\nCompiler: gcc 1"));
    process.send(window, SystemCommandMessage, 256);
    process.waitForLine(MainFrame);
    // Has to come before step, since the allocation that follows it is the one to be reported.
    process.send(window, SystemCommandMessage, 144);
    step(process);
    EXPECT_THAT(process.waitForLine("Growing"),
                testing::MatchesRegex("Growing memory by [0-9]+\\.\\.\\.okay"));
    // None of these three items may change a preference.
    EXPECT_EQ(fileText(), before);
}

TEST_F(Preferences, F2OpensTheMenuForTheKeyboard) {
    saveImage([] { awaitStep(); });
    // Declared before the process, and so destroyed after the process that uses it.
    const PrivateDisplay display;
    auto process = start({.display = &display});
    process.waitForLine("waiting");
    // The click gives the window the keyboard focus that F2 needs.
    display.xdotool({"mousemove", "640", "512", "click", "1", "key", "F2"});
    const auto showsMenu = [&] {
        return std::ranges::any_of(process.windows(), [](const Window& window) {
            return window.visible && window.className == "#32768";
        });
    };
    ASSERT_TRUE(eventually(showsMenu));
    display.xdotool({"key", "Down", "Down", "Right", "Return"});
    // Value answers a bool instead of reporting a failure, so the file can be polled until the key
    // strokes have taken effect.
    EXPECT_TRUE(eventually([&] { return testing::Value(fileText(), HasSubstr("1ButtonMouse=1")); }));
}

TEST_F(Preferences, OutputOfAnyThreadReachesTheLogTheConsoleAndStandardOutput) {
    // The fixture's file sets DynamicConsole=0. Without the file, output brings the console up by
    // itself.
    remove(preferencesFile());
    // The earlier line must survive, as the log is appended to. The log gets CRLF line ends, while
    // standard output gets plain newlines.
    writeFile(installation / "my log.txt", "earlier\r\n");
    saveImage([] {
        // The percent sign must come out as it is, which it would not if the text were used as a
        // format.
        show("100% first");
        aid("primitivePrintFromThread");
        awaitStep();
    });
    auto process = start({.arguments = {"-log:", "my log.txt"}});
    process.waitForLine("waiting");
    const std::string printed = "100% first\nanother thread at 99.5%\nwaiting\n";
    EXPECT_EQ(process.output(), printed);
    EXPECT_EQ(readTextFile(installation / "my log.txt"),
              "earlier\r\n100% first\r\nanother thread at 99.5%\r\nwaiting\r\n");

    // The console may lag behind standard output, so its text is polled.
    ASSERT_TRUE(eventually([&] { return consoleOf(process).text.ends_with("waiting\n"); }));
    const Window console = consoleOf(process);
    EXPECT_TRUE(console.visible);
    EXPECT_EQ(console.text,
              "# Debug console\n# To close: F2 -> 'debug options' -> 'show output console'\n"
              "# To disable: F2 -> 'debug options' -> 'show console on errors'\n" +
                  printed);
}

TEST_F(Preferences, AFloodOfOutputLeavesItsEndInTheConsole) {
    remove(preferencesFile());
    saveImage([] {
        forRange(1, 20'000, [](Expr number) { show("line", number); });
        awaitStep();
    });
    auto process = start();
    process.waitForLine("waiting");
    EXPECT_TRUE(
        eventually([&] { return consoleOf(process).text.ends_with("line 19999\nline 20000\nwaiting\n"); }));
    EXPECT_THAT(consoleOf(process).text, Not(HasSubstr("line 1\n")));
}

}  // namespace
}  // namespace gorvel::test
