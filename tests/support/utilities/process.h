// Running other Linux programs: oracles, peers and servers. Not in the win64 preset.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/utilities/files.h"
#include "tests/support/utilities/waiting.h"

namespace gorvel::test {

// A program, looked up on PATH, and its arguments. No shell comes between.
using Command = std::vector<std::string>;

struct ProcessOptions {
    std::filesystem::path directory{};                 // By default, ours.
    std::map<std::string, std::string> environment{};  // Added to ours.
};

// A program that runs beside the test. It is ended when this object goes, or when the thread that made it
// does.
class Process {
public:
    // Throws when the program cannot be started.
    explicit Process(const Command& command, const ProcessOptions& options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t id() const { return id_; }

    void writeInput(std::string_view bytes);
    void closeInput();

    // All that it has written so far.
    std::string output() const { return readTextFile(streams_ / "output"); }
    std::string errors() const { return readTextFile(streams_ / "errors"); }

    // Answers the next line of output, without its end. Throws when none comes.
    std::string readLine(TimeLimit limit = GenerousLimit);

    bool isRunning();

    // Closes its input and answers its exit status, or 128 plus the signal that ended it. Throws at the
    // limit.
    int wait(TimeLimit limit = GenerousLimit);

    // Asks it to end, and kills it if it will not.
    void stop();

private:
    std::runtime_error failure(const std::string& what) const;

    ScratchDirectory streams_;
    std::string name_;
    pid_t id_ = 0;
    int input_ = -1;
    size_t outputRead_ = 0;
    std::optional<int> status_;
};

// Runs a tool to its end and answers its output, which may be binary. Throws unless its status is 0.
std::string runTool(const Command& command, std::string_view input = {}, const ProcessOptions& options = {});

}  // namespace gorvel::test
