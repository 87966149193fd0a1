// docs/writing-an-image.md, followed to the letter: its commands build the example, run its image with the
// program under test, and print what the guide says they print.
#include <gmock/gmock.h>

#include <optional>
#include <regex>
#include <sstream>

#include "tests/support/utilities/process.h"
#include "tests/support/wine/testbed.h"

namespace gorvel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// The lines of the guide's blocks of code in this language, in order.
std::vector<std::string> linesOfBlocks(const std::string& text, std::string_view language) {
    std::vector<std::string> lines;
    std::istringstream guide{text};
    std::optional<std::string> block;  // the language of the block that is open
    for (std::string line; std::getline(guide, line);) {
        if (line.starts_with("```"))
            block = block ? std::nullopt : std::optional{line.substr(3)};
        else if (block == language)
            lines.push_back(line);
    }
    return lines;
}

std::string textOfBlocks(const std::string& text, std::string_view language) {
    std::string joined;
    for (const std::string& line : linesOfBlocks(text, language)) joined += line + '\n';
    return joined;
}

bool runsAnImage(const std::string& command) { return command.find("scripts/run") != std::string::npos; }

// The guide runs the image with both programs, each on a line of its own: the other program's is left out.
bool runsOtherProgram(const std::string& command) {
    const bool names32 = command.starts_with("GORVEL_PRESET=win32 ");
    return runsAnImage(command) && names32 != (windowsPreset() == "win32");
}

// What the commands show with `cat` are their results. They go first, so that a run that writes nothing
// fails.
void removeResultsOf(const std::vector<std::string>& commands) {
    for (const std::string& command : commands)
        if (command.starts_with("cat ")) std::filesystem::remove(projectPath(command.substr(4)));
}

std::vector<int> numbersIn(const std::string& text) {
    std::vector<int> numbers;
    const std::regex number{"[0-9]+"};
    for (auto match = std::sregex_iterator(text.begin(), text.end(), number); match != std::sregex_iterator();
         ++match)
        numbers.push_back(std::stoi(match->str()));
    return numbers;
}

struct Primes {
    int count = 0;
    int largest = 0;
};

// Told by coreutils' factor, which prints a prime as its only factor.
Primes primesBelow(int limit) {
    const std::string numbers = runTool({"seq", "2", std::to_string(limit - 1)});
    std::istringstream factors{runTool({"factor"}, numbers)};
    Primes primes;
    for (std::string line; std::getline(factors, line);) {
        std::istringstream words{line};
        std::string number, first, more;
        words >> number >> first;
        if (!(words >> more)) primes = {primes.count + 1, std::stoi(first)};
    }
    return primes;
}

TEST(Guide, TheExampleBuildsAndItsImageWritesWhatTheGuideShows) {
    const std::string guide = readTextFile(projectPath("docs/writing-an-image.md"));
    const std::vector<std::string> commands = linesOfBlocks(guide, "sh");
    const std::string shown = textOfBlocks(guide, "text");
    ASSERT_THAT(commands, Not(IsEmpty()));
    removeResultsOf(commands);

    std::string printed, run;
    for (const std::string& command : commands) {
        if (runsOtherProgram(command)) continue;
        if (runsAnImage(command)) run = command;
        // As typed at the checkout's root, in a shell whose environment names no program.
        Process shell{{"env", "-u", "GORVEL_PRESET", "bash", "-c", command}, {.directory = projectPath(".")}};
        ASSERT_EQ(shell.wait(std::chrono::minutes{4}), 0) << command << '\n'
                                                          << shell.output() << shell.errors();
        printed += shell.output();
    }
    EXPECT_EQ(printed, shown);

    ASSERT_THAT(run, Not(IsEmpty())) << "the guide runs no image with " << windowsPreset();
    const int limit = std::stoi(run.substr(run.rfind(' ') + 1));
    const Primes primes = primesBelow(limit);
    EXPECT_THAT(numbersIn(shown), ElementsAre(primes.count, limit, primes.largest));
}

}  // namespace
}  // namespace gorvel::test
