// The statistics that a work buffer keeps of its own rendering, on request.
#pragma once

#include <cstdint>

#include "header.h"

namespace gorvel::b2d {

// Answers milliseconds. Null while no statistics are kept.
inline int32_t (*profilingClock)() = nullptr;

// Counts one call of an activity, and the time until the end of the scope.
class Stopwatch {
public:
    Stopwatch(Header& header, Activity activity)
        : timing_(header.timings[static_cast<size_t>(activity)]),
          start_(profilingClock != nullptr ? profilingClock() : 0) {}
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;
    ~Stopwatch() {
        if (profilingClock == nullptr) return;
        timing_.milliseconds += profilingClock() - start_;
        timing_.calls += 1;
    }

private:
    Timing& timing_;
    Wrapping start_;
};

}  // namespace gorvel::b2d
