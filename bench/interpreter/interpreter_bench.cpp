// The Windows program's interpreter beside Lua's. Each side times itself, which leaves its start-up out.
#include <map>
#include <sstream>
#include <stdexcept>

#include "bench/harness/suite.h"
#include "bench/interpreter/programs.h"
#include "tests/support/wine/run_image.h"

namespace gorvel::bench {
namespace {

using namespace test;

// A time counts only if everyone who runs a program comes to the same result.
void checkResult(const Program& program, int64_t result) {
    static std::map<std::string, int64_t> firstResults;
    // emplace leaves an existing entry alone and answers its position, so the first result under a
    // name is the standard for all later ones. As the map is static, that spans rounds, both
    // builds, both sides and all groups.
    if (firstResults.emplace(program.name, result).first->second != result)
        throw std::runtime_error(std::string{program.name} + " has given two different results");
}

double runOnGorvel(const Program& program) {
    Image image;
    program.define(image);
    image.main([](Expr self) {
        const Variable start = milliseconds();
        const Variable result = self.send("run");
        // The clock is read before anything is reported. The order of the two reports fixes the
        // indices used below: time at 0, result at 1.
        report(milliseconds() - start);
        report(result);
    });
    const Literals reported = runOnWindows(image).report;
    checkResult(program, reported.at(1).integer());
    return static_cast<double>(reported.at(0).integer()) / 1000;
}

double runOnLua(std::vector<std::string> command, const Program& program) {
    command.insert(command.end(), {projectPath("bench/interpreter/programs.lua"), program.name});
    int64_t result = 0;
    double seconds = 0;
    // Output that cannot be read leaves the result at 0, which checkResult rejects unless the
    // earlier result was 0 too.
    std::istringstream{runTool({command})} >> result >> seconds;
    checkResult(program, result);
    return seconds;
}

std::vector<Comparison> compare(std::span<const Program> programs, const std::string& peerName,
                                const std::vector<std::string>& peer) {
    std::vector<Comparison> comparisons;
    // The functions outlive this call but hold the program by reference, which works because the
    // spans lie over static arrays. The peer's command is copied, since the caller passes a
    // temporary.
    for (const Program& program : programs)
        comparisons.push_back({std::string{"interpreter/"} + program.name,
                               [&] { return runOnGorvel(program); }, peerName,
                               [&, peer] { return runOnLua(peer, program); }});
    return comparisons;
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    suite.useTestbed();
    // The members carry no target of their own, so only the row for the mean is judged. The LuaJIT
    // group has an empty target and is not judged at all.
    suite.addGroup("interpreter/integers", within(1.0), compare(integerPrograms(), "Lua 5.4", {"lua5.4"}));
    suite.addGroup("interpreter/floats", within(4.0), compare(floatPrograms(), "Lua 5.4", {"lua5.4"}));
    suite.addGroup("interpreter/integers beside LuaJIT", {},
                   compare(integerPrograms(), "luajit -joff", {"luajit", "-joff"}));
}

}  // namespace gorvel::bench
