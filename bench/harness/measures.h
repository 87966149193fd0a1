// Ways to measure one side of a comparison.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "tests/support/utilities/process.h"

namespace gorvel::bench {

// Takes one sample and answers it, in seconds unless the comparison says otherwise. Less is better. Any
// function of this shape will do, and it reports failure by throwing. Set-up belongs inside, where a filter
// spares it.
using Measure = std::function<double()>;

// The time of one pass through the loop of a Google Benchmark function. Such a function is called several
// times to find a fitting number of passes; where its set-up is slow, give the number.
Measure loop(std::function<void(benchmark::State&)> function, int passes = 0);

// The time that one call takes, for work that is long: a whole process, say.
Measure timed(std::function<void()> work);

// The seconds that a program prints as the last word of its output, having timed itself and so left out its
// own start. A Windows program is {"wine", windowsProgram("name.exe"), ...}.
Measure reportedBy(test::Command command);

// A figure known beforehand, such as how long a sound or film lasts.
Measure fixed(double value);

}  // namespace gorvel::bench
