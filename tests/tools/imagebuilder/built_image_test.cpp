// A built image in the real program, reporting through Report.dll.
#include <gtest/gtest.h>

#include "tests/support/report/report.h"
#include "tests/support/wine/installation.h"

namespace gorvel::test {
namespace {

// One image file is run twice under Wine. The first run starts at main and saves itself at
// snapshot(), and the second goes on from there, so both pass through the delay and the second
// report.
TEST(BuiltImage, ReportsWaitsAndResumesUnderWine) {
    Image image;
    image.main([] {
        report(snapshot());
        const Variable start = milliseconds();
        delay(20);
        // primitive(1) fails without arguments, and the failure itself is reported.
        report(newArrayOf({milliseconds() - start >= 20, "text", 0.5, primitive(1)}));
    });
    const Installation gorvel;
    gorvel.add("Report.dll");
    image.save(gorvel / "test.image");

    // snapshot() answers false to the run that saves and true to the run that resumes, so the
    // order matters.
    for (const bool hasResumed : {false, true}) {
        const Outcome outcome = gorvel.run({.arguments = {"-headless", "test.image"}});
        const ProgramResult result = parseProgramOutput(outcome.status, outcome.output);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.report, (Literals{hasResumed, arrayOf({true, "text", 0.5, failure})}));
    }
}

}  // namespace
}  // namespace gorvel::test
