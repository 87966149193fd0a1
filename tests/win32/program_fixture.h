// Running images in a private copy of the real program, with the module test_aid beside it.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/support/wine/installation.h"
#include "tests/win32/messages.h"
#include "tools/imagebuilder/image.h"

namespace gorvel::test {

using namespace builder;
using testing::ContainsRegex;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// ---- For the image

inline Expr machine() { return nil; }
inline Expr aid(std::string_view function, const Expr& receiver = nil) {
    return named("test_aid", function, receiver).orStop();
}

// Prints the values on one line. Characters that do not print appear as <code>.
inline void show(const auto&... values) { aid("primitiveShow", newArrayOf({Expr(values)...})); }

// Prints "waiting", then pumps messages until the test calls step.
inline void awaitStep() {
    show("waiting");
    whileTrue(!aid("primitiveTakeStep"), [] { machine().send("mouseButtons"); });
}

// ---- For the test

// What test_aid prints when the exit handler runs.
inline const std::string ShutDown = "test_aid shut down\n";
// How the stack printer names the frame of an image's main method.
inline const std::string MainFrame = "main";

class Program : public testing::Test {
protected:
    explicit Program(const std::string& programName = "Gorvel.exe") : installation{programName} {
        installation.add("test_aid.dll");
        writePreferences("");
    }

    std::filesystem::path preferencesFile() const {
        return std::filesystem::path{installation.program()}.replace_extension("ini");
    }

    // The console stays hidden, or it would cover the bottom of the screen.
    void writePreferences(const std::string& lines) const {
        writeFile(preferencesFile(), "[Global]\n" + lines + "\nDynamicConsole=0\n");
    }

    void saveImage(const Body& main, const FileOptions& options = {},
                   const std::string& name = "test.image") const {
        Image image;
        image.main(main);
        image.save(installation / name, options);
    }

    WindowsProcess start(const Launch& launch = {}) const {
        return installation.start(withArguments(launch));
    }
    Outcome run(const Launch& launch = {}) const { return installation.run(withArguments(launch)); }

    std::string pathOf(const std::string& name) const { return windowsPath(installation / name); }

    Installation installation;

private:
    // Without any, the program would offer itself to the service manager, which in Wine can take ten seconds.
    static Launch withArguments(Launch launch) {
        if (launch.arguments.empty()) launch.arguments = {"test.image"};
        return launch;
    }
};

// The same program, on a system that its Launch alters.
class AlteredProgram : public Program {
protected:
    AlteredProgram() : Program{"altered_system.exe"} {}
};

inline Window mainWindowOf(WindowsProcess& process) {
    for (const Window& window : process.windows())
        if (window.className == "GorvelWindowClass") return window;
    throw std::runtime_error{"there is no main window"};
}

inline void step(WindowsProcess& process) { process.post(mainWindowOf(process), StepMessage); }

// Waits for a box, presses the button, and answers the box's text.
inline std::string answerBox(WindowsProcess& process, const std::string& title, const std::string& button) {
    const Window box = process.waitForDialog(title);
    const std::string text = process.textIn(box);
    process.press(box, button);
    const auto isGone = [&] {
        const auto windows = process.windows();
        return std::ranges::find(windows, box.handle, &Window::handle) == windows.end();
    };
    EXPECT_TRUE(eventually(isGone));
    return text;
}

// Read from the program's file, as Windows reads it.
inline bool is64BitProgram(const std::filesystem::path& program) {
    constexpr size_t HeaderOffsetAt = 0x3C;
    constexpr uint32_t Amd64 = 0x8664, I386 = 0x014C;
    const std::vector<uint8_t> bytes = readFile(program);
    const auto wordAt = [&](size_t offset) {
        return uint32_t{bytes.at(offset)} | uint32_t{bytes.at(offset + 1)} << 8;
    };
    const size_t header = wordAt(HeaderOffsetAt) | wordAt(HeaderOffsetAt + 2) << 16;
    EXPECT_EQ(wordAt(header), uint32_t{'P' | 'E' << 8});
    const uint32_t machine = wordAt(header + 4);
    EXPECT_TRUE(machine == Amd64 || machine == I386) << std::hex << machine;
    return machine == Amd64;
}

inline Outcome runPeer(const std::vector<std::string>& arguments, const PrivateDisplay* display = nullptr) {
    return runWindowsProgram(windowsProgram("desktop_peer.exe"),
                             {.arguments = arguments, .display = display});
}

}  // namespace gorvel::test
