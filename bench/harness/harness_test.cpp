// The harness's arithmetic and verdicts, on figures known beforehand.
#include <gmock/gmock.h>

#include <sstream>

#include "bench/harness/suite.h"
#include "tests/support/wine/testbed.h"

namespace gorvel::bench {
namespace {

// Checks the table that a Suite prints and whether it reports that everything was measured, mostly
// with measures that return set figures instead of timing work. Each test fills its own Suite and
// hands it to tableOf, which runs the entries that match the filter. It also squeezes each run of
// spaces into one, so the expected text does not depend on column widths.
std::string tableOf(const Suite& suite, const char* filter = "", bool allMeasured = true) {
    std::ostringstream table;
    EXPECT_EQ(suite.run(std::regex{filter}, table), allMeasured);
    return std::regex_replace(table.str(), std::regex{" +"}, " ");
}

TEST(BenchHarness, JudgesEachKindOfTarget) {
    Suite suite;
    // The ratio is 3 ms / 2 ms = 1.50, above 1.2. A missed target is a verdict and not a failed
    // measure, so the run still returns true.
    suite.add({"slow", fixed(3e-3), "peer", fixed(2e-3), within(1.2)});
    // A speed divides the other way, the peer by ours: 10 s / 0.1 s = 100.
    suite.add({"sound", fixed(0.1), "real time", fixed(10), timesFaster(50)});
    suite.add({.name = "memory", .ours = fixed(32e6), .unit = Unit::Bytes});
    // The group is judged by its geometric mean, here the root of 4.00 * 0.25, which is 1.00, and
    // its members get no verdict of their own.
    suite.addGroup(
        "both", within(1.1),
        {{"first", fixed(4e-9), "peer", fixed(1e-9)}, {"second", fixed(1e-9), "peer", fixed(4e-9)}});

    EXPECT_EQ(tableOf(suite),
              "slow 3.00 ms 2.00 ms peer 1.50x <= 1.20 MISSED\n"
              "sound 100 ms 10.0 s real time 100x speed >= 50.0 met\n"
              "memory 32.0 MB\n"
              "first 4.00 ns 1.00 ns peer 4.00x\n"
              "second 1.00 ns 4.00 ns peer 0.25x\n"
              "both (geometric mean) 1.00x <= 1.10 met\n");
    // A filter that matches just one member prints that member without the mean.
    EXPECT_EQ(tableOf(suite, "second"), "second 1.00 ns 4.00 ns peer 0.25x\n");
}

TEST(BenchHarness, SidesTakeTurnsAndTheirBestSamplesCount) {
    const std::vector<double> samples{9, 4, 2, 8, 7, 6};
    size_t taken = 0;
    const Measure next = [&] { return samples.at(taken++); };
    Suite suite;
    // Both sides draw from one list, so the order shows in the result: ours takes 9, 2 and 7, the
    // peer 4, 8 and 6, and the smallest are 2 and 4. Taking all of ours first would give 2 and 6.
    suite.add({.name = "noisy", .ours = next, .peerName = "peer", .peer = next, .rounds = 3});
    EXPECT_EQ(tableOf(suite), "noisy 2.00 s 4.00 s peer 0.50x\n");
}

TEST(BenchHarness, ATestbedSuiteMeasuresBothWindowsProgramsSideBySide) {
    const std::string presetBefore = test::windowsPreset();
    // The figure depends on the preset in force when the measure runs, which shows that the suite
    // really switches it.
    const Measure ofPreset = [] { return test::windowsPreset() == "win32" ? 3e-3 : 1e-3; };
    Suite suite;
    suite.useTestbed();
    suite.add({"alone", ofPreset});
    suite.add({.name = "here", .ours = fixed(5e-3), .runsHere = true});
    suite.addGroup("pair", within(2), {{"first", ofPreset, "peer", fixed(2e-3)}});

    EXPECT_EQ(tableOf(suite),
              "alone win64 1.00 ms\n"
              "alone win32 3.00 ms\n"
              "here 5.00 ms\n"
              "first win64 1.00 ms 2.00 ms peer 0.50x\n"
              "first win32 3.00 ms 2.00 ms peer 1.50x\n"
              "pair win64 (geometric mean) 0.50x <= 2.00 met\n"
              "pair win32 (geometric mean) 1.50x <= 2.00 met\n");
    EXPECT_EQ(tableOf(suite, "alone win32"), "alone win32 3.00 ms\n");
    // The filter sees names with their preset added, and one that matches a group's name brings in
    // its members too.
    EXPECT_EQ(tableOf(suite, "^pair win32$"),
              "first win32 3.00 ms 2.00 ms peer 1.50x\n"
              "pair win32 (geometric mean) 1.50x <= 2.00 met\n");
    EXPECT_EQ(test::windowsPreset(), presetBefore) << "the suite puts back the preset it found";
}

TEST(BenchHarness, AMeasureThatFailsIsReportedAndTheRestStillRun) {
    Suite suite;
    suite.add({"loop", loop([](benchmark::State& state) { state.SkipWithError("wrong result"); })});
    // The program succeeds but prints nothing, so there is no figure to read, which must count as
    // a failure.
    suite.add({"silent", reportedBy({"true"})});
    // The figure is found after another word, and the entry still runs after two that failed.
    suite.add({"sound", reportedBy({"echo", "took", "0.25"})});
    EXPECT_THAT(tableOf(suite, "", false),
                testing::MatchesRegex("loop FAILED: wrong result\nsilent FAILED: .*\nsound 250 ms\n"));
}

}  // namespace
}  // namespace gorvel::bench
