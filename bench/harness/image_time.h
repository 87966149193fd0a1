// Timing a part of an image on the real program. A benchmark that uses this links gorvel_test_report.
#pragma once

#include "tests/support/report/report.h"
#include "tests/support/wine/installation.h"

namespace gorvel::bench {

// For the image: reports how long the statements take.
inline void reportTimeOf(const builder::Statements& work) {
    const builder::Variable start = builder::milliseconds();
    work();
    test::report(builder::milliseconds() - start);
}

// Runs the image, and answers the time that it has reported, in seconds.
inline double secondsReportedBy(const builder::Image& image) {
    const test::Installation gorvel;
    gorvel.add("Report.dll");
    image.save(gorvel / "bench.image");
    const test::Outcome outcome = gorvel.run({.arguments = {"-headless", "bench.image"}});
    return static_cast<double>(
               test::parseProgramOutput(outcome.status, outcome.output).report.at(0).integer()) /
           1000;
}

}  // namespace gorvel::bench
