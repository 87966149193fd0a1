// Running an image on the real program from start to end. What uses this links gorvel_test_report.
#pragma once

#include "tests/support/report/report.h"
#include "tests/support/wine/installation.h"

namespace gorvel::test {

// Each run has an installation of its own, and no window.
inline ProgramResult runOnWindows(const Image& image) {
    const Installation gorvel;
    gorvel.add("Report.dll");
    image.save(gorvel / "test.image");
    const Outcome outcome = gorvel.run({.arguments = {"-headless", "test.image"}});
    return parseProgramOutput(outcome.status, outcome.output);
}

}  // namespace gorvel::test
