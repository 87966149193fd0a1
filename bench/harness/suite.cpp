// Taking the samples, and printing the table. Columns have fixed widths, so the rows of all programs line up.
#include "bench/harness/suite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace gorvel::bench {
namespace {

struct Row {
    std::string name;
    std::string ours{};
    std::string peer{};
    std::string peerName{};
    std::string ratio{};
    std::string target{};
    std::string verdict{};
};

void print(std::ostream& table, const Row& row) {
    std::ostringstream line;
    line << std::left << std::setw(43) << row.name << std::right << ' ' << std::setw(9) << row.ours << ' '
         << std::setw(9) << row.peer << "  " << std::left << std::setw(18) << row.peerName << std::right
         << ' ' << std::setw(13) << row.ratio << ' ' << std::setw(8) << row.target << "  " << row.verdict;
    const auto text = line.str();
    table << text.substr(0, text.find_last_not_of(' ') + 1) << std::endl;
}

std::string threeFigures(double value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(value < 10 ? 2 : value < 100 ? 1 : 0) << value;
    return text.str();
}

std::string withUnit(double value, Unit unit) {
    constexpr std::array TimeNames{" ns", " us", " ms", " s"};
    constexpr std::array SizeNames{" B", " kB", " MB", " GB"};
    constexpr double NanosecondsPerSecond = 1e9;
    constexpr double Step = 1000;

    const auto& names = unit == Unit::Seconds ? TimeNames : SizeNames;
    if (unit == Unit::Seconds) value *= NanosecondsPerSecond;
    size_t scale = 0;
    for (; value >= Step && scale + 1 < names.size(); ++scale) value /= Step;
    return threeFigures(value) + names[scale];
}

// The ratio is ours to the peer's. It is shown the way round in which the target is stated.
void judge(Row& row, double ratio, Target target) {
    const bool asSpeed = target.kind == Target::Kind::TimesFaster;
    row.ratio = asSpeed ? threeFigures(1 / ratio) + "x speed" : threeFigures(ratio) + "x";
    if (target.kind == Target::Kind::ReportOnly) return;
    row.target = (asSpeed ? ">= " : "<= ") + threeFigures(target.factor);
    const bool met = asSpeed ? 1 / ratio >= target.factor : ratio <= target.factor;
    row.verdict = met ? "met" : "MISSED";
}

double sample(const Measure& measure) {
    const double value = measure();
    if (!std::isfinite(value) || value < 0) throw std::runtime_error{"a sample was " + std::to_string(value)};
    return value;
}

// Prints the comparison's row and answers its ratio.
double compare(const Comparison& comparison, std::ostream& table) {
    double ours = std::numeric_limits<double>::infinity();
    double peer = ours;
    for (int round = 0; round < comparison.rounds; ++round) {
        ours = std::min(ours, sample(comparison.ours));
        if (comparison.peer) peer = std::min(peer, sample(comparison.peer));
    }

    Row row{comparison.name, withUnit(ours, comparison.unit)};
    if (comparison.peer) {
        row.peer = withUnit(peer, comparison.unit);
        row.peerName = comparison.peerName;
        judge(row, ours / peer, comparison.target);
    }
    print(table, row);
    return ours / peer;
}

}  // namespace

void Suite::printHeading(std::ostream& table) {
    print(table, {"benchmark", "ours", "peer", "", "ratio", "target"});
}

bool Suite::run(const std::regex& filter, std::ostream& table) const {
    bool allMeasured = true;
    for (const auto& group : groups_) {
        const bool hasMean = !group.name.empty();
        double sumOfLogarithms = 0;
        size_t measured = 0;
        for (const auto& member : group.members) {
            if (!regex_search(member.name, filter) && !(hasMean && regex_search(group.name, filter)))
                continue;
            try {
                sumOfLogarithms += std::log(compare(member, table));
                ++measured;
            } catch (const std::exception& error) {
                print(table, {.name = member.name, .verdict = std::string{"FAILED: "} + error.what()});
                allMeasured = false;
            }
        }
        if (hasMean && measured == group.members.size()) {
            Row row{.name = group.name, .peerName = "(geometric mean)"};
            judge(row, std::exp(sumOfLogarithms / double(measured)), group.target);
            print(table, row);
        }
    }
    return allMeasured;
}

}  // namespace gorvel::bench
