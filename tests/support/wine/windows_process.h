// A Windows program running under Wine, watched and worked from outside.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/utilities/process.h"
#include "tests/support/wine/private_display.h"
#include "tests/support/wine/probe_protocol.h"
#include "tests/support/wine/testbed.h"

namespace gorvel::test {

struct Launch {
    std::vector<std::string> arguments{};      // Quoted as the C library expects.
    std::optional<std::string> commandLine{};  // In their place: the whole line, the program's name included.
    std::filesystem::path directory{};         // By default, the program's.
    std::map<std::string, std::string> environment{};
    const PrivateDisplay* display = nullptr;  // By default the test bed's, which other tests use too.
};

// A window or control as it was when it was looked at.
struct Window {
    int64_t handle = 0;
    std::string className;
    std::string text;
    int controlId = 0;
    bool visible = false;
    ScreenArea clientArea;
};

// Whatever cannot be done, or does not happen in time, is thrown with the program's output and windows. The
// program is killed when this object goes, or when the thread that made it does.
class WindowsProcess {
public:
    explicit WindowsProcess(const std::filesystem::path& program, const Launch& launch = {});
    ~WindowsProcess();

    // The id that Windows gave it.
    uint32_t id() const { return id_; }

    bool isRunning() { return ask({"status"}).empty(); }
    void kill() { ask({"kill"}); }

    // Answers the exit status, whole: -1 is -1.
    int wait(TimeLimit limit = GenerousLimit);

    // All that it has written so far, with lines ending in "\n".
    std::string output() const;
    std::string errors() const;

    // Answers the next whole line of output that contains the text, passing over those that do not.
    std::string waitForLine(std::string_view text = {}, TimeLimit limit = GenerousLimit);

    std::vector<Window> windows() { return controls({}); }
    std::vector<Window> controls(const Window& parent);

    // Answers a visible top-level window, or dialog, whose title contains the text.
    Window waitForWindow(std::string_view title, TimeLimit limit = GenerousLimit);
    Window waitForDialog(std::string_view title, TimeLimit limit = GenerousLimit);

    // The texts of a dialog's controls, one to a line.
    std::string textIn(const Window& dialog);
    // The label is given without its "&".
    void press(const Window& dialog, std::string_view label);
    void setText(const Window& control, const std::string& text);

    void post(const Window& window, uint32_t message, int64_t wParam = 0, int64_t lParam = 0);
    int64_t send(const Window& window, uint32_t message, int64_t wParam = 0, int64_t lParam = 0);

    int threadCount() { return int(ask({"threads"}).size()); }
    int handleCount() { return std::stoi(ask({"handles"}).at(0)); }
    int64_t residentBytes() { return std::stoll(ask({"memory"}).at(0)); }
    // Of the threads that still run, in steps of the kernel's tick.
    std::chrono::microseconds processorTime();

private:
    Fields ask(const Fields& request);
    Window waitForVisible(std::string_view title, std::string_view className, TimeLimit limit);
    template <class Condition>
    void waitUntil(Condition&& condition, const std::string& expectation, TimeLimit limit);
    std::runtime_error failure(const std::string& what);

    ScratchDirectory streams_;
    std::string name_;
    Process probe_;
    uint32_t id_ = 0;
    size_t outputRead_ = 0;
};

struct Outcome {
    int status = 0;
    std::string output;
    std::string errors;
};

Outcome runWindowsProgram(const std::filesystem::path& program, const Launch& launch = {});

}  // namespace gorvel::test
