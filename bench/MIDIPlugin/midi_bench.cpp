// How late scheduled MIDI messages reach the device.
#include "bench/harness/suite.h"
#include "tests/support/wine/testbed.h"

namespace gorvel::bench {

// Reports two percentiles of lateness, each from its own runs of a Windows program under Wine that
// prints one figure. The best of three rounds counts.
void declareBenchmarks(Suite& suite) {
    suite.useTestbed();
    for (const std::string percentile : {"50", "99"}) {
        const auto measure = [percentile] {
            return reportedBy({"wine", test::windowsProgram("midi_lateness.exe"), percentile})();
        };
        suite.add({.name = "midi/lateness, " + percentile + "th percentile", .ours = measure, .rounds = 3});
    }
}

}  // namespace gorvel::bench
