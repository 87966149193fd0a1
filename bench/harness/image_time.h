// Timing a part of an image on the real program. A benchmark that uses this links gorvel_test_report.
#pragma once

#include "tests/support/wine/run_image.h"

namespace gorvel::bench {

// For the image: reports how long the statements take.
inline void reportTimeOf(const builder::Statements& work) {
    const builder::Variable start = builder::milliseconds();
    work();
    test::report(builder::milliseconds() - start);
}

// Runs the image, and answers the time that it has reported, in seconds.
inline double secondsReportedBy(const builder::Image& image) {
    constexpr double MillisecondsPerSecond = 1000;
    return static_cast<double>(test::runOnWindows(image).report.at(0).integer()) / MillisecondsPerSecond;
}

}  // namespace gorvel::bench
