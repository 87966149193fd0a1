// The test bed's scripts, each case in a checkout of its own, so that the bed in which the other tests run is
// not disturbed. The beds run under a parent that collects every orphan the moment it ends, as on an ordinary
// host: a server that has crashed is then gone from /proc at once, rather than lingering until its parent
// looks.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/utilities/files.h"
#include "tests/support/utilities/process.h"
#include "tests/support/utilities/waiting.h"

namespace gorvel::test {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;
using Clock = std::chrono::steady_clock;

// Making a prefix takes a quarter of a minute, or more on a busy machine.
constexpr TimeLimit PrefixLimit = 3min;
constexpr TimeLimit RestartLimit = 20s;

// What makes the stand-in for wine refuse, while its file lies there.
constexpr const char* Refused = "refused=yes";

// What a bed's user inherits, which a bed of another checkout must not.
constexpr const char* BedVariables[] = {"GORVEL_TESTBED",     "GORVEL_BED_USER", "GORVEL_BED_GROUP",
                                        "GORVEL_RUN_STARTED", "WINEPREFIX",      "DISPLAY",
                                        "PULSE_SERVER"};

std::vector<std::string> entriesOf(const std::filesystem::path& file, char separator) {
    std::ifstream stream{file, std::ios::binary};
    std::vector<std::string> entries;
    for (std::string entry; std::getline(stream, entry, separator);) entries.push_back(entry);
    return entries;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::istringstream stream{text};
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::filesystem::path processPath(pid_t id) { return "/proc/" + std::to_string(id); }

// Empty once the process has ended.
bool bears(const std::filesystem::path& process, const std::string& entry) {
    return std::ranges::count(entriesOf(process / "environ", '\0'), entry) > 0;
}

std::string programOf(pid_t id) {
    std::error_code ended;
    return std::filesystem::read_symlink(processPath(id) / "exe", ended).string();
}

// The processes that bear one of these entries in their environment. One whose first thread has ended shows
// its environment only through its other threads.
std::set<pid_t> processesBearing(const std::vector<std::string>& entries) {
    std::set<pid_t> ids;
    std::error_code ended;
    for (const auto& process : std::filesystem::directory_iterator{"/proc"}) {
        const auto name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        for (const auto& thread : std::filesystem::directory_iterator{process.path() / "task", ended}) {
            for (const auto& entry : entries)
                if (bears(thread.path(), entry)) ids.insert(pid_t(std::stoi(name)));
        }
    }
    return ids;
}

// A process that has ended is gone, since the reaper collects it.
bool runs(pid_t id) { return std::filesystem::exists(processPath(id) / "exe"); }

// The processes that the reaper saw left behind: "left <id> <command line>".
std::vector<std::string> leftBehind(const std::string& errors) {
    std::vector<std::string> left;
    for (const auto& line : linesOf(errors))
        if (line.starts_with("left ")) left.push_back(line.substr(5));
    return left;
}

class Testbed : public ::testing::Test {
protected:
    Testbed() {
        std::filesystem::copy(GORVEL_ROOT "/scripts", checkout_ / "scripts",
                              std::filesystem::copy_options::recursive);
    }

    // Ends what a case left of its bed, and removes what the bed keeps outside the checkout.
    ~Testbed() override {
        for (const pid_t id : processesOfBed()) kill(id, SIGKILL);
        (void)eventually([&] { return processesOfBed().empty(); }, 10s);
        std::error_code absent;
        std::filesystem::remove_all(std::filesystem::read_symlink(bed() / "sound", absent), absent);
        removeServerDirectory();
    }

    // Wine's server keeps its socket, and its core after a crash, in a directory named for the prefix's file.
    void removeServerDirectory() const {
        struct stat prefix {};
        if (stat(this->prefix().c_str(), &prefix) != 0) return;
        char name[64];
        std::snprintf(name, sizeof name, "server-%lx-%lx", long(prefix.st_dev), long(prefix.st_ino));
        const auto temporary = std::filesystem::temp_directory_path();
        std::error_code absent;
        for (const auto& entry : std::filesystem::directory_iterator{temporary, absent}) {
            const auto directory = entry.path().filename().string();
            if (directory.starts_with("wine-") || directory == ".wine-" + std::to_string(geteuid()))
                std::filesystem::remove_all(entry.path() / name, absent);
        }
    }

    std::filesystem::path bed() const { return checkout_ / "build/wine"; }
    std::filesystem::path prefix() const { return bed() / "prefix"; }

    // scripts/testbed <command>, under the reaper, from outside any bed. The settings are NAME=value.
    Process enter(const Command& command, const std::vector<std::string>& settings = {}) const {
        Command line{"env"};
        for (const char* name : BedVariables) line.insert(line.end(), {"-u", name});
        line.insert(line.end(), settings.begin(), settings.end());
        line.insert(line.end(), {GORVEL_REAPER, (checkout_ / "scripts/testbed").string()});
        line.insert(line.end(), command.begin(), command.end());
        return Process{line};
    }

    std::set<pid_t> processesOfBed() const {
        return processesBearing({"WINEPREFIX=" + prefix().string(), "GORVEL_BED_USER=" + bed().string(),
                                 "GORVEL_SERVER_OF=" + bed().string()});
    }

    // The live Wine servers of this bed's prefix, and Wine's other processes there.
    std::set<pid_t> servers() const { return processesOfWine(true); }
    std::set<pid_t> programsOfWine() const { return processesOfWine(false); }

    std::set<pid_t> processesOfWine(bool servers) const {
        auto ids = processesBearing({"WINEPREFIX=" + prefix().string()});
        std::erase_if(ids, [servers](pid_t id) {
            const auto program = programOf(id);
            return !program.starts_with("/usr/lib/wine/") ||
                   (program.find("wineserver") != std::string::npos) != servers;
        });
        return ids;
    }

    // The PATH setting of a wine that does not start while refusal() lies beside it, for processes that have
    // inherited Refused. So the failure is made through this stand-in, not by a real fault of Wine.
    std::string pathWithRefusingWine() const {
        const auto shims = refusal().parent_path();
        std::filesystem::create_directory(shims);
        writeFile(shims / "wine",
                  "#!/bin/sh\n[ \"${refused-}\" ] && [ -e \"$0.refused\" ] && exit 1\n"
                  "exec /usr/bin/wine \"$@\"\n");
        std::filesystem::permissions(shims / "wine", std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        return "PATH=" + shims.string() + ":" + std::getenv("PATH");
    }
    std::filesystem::path refusal() const { return checkout_ / "shims/wine.refused"; }

    // Kills the server while the watch cannot start Wine, and waits until its notes have that many lines.
    testing::AssertionResult crashWhileRefused(pid_t server, size_t notes) const {
        writeFile(refusal(), "");
        if (kill(server, SIGSEGV) != 0) return testing::AssertionFailure() << "could not kill " << server;
        if (eventually([&] { return crashes().size() >= notes; }, RestartLimit))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << readTextFile(bed() / "servers.log");
    }

    std::vector<std::string> crashes() const { return linesOf(readTextFile(bed() / "crashes")); }

    // Whether the bed runs one server, which it started and watches, and which is none of these.
    bool watchesANewServerOfItsOwn(const std::set<pid_t>& gone) const {
        const auto successors = servers();
        if (successors.size() != 1 || gone.contains(*successors.begin())) return false;
        return startedByBed(*successors.begin()) &&
               readTextFile(bed() / "watched") == std::to_string(*successors.begin()) + "\n";
    }

    bool startedByBed(pid_t id) const { return bears(processPath(id), "GORVEL_SERVER_OF=" + bed().string()); }

    std::vector<std::string> recordsOfBed() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator{bed()}) {
            const auto name = entry.path().filename().string();
            if (name.starts_with("wineserver-") || name.starts_with("servers.log") ||
                name.starts_with("crashes"))
                names.push_back(name);
        }
        std::ranges::sort(names);
        return names;
    }

    ScratchDirectory checkout_;
};

std::string millisecondsSince(Clock::time_point start) {
    return std::to_string(
               std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()) +
           " ms";
}

TEST_F(Testbed, AServerThatCrashesIsReplacedWithinSecondsAndItsCoreKept) {
    auto user = enter({"sh", "-c", "echo in && exec cat >/dev/null"});
    ASSERT_EQ(user.readLine(PrefixLimit), "in") << user.errors();
    const auto crashed = servers();
    ASSERT_THAT(crashed, SizeIs(1));
    const auto crash = Clock::now();
    ASSERT_EQ(kill(*crashed.begin(), SIGSEGV), 0);

    ASSERT_TRUE(eventually([&] { return watchesANewServerOfItsOwn(crashed); }, RestartLimit))
        << readTextFile(bed() / "servers.log");
    const auto restart = millisecondsSince(crash);
    auto program = enter({"wine", "cmd", "/c", "exit"});
    EXPECT_EQ(program.wait(), 0) << program.errors();
    EXPECT_THAT(program.errors(), Not(HasSubstr("crashed")));
    std::printf(
        "After the crash, the bed's own server was watched within %s, and a program had run within %s\n",
        restart.c_str(), millisecondsSince(crash).c_str());

    EXPECT_THAT(crashes(), ElementsAre(HasSubstr("(" + std::to_string(*crashed.begin()) + ") has gone")));
    EXPECT_THAT(recordsOfBed(), ElementsAre("crashes", "servers.log", MatchesRegex("wineserver-.*\\.core")));
    EXPECT_EQ(user.wait(), 0) << user.errors();
    EXPECT_THAT(leftBehind(user.errors()), IsEmpty());
    EXPECT_THAT(processesOfBed(), IsEmpty());
}

TEST_F(Testbed, AStartAfreshThatFailsIsNotedAndTriedAgain) {
    // The watch inherits what the bed's first user was given.
    auto user = enter({"sh", "-c", "echo in && exec cat >/dev/null"}, {pathWithRefusingWine(), Refused});
    ASSERT_EQ(user.readLine(PrefixLimit), "in") << user.errors();
    const auto crashed = servers();
    ASSERT_THAT(crashed, SizeIs(1));

    ASSERT_TRUE(crashWhileRefused(*crashed.begin(), 3));
    std::filesystem::remove(refusal());
    ASSERT_TRUE(
        eventually([&] { return crashes().back().ends_with("Wine has started afresh"); }, RestartLimit));
    EXPECT_THAT(crashes(),
                AllOf(Contains(HasSubstr("has gone")), Contains(HasSubstr("failed to start afresh 1 times")),
                      Contains(HasSubstr("failed to start afresh 2 times"))));
    const auto successors = servers();
    ASSERT_THAT(successors, SizeIs(1));
    EXPECT_TRUE(startedByBed(*successors.begin()));
    EXPECT_EQ(enter({"wine", "cmd", "/c", "exit"}).wait(), 0);
    EXPECT_EQ(user.wait(), 0) << user.errors();
    EXPECT_THAT(leftBehind(user.errors()), IsEmpty());
    EXPECT_THAT(processesOfBed(), IsEmpty());
}

// The server that replaces a crashed one is killed once the start afresh has begun two programs on it: its
// own, and the boot of the prefix that the first program starts. That one waits on the server.
TEST_F(Testbed, AServerThatEndsWhileWineStartsAfreshIsGivenUpWithinSecondsAndNamed) {
    auto user = enter({"sh", "-c", "echo in && exec cat >/dev/null"});
    ASSERT_EQ(user.readLine(PrefixLimit), "in") << user.errors();
    const auto first = servers();
    ASSERT_THAT(first, SizeIs(1));
    const auto programsBefore = programsOfWine();
    ASSERT_EQ(kill(*first.begin(), SIGSEGV), 0);

    pid_t second = 0;
    const auto booting = [&] {
        const auto started =
            std::ranges::count_if(programsOfWine(), [&](pid_t id) { return !programsBefore.contains(id); });
        for (const pid_t id : servers())
            if (!first.contains(id) && started >= 2) second = id;
        return second != 0;
    };
    ASSERT_TRUE(eventually(booting, RestartLimit)) << readTextFile(bed() / "servers.log");
    const auto crash = Clock::now();
    ASSERT_EQ(kill(second, SIGSEGV), 0);

    const std::set<pid_t> crashed{*first.begin(), second};
    ASSERT_TRUE(eventually([&] { return watchesANewServerOfItsOwn(crashed); }, RestartLimit))
        << readTextFile(bed() / "servers.log");
    auto program = enter({"wine", "cmd", "/c", "exit"});
    EXPECT_EQ(program.wait(), 0) << program.errors();
    std::printf("After the second crash, a program had run within %s\n", millisecondsSince(crash).c_str());

    EXPECT_THAT(crashes(), ElementsAre(HasSubstr("(" + std::to_string(*first.begin()) + ") has gone"),
                                       HasSubstr("(" + std::to_string(second) + ") has gone")));
    EXPECT_THAT(recordsOfBed(), ElementsAre("crashes", "servers.log", MatchesRegex("wineserver-.*\\.core"),
                                            MatchesRegex("wineserver-.*\\.core")));
    EXPECT_EQ(user.wait(), 0) << user.errors();
    EXPECT_THAT(leftBehind(user.errors()), IsEmpty());
    EXPECT_THAT(processesOfBed(), IsEmpty());
}

// Only the watch inherits the refusal, so a user who arrives while it waits to try again boots Wine.
TEST_F(Testbed, WineThatAUserBootsWhileTheWatchWaitsToTryAgainIsWatchedAndLeftRunning) {
    const auto path = pathWithRefusingWine();
    auto user = enter({"sh", "-c", "echo in && exec cat >/dev/null"}, {path, Refused});
    ASSERT_EQ(user.readLine(PrefixLimit), "in") << user.errors();
    const auto crashed = servers();
    ASSERT_THAT(crashed, SizeIs(1));

    ASSERT_TRUE(crashWhileRefused(*crashed.begin(), 2));
    auto second = enter({"sh", "-c", "echo in && exec wine cmd /k"}, {path});
    ASSERT_EQ(second.readLine(PrefixLimit), "in") << second.errors();

    ASSERT_TRUE(
        eventually([&] { return crashes().back().ends_with("Wine has started afresh"); }, RestartLimit))
        << readTextFile(bed() / "crashes");
    EXPECT_TRUE(watchesANewServerOfItsOwn(crashed));
    EXPECT_EQ(enter({"wine", "cmd", "/c", "exit"}).wait(), 0);
    EXPECT_TRUE(second.isRunning());
    EXPECT_EQ(second.wait(), 0) << second.errors();

    std::filesystem::remove(refusal());
    EXPECT_EQ(user.wait(), 0) << user.errors();
    EXPECT_THAT(leftBehind(user.errors()), IsEmpty());
    EXPECT_THAT(processesOfBed(), IsEmpty());
}

TEST_F(Testbed, ARerunKeepsWhatTheRunRecordedAndANewRunDeletesIt) {
    const auto run = "GORVEL_RUN_STARTED=" + std::to_string(std::time(nullptr) - 1);
    ASSERT_EQ(enter({"true"}, {run}).wait(PrefixLimit), 0);
    // What a crash of this run, and one of an earlier run, would have left.
    writeFile(bed() / "crashes", "a crash\n");
    writeFile(bed() / "wineserver-1.core", "this run's");
    writeFile(bed() / "wineserver-0.core", "an earlier run's");
    std::filesystem::last_write_time(bed() / "wineserver-0.core",
                                     std::filesystem::file_time_type::clock::now() - 1h);

    ASSERT_EQ(enter({"true"}, {run}).wait(), 0);
    EXPECT_THAT(recordsOfBed(),
                ElementsAre("crashes", "crashes.1", "servers.log", "servers.log.1", "wineserver-1.core"));
    EXPECT_EQ(readTextFile(bed() / "crashes.1"), "a crash\n");
    EXPECT_THAT(readTextFile(bed() / "crashes"), IsEmpty());

    ASSERT_EQ(enter({"true"}, {run}).wait(), 0);
    EXPECT_THAT(recordsOfBed(), ElementsAre("crashes", "crashes.1", "crashes.2", "servers.log",
                                            "servers.log.1", "servers.log.2", "wineserver-1.core"));

    ASSERT_EQ(enter({"true"}).wait(), 0);
    EXPECT_THAT(recordsOfBed(), ElementsAre("crashes", "servers.log"));
}

// The command leaves each kind of process behind as it ends, and names it with its id.
TEST_F(Testbed, EndsWhatItsCommandsLeftInTheirGroupAndWinesProcessesAlone) {
    const std::string script = R"(
        setsid sleep 600 & echo detached $!
        set -m; sleep 600 & echo job $!; set +m
        sleep 600 & echo grouped $!
        mkfifo "$0"
        setsid wine cmd /k <>"$0" >/dev/null 2>&1 & echo wine $!
        until [[ $(readlink /proc/$!/exe) == /usr/lib/wine/* ]]; do sleep 0.05; done
    )";
    auto user = enter({"bash", "-c", script, (checkout_ / "silence").string()});
    ASSERT_EQ(user.wait(PrefixLimit), 0) << user.errors();

    std::map<std::string, pid_t> left;
    for (const auto& line : linesOf(user.output())) {
        std::istringstream words{line};
        std::string kind;
        pid_t id = 0;
        if (words >> kind >> id) left[kind] = id;
    }
    ASSERT_THAT(left, SizeIs(4)) << user.output();
    EXPECT_TRUE(runs(left["detached"]));
    EXPECT_TRUE(runs(left["job"]));
    EXPECT_FALSE(runs(left["grouped"]));
    EXPECT_FALSE(runs(left["wine"]));
    EXPECT_THAT(leftBehind(user.errors()),
                UnorderedElementsAre(std::to_string(left["detached"]) + " sleep 600 ",
                                     std::to_string(left["job"]) + " sleep 600 "));
}

}  // namespace
}  // namespace gorvel::test
