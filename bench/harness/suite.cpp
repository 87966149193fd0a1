// Taking the samples, and printing the table. Columns have fixed widths, so the rows of all programs line up.
#include "bench/harness/suite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace gorvel::bench {
namespace {

// The Windows builds that a suite on the test bed measures, row beside row. The test support runs the
// programs of the build that GORVEL_PRESET names.
constexpr std::array WindowsPresets{"win64", "win32"};

// One line of the table, already turned into text. Fields left empty print as blanks, so the
// columns after them keep their places.
struct Row {
    std::string name;
    std::string program{};
    std::string ours{};
    std::string peer{};
    std::string peerName{};
    std::string ratio{};
    std::string target{};
    std::string verdict{};
};

void print(std::ostream& table, const Row& row) {
    std::ostringstream line;
    line << std::left << std::setw(43) << row.name << ' ' << std::setw(7) << row.program << std::right << ' '
         << std::setw(9) << row.ours << ' ' << std::setw(9) << row.peer << "  " << std::left << std::setw(18)
         << row.peerName << std::right << ' ' << std::setw(13) << row.ratio << ' ' << std::setw(8)
         << row.target << "  " << row.verdict;
    // For a line of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, which
    // leaves an empty text. The flush shows each row as soon as it has been measured.
    const auto text = line.str();
    table << text.substr(0, text.find_last_not_of(' ') + 1) << std::endl;
}

// For example, 1.234 gives "1.23", 45.67 gives "45.7" and 812.3 gives "812".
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
    // 0.0025 s enters as 2.5e6 ns, is divided twice, and comes out as "2.50 ms". The last unit
    // takes whatever is left, so 5000 s stays in seconds.
    for (; value >= Step && scale + 1 < names.size(); ++scale) value /= Step;
    return threeFigures(value) + names[scale];
}

// The ratio is ours to the peer's. It is shown the way round in which the target is stated.
void judge(Row& row, double ratio, Target target) {
    const bool asSpeed = target.kind == Target::Kind::TimesFaster;
    row.ratio = asSpeed ? threeFigures(1 / ratio) + "x speed" : threeFigures(ratio) + "x";
    if (target.kind == Target::Kind::ReportOnly) return;
    row.target = (asSpeed ? ">= " : "<= ") + threeFigures(target.factor);
    // For ours 1 and peer 4 the ratio is 0.25, and timesFaster(2) shows "4.00x speed" and ">=
    // 2.00", which is met. The unrounded ratio decides, so 1.004 against within(1) reads "1.00x"
    // and is still missed.
    const bool met = asSpeed ? 1 / ratio >= target.factor : ratio <= target.factor;
    row.verdict = met ? "met" : "MISSED";
}

double sample(const Measure& measure) {
    const double value = measure();
    // A NaN has to be stopped here: std::min in compare would pass over it without a sign, since
    // every comparison with a NaN is false.
    if (!std::isfinite(value) || value < 0) throw std::runtime_error{"a sample was " + std::to_string(value)};
    return value;
}

// Prints the comparison's row and answers its ratio.
double compare(const Comparison& comparison, const std::string& program, std::ostream& table) {
    // Infinity gives way to the first sample. Without a peer it stays in place on that side, and
    // the answer is then 0, which is never judged or shown.
    double ours = std::numeric_limits<double>::infinity();
    double peer = ours;
    for (int round = 0; round < comparison.rounds; ++round) {
        ours = std::min(ours, sample(comparison.ours));
        if (comparison.peer) peer = std::min(peer, sample(comparison.peer));
    }

    Row row{comparison.name, program, withUnit(ours, comparison.unit)};
    if (comparison.peer) {
        row.peer = withUnit(peer, comparison.unit);
        row.peerName = comparison.peerName;
        judge(row, ours / peer, comparison.target);
    }
    print(table, row);
    return ours / peer;
}

// Puts back what GORVEL_PRESET was.
class PresetChoice {
public:
    PresetChoice() {
        // The value is copied, because the pointer from getenv may no longer hold once choose
        // calls setenv.
        if (const char* value = std::getenv(Variable)) saved_ = value;
    }
    ~PresetChoice() { saved_ ? setenv(Variable, saved_->c_str(), 1) : unsetenv(Variable); }
    PresetChoice(const PresetChoice&) = delete;
    PresetChoice& operator=(const PresetChoice&) = delete;

    // An empty preset changes nothing, so the variable stays as the last call left it.
    void choose(const std::string& preset) const {
        if (!preset.empty()) setenv(Variable, preset.c_str(), 1);
    }

private:
    static constexpr const char* Variable = "GORVEL_PRESET";
    std::optional<std::string> saved_;
};

}  // namespace

void Suite::printHeading(std::ostream& table) {
    print(table, {"benchmark", "program", "ours", "peer", "", "ratio", "target"});
}

bool Suite::run(const std::regex& filter, std::ostream& table) const {
    // The filter sees a name alone, and then followed by the program's.
    const auto picks = [&](const std::string& name, const std::string& program) {
        // The search is not anchored: "sieve" picks "interpreter/sieve" in both builds, and "sieve
        // win32" picks only the second of its rows.
        return regex_search(name, filter) || (!program.empty() && regex_search(name + ' ' + program, filter));
    };

    const PresetChoice choice;
    bool allMeasured = true;
    for (const auto& group : groups_) {
        const bool hasMean = !group.name.empty();
        std::vector<std::string> programs{""};
        // The first member speaks for the whole group, so a group must have at least one.
        if (usesTestbed_ && !group.members.front().runsHere)
            programs.assign(WindowsPresets.begin(), WindowsPresets.end());
        std::vector<double> sumsOfLogarithms(programs.size());
        std::vector<size_t> measured(programs.size());
        for (const auto& member : group.members) {
            for (size_t which = 0; which < programs.size(); ++which) {
                const std::string& program = programs[which];
                // A match on the group's name picks every member, even those whose own names do
                // not match.
                if (!picks(member.name, program) && !(hasMean && picks(group.name, program))) continue;
                try {
                    // The build must be chosen before compare runs the measures, since they find
                    // their programs through the environment.
                    choice.choose(program);
                    // When compare throws, neither the sum nor the count moves. The row is marked
                    // as failed, and the remaining members are still measured.
                    sumsOfLogarithms[which] += std::log(compare(member, program, table));
                    ++measured[which];
                } catch (const std::exception& error) {
                    print(table, {.name = member.name,
                                  .program = program,
                                  .verdict = std::string{"FAILED: "} + error.what()});
                    allMeasured = false;
                }
            }
        }
        for (size_t which = 0; hasMean && which < programs.size(); ++which) {
            // A mean of some members could not be held against the group's target, so a failure,
            // or a filter that leaves a member out, drops the row.
            if (measured[which] != group.members.size()) continue;
            Row row{.name = group.name, .program = programs[which], .peerName = "(geometric mean)"};
            // Averaging logarithms treats a gain and a loss alike: ratios of 0.5 and 2 cancel out
            // to 1.00x, where a plain mean would say 1.25x.
            judge(row, std::exp(sumsOfLogarithms[which] / double(measured[which])), group.target);
            print(table, row);
        }
    }
    return allMeasured;
}

}  // namespace gorvel::bench
