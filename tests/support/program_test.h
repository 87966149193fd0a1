// The fixture for tests that run whole programs on the test host.
//
//     GORVEL_PROGRAM_SUITE(Arithmetic);
//
//     TEST_P(Arithmetic, Adds) { EXPECT_EQ(reportOf([] { report(Expr{3} + 4); }), Literals{7}); }
#pragma once

#include "tests/support/module_test.h"
#include "tests/support/program.h"

namespace gorvel::test {

class ProgramTest : public testing::TestWithParam<Collection> {
public:
    ProgramTest() {
        resetHost();
        setCollectAtEveryAllocation(collectsAtEveryAllocation());
    }
    ~ProgramTest() override { setCollectAtEveryAllocation(false); }

    static bool collectsAtEveryAllocation() { return GetParam() == Collection::AtEveryAllocation; }

    // Runs `image`, which must quit with status 0.
    Literals reportOf(const Body& main) {
        image.main(main);
        const ProgramResult result = runProgram(image);
        EXPECT_EQ(result.status, 0) << result.output;
        return result.report;
    }

    Image image;
};

}  // namespace gorvel::test

#define GORVEL_PROGRAM_SUITE(Fixture)                \
    struct Fixture : ::gorvel::test::ProgramTest {}; \
    GORVEL_RUN_BOTH_WAYS(Fixture)
