// The core in the real program.
#include <gmock/gmock.h>

#include "tests/core/fatal_images.h"
#include "tests/support/report/report.h"
#include "tests/support/wine/installation.h"

namespace gorvel::test {
namespace {

// Tests hand over an image, which is saved as test.image in a scratch directory of its own and run
// headless by the installed program. What comes back is the exit status and the parsed output.
struct RealProgram : testing::Test {
    // The image and its libraries lie apart from the program, where only the loader's second search finds
    // them.
    RealProgram() {
        // The members are constructed before this body runs, so the scratch directory already
        // exists to copy into.
        for (const char* library : {"Report.dll", "Tally.dll"})
            std::filesystem::copy_file(windowsProgram(library), images / library);
    }

    // Kept apart from run, so that a test can start the file again as the previous run left it,
    // without saving over it.
    ProgramResult runSavedImage() const {
        const Outcome outcome = gorvel.run({.arguments = {"-headless", windowsPath(images / "test.image")}});
        return parseProgramOutput(outcome.status, outcome.output);
    }

    ProgramResult run(const Image& image) const {
        image.save(images / "test.image");
        return runSavedImage();
    }

    Installation gorvel;
    ScratchDirectory images;
};

TEST_F(RealProgram, FindsCallsAndUnloadsALibraryBesideTheImage) {
    Image image;
    image.main([](Expr self) {
        // The library answers a point of the amount and its running total: 3 gives 3@3, then 4
        // gives 4@7. The total lives in the library's memory, so the 5@5 after the unload shows
        // that it began again at zero.
        const auto add = [](const Expr& amount) { report(named("Tally", "primitiveAdd", nil, amount)); };
        add(3);
        add(4);
        add(nil);
        report(primitive(573, nil, 2));
        report(named("Tally", "total"));
        self.send("unloadModule:", "Tally");
        add(5);  // A library that has really been freed starts afresh.
    });
    const ProgramResult result = run(image);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.report,
              (Literals{pointOf(3, 3), pointOf(4, 7), failure, "Tally 1.0", failure, pointOf(5, 5)}));
}

TEST_F(RealProgram, ComputesFloatFunctionsToTheLinuxBuildsBits) {
    Image image;
    image.main([] {
        // Hard arguments for a sine: the second is the double nearest to pi, whose sine is not
        // zero but about 1.2e-16, and the third is the largest finite double.
        for (const double x : {1e22, 0x1.921fb54442d18p+1, 0x1.fffffffffffffp+1023}) report(primitive(56, x));
        report(primitive(57, 2.0));
        report(primitive(58, 10.0));
        report(primitive(59, 10.0));
    });
    const ProgramResult result = run(image);
    EXPECT_EQ(result.status, 0);
    // Hexadecimal literals spell out the bits of each double, so no decimal rounding enters the
    // expected values.
    EXPECT_EQ(result.report, (Literals{-0x1.b453ab76bf397p-1, 0x1.1a62633145c07p-53, 0x1.452fc98b34e97p-8,
                                       0x1.1b6e192ebbe44p+0, 0x1.26bb1bbb55516p+1, 0x1.5829dcf95056p+14}));
}

TEST_F(RealProgram, ResumesFromItsOwnSnapshots) {
    Image image;
    image.main([] {
        Variable runs = 0;
        forever([&] {
            runs += 1;
            delay(5);
            report(named("Tally", "primitiveAdd", nil, runs));
            // The snapshot answers false in the process that took it, which quits, and true in the
            // one resumed from it, which goes round the loop again.
            ifTrue(!snapshot(), [] { quit(); });
        });
    });
    image.save(images / "test.image");
    for (const int runs : {1, 2, 3}) {
        const ProgramResult result = runSavedImage();
        EXPECT_EQ(result.status, 0);
        // The count comes from the image, the total from a freshly loaded library. The second run
        // therefore reports 2@2, where a total that outlived the process would give 2@3.
        EXPECT_EQ(result.report, Literals{pointOf(runs, runs)});
        EXPECT_EQ(result.output, "");
    }
}

TEST_F(RealProgram, EndsEachFatalErrorWithItsMessageAndOneStack) {
    for (const auto& [message, image] : fatalImages()) {
        const ProgramResult result = run(image);
        EXPECT_EQ(result.status, -1) << message;
        EXPECT_THAT(result.output, testing::StartsWith("\n" + std::string{message} + "\n\nStack "));
        EXPECT_THAT(result.output, testing::HasSubstr("\tSmallInteger(Integer)>>doom "));
        // The first and the last occurrence are the same one, so the stack is printed once.
        EXPECT_EQ(result.output.find("Stack "), result.output.rfind("Stack ")) << message;
    }
}

}  // namespace
}  // namespace gorvel::test
