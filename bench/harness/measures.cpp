// Ways to measure one side of a comparison.
#include "bench/harness/measures.h"

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace gorvel::bench {
namespace {

// Short samples are more likely to escape the machine's other work.
constexpr double LeastSecondsInLoop = 0.05;

// Keeps the figures of the run, which RunSpecifiedBenchmarks hands to a reporter and does not
// return.
struct LastRun : benchmark::BenchmarkReporter {
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override { run = runs.back(); }

    Run run;
};

}  // namespace

Measure loop(std::function<void(benchmark::State&)> function, int passes) {
    return [function = std::move(function), passes] {
        // The registry is global to the process. Without this, the functions that earlier samples
        // registered would run again as well.
        benchmark::ClearRegisteredBenchmarks();
        auto* registered = benchmark::RegisterBenchmark("loop", function)->UseRealTime();
        if (passes > 0)
            registered->Iterations(passes);
        else
            registered->MinTime(LeastSecondsInLoop);

        LastRun last;
        benchmark::RunSpecifiedBenchmarks(&last);
        if (last.run.error_occurred) throw std::runtime_error{last.run.error_message};
        // The accumulated time covers all iterations of the run, so 0.05 s over 1000 passes gives
        // 50 microseconds.
        return last.run.real_accumulated_time / double(last.run.iterations);
    };
}

Measure timed(std::function<void()> work) {
    return [work = std::move(work)] {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>{std::chrono::steady_clock::now() - start}.count();
    };
}

Measure reportedBy(test::Command command) {
    return [command = std::move(command)] {
        std::istringstream output{test::runTool(command)};
        std::string lastWord;
        // Each word replaces the one before, so "ready 0.25" leaves "0.25". Output without words
        // leaves lastWord empty, and the extraction below then fails and throws.
        for (std::string word; output >> word;) lastWord = word;
        double seconds = 0;
        if (!(std::istringstream{lastWord} >> seconds))
            throw std::runtime_error{command[0] + " printed no time: " + output.str()};
        return seconds;
    };
}

Measure fixed(double value) {
    return [value] { return value; };
}

}  // namespace gorvel::bench
