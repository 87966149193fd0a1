// Benchmarks as comparisons: our figure beside a peer's from the same run, and a target for their ratio.
#pragma once

#include <iosfwd>
#include <regex>
#include <string>
#include <vector>

#include "bench/harness/measures.h"

namespace gorvel::bench {

struct Target {
    enum class Kind { ReportOnly, Within, TimesFaster };

    Kind kind = Kind::ReportOnly;
    double factor = 0;
};

// Ours takes at most this many times what the peer does.
constexpr Target within(double factor) { return {Target::Kind::Within, factor}; }

// Ours is at least this many times as fast as the peer: 50 against real time, or 0.8 for "80% of its speed".
constexpr Target timesFaster(double factor) { return {Target::Kind::TimesFaster, factor}; }

enum class Unit { Seconds, Bytes };

struct Comparison {
    std::string name;  // "<area>/<case>"
    Measure ours;
    std::string peerName{};
    Measure peer{};  // Without one, our figure is shown alone.
    Target target{};
    Unit unit = Unit::Seconds;
    int rounds = 7;  // The two sides take turns, and the best sample of each counts.
    // Measured by the benchmark program itself, and so once, in a suite that also times Windows programs. The
    // members of a group agree on it.
    bool runsHere = false;
};

class Suite {
public:
    void add(Comparison comparison) { groups_.push_back({{}, {}, {std::move(comparison)}}); }

    // Comparisons that are followed by a row for the geometric mean of their ratios.
    void addGroup(std::string name, Target target, std::vector<Comparison> members) {
        groups_.push_back({std::move(name), target, std::move(members)});
    }

    // Says that the measures run Windows programs. Each row is then measured for the 64-bit and then the
    // 32-bit build, and shown twice, with the program's name.
    void useTestbed() { usesTestbed_ = true; }
    bool usesTestbed() const { return usesTestbed_; }

    static void printHeading(std::ostream& table);

    // Prints a row for each comparison whose name, or whose group's, the filter matches. Answers whether all
    // could be measured; a missed target is only marked.
    bool run(const std::regex& filter, std::ostream& table) const;

private:
    struct Group {
        std::string name;
        Target target;
        std::vector<Comparison> members;
    };

    std::vector<Group> groups_;
    bool usesTestbed_ = false;
};

// Each benchmark program defines this.
void declareBenchmarks(Suite& suite);

}  // namespace gorvel::bench
