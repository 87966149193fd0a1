// reaper command...
//
// Runs the command under a parent that collects every orphan the moment it ends, as the first process of an
// ordinary Linux host does: an ended process is then gone from /proc at once, rather than lingering. Once the
// command has ended, and what was ending with it has done so, it names on its error stream each process that
// the command left running ("left <id> <command line>"), and answers the command's status.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr int CannotRunStatus = 127;
constexpr int SignalStatusBase = 128;
constexpr auto EndingTime = std::chrono::seconds{2};

volatile sig_atomic_t command = 0;

void passOn(int signal) { kill(command, signal); }

int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : SignalStatusBase + WTERMSIG(waitStatus);
}

// Collects every child that ends, until the command does.
int collectUntilEnd() {
    while (true) {
        int status = 0;
        const pid_t ended = wait(&status);
        if (ended == command) return statusOf(status);
        if (ended < 0 && errno != EINTR) return CannotRunStatus;
    }
}

// Answers whether every child has ended and been collected within the time.
bool collectTheRest() {
    const auto deadline = std::chrono::steady_clock::now() + EndingTime;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t ended = waitpid(-1, nullptr, WNOHANG);
        if (ended < 0 && errno == ECHILD) return true;
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return false;
}

std::string commandLineOf(const std::filesystem::path& process) {
    std::ifstream file{process / "cmdline", std::ios::binary};
    std::string line{std::istreambuf_iterator<char>{file}, {}};
    for (char& character : line) character = character ? character : ' ';
    return line;
}

void nameChildren() {
    for (const auto& entry : std::filesystem::directory_iterator{"/proc"}) {
        std::ifstream status{entry.path() / "status"};
        for (std::string line; std::getline(status, line);) {
            std::istringstream fields{line};
            std::string field;
            pid_t parent = 0;
            if (fields >> field >> parent && field == "PPid:" && parent == getpid())
                std::fprintf(stderr, "left %s %s\n", entry.path().filename().c_str(),
                             commandLineOf(entry.path()).c_str());
        }
    }
}

}  // namespace

int main(int count, char** arguments) {
    if (count < 2) {
        std::fprintf(stderr, "usage: reaper command...\n");
        return CannotRunStatus;
    }
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("reaper: cannot collect orphans");
        return CannotRunStatus;
    }
    command = fork();
    if (command == 0) {
        execvp(arguments[1], arguments + 1);
        std::perror(arguments[1]);
        _exit(CannotRunStatus);
    }
    if (command < 0) return CannotRunStatus;
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) std::signal(signal, passOn);
    const int status = collectUntilEnd();
    if (!collectTheRest()) nameChildren();
    return status;
}
