// Running other Linux programs. Their output goes to files, so that none ever blocks on a full pipe.
#include "tests/support/utilities/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace gorvel::test {
namespace {

constexpr int SignalStatusBase = 128;
// The child's answer when its setup or execve fails. The constructor does not throw for that;
// wait() answers 127.
constexpr int CannotExecuteStatus = 127;

std::filesystem::path findProgram(const std::string& name) {
    const char* searchPath = std::getenv("PATH");
    const bool isPath = name.find('/') != std::string::npos;
    // A name with a slash is not sought on PATH but taken from our current directory. An absolute
    // name replaces the dot when the two are joined.
    std::istringstream directories{isPath || !searchPath ? "." : searchPath};
    for (std::string directory; std::getline(directories, directory, ':');) {
        // Made absolute because the child may change its directory before it executes the program.
        const auto candidate = std::filesystem::absolute(std::filesystem::path{directory} / name);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    throw std::runtime_error{"cannot find the program " + name};
}

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& additions) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : additions) entries.push_back(name + "=" + value);
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // An inherited variable is left out when the additions name it, so the added value is the
        // only one.
        if (!additions.contains(text.substr(0, text.find('=')))) entries.push_back(text);
    }
    return entries;
}

// The pointers borrow from the texts, which must outlive them and stay unchanged until execve.
std::vector<char*> nullTerminated(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

bool redirect(int stream, const std::filesystem::path& file) {
    // If the open fails, dup2 gets -1 and fails too, so one comparison covers both. The duplicate
    // stays open across execve, while the original closes.
    return dup2(open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC), stream) == stream;
}

// Sleeps until a child ends, for the sake of those who time it. Returns at once where the system cannot.
void sleepUntilEnd(pid_t id, TimeLimit limit) {
    pollfd process{int(syscall(SYS_pidfd_open, id, 0)), POLLIN, 0};
    if (process.fd < 0) return;
    poll(&process, 1, int(limit.count()));
    close(process.fd);
}

}  // namespace

Process::Process(const Command& command, const ProcessOptions& options) : name_{command.at(0)} {
    // Other threads may hold locks at the fork, so all that allocates comes before it.
    const auto program = findProgram(name_);
    const auto environment = environmentWith(options.environment);
    const auto argumentPointers = nullTerminated(command);
    const auto environmentPointers = nullTerminated(environment);
    const auto outputFile = streams_ / "output";
    const auto errorFile = streams_ / "errors";
    writeFile(outputFile, "");
    writeFile(errorFile, "");

    int ends[2];
    // Without O_CLOEXEC another child could inherit the writing end, and this program would then
    // never see the end of its input.
    if (pipe2(ends, O_CLOEXEC) != 0) throw failure("got no pipe");
    id_ = fork();
    if (id_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // An ignored signal stays ignored across execve, and writeInput ignores this one in our
        // process.
        std::signal(SIGPIPE, SIG_DFL);
        if (dup2(ends[0], STDIN_FILENO) == STDIN_FILENO && redirect(STDOUT_FILENO, outputFile) &&
            redirect(STDERR_FILENO, errorFile) &&
            (options.directory.empty() || chdir(options.directory.c_str()) == 0))
            execve(program.c_str(), argumentPointers.data(), environmentPointers.data());
        // Unlike exit, this neither runs our exit handlers nor flushes buffers copied from the
        // parent.
        _exit(CannotExecuteStatus);
    }
    // With our copy of the reading end closed, a write fails once the program's side is gone,
    // instead of filling the pipe and blocking.
    close(ends[0]);
    input_ = ends[1];
    if (id_ < 0) {
        closeInput();
        throw failure("could not be started");
    }
}

Process::~Process() { stop(); }

void Process::writeInput(std::string_view bytes) {
    // A program that stops reading is judged by its status and output.
    std::signal(SIGPIPE, SIG_IGN);
    while (!bytes.empty()) {
        const auto count = write(input_, bytes.data(), bytes.size());
        if (count >= 0)
            bytes.remove_prefix(count);
        else if (errno != EINTR)
            return;
    }
}

void Process::closeInput() {
    if (input_ >= 0) close(input_);
    // Makes further calls harmless: wait, stop and the destructor can all come here, and a reused
    // descriptor number is not closed by mistake.
    input_ = -1;
}

std::string Process::readLine(TimeLimit limit) {
    std::string line;
    bool complete = false;
    const auto completeOrEnded = [&] {
        // Asked before the file is read. The other way round, a last line written just before the
        // end could be missed.
        const bool ended = !isRunning();
        std::ifstream file{streams_ / "output", std::ios::binary};
        // good() is false when the file ends before a newline, so half a line is not accepted and
        // the next try reads it again from the same offset.
        complete = std::getline(file.seekg(std::streamoff(outputRead_)), line).good();
        return complete || ended;
    };
    if (!eventually(completeOrEnded, limit) || !complete) throw failure("wrote no further line");
    // The 1 is for the newline: after "ok" the next read starts 3 bytes on.
    outputRead_ += line.size() + 1;
    return line;
}

bool Process::isRunning() {
    int status = 0;
    // The status can be collected only once, and the system may then reuse the id. So it is kept,
    // and waitpid is not called again.
    if (!status_ && waitpid(id_, &status, WNOHANG) == id_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : SignalStatusBase + WTERMSIG(status);
    return !status_;
}

int Process::wait(TimeLimit limit) {
    // A program that reads its input to the end would otherwise not finish.
    closeInput();
    const auto endedAfterSleep = [&] {
        if (isRunning()) sleepUntilEnd(id_, limit);
        return !isRunning();
    };
    if (!eventually(endedAfterSleep, limit)) throw failure("did not end in time");
    return *status_;
}

void Process::stop() {
    constexpr std::chrono::seconds Grace{10};
    closeInput();
    for (const int signal : {SIGTERM, SIGKILL}) {
        // isRunning also collects the status, so no signal goes to an id that has already been
        // given up. Each signal has its own ten seconds to work.
        if (isRunning()) kill(id_, signal);
        if (eventually([&] { return !isRunning(); }, Grace)) return;
    }
}

std::runtime_error Process::failure(const std::string& what) const {
    return std::runtime_error{name_ + " " + what + "\n" + errors()};
}

std::string runTool(const Command& command, std::string_view input, const ProcessOptions& options) {
    Process tool{command, options};
    tool.writeInput(input);
    // The input is written in full before this wait. Output goes to files, so the tool can keep
    // reading while it writes. If this throws, the destructor stops the tool.
    if (const int status = tool.wait(); status != 0)
        throw std::runtime_error{command[0] + " ended with status " + std::to_string(status) + "\n" +
                                 tool.errors()};
    return tool.output();
}

}  // namespace gorvel::test
