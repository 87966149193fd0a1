// A plain synthesiser in double precision, with numbered resonators, for frames whose periods all have a
// pulse.
#pragma once

#include <array>
#include <vector>

#include "speaker.h"

namespace gorvel::test {

class KlattModel {
public:
    // The seventh and eighth resonators lie at 6500 and 7500 Hz, above half of a rate such as
    // 11025, so lower rates get at most six.
    KlattModel(int rate, int cascadeCount)
        : rate_(rate), formants_(rate < 16000 ? std::min(cascadeCount, 6) : cascadeCount) {}

    std::vector<double> speak(const Frame& frame, int count);

private:
    struct Filter {
        double a, b, c, p1, p2;
    };

    void tune(int n, double frequency, double bandwidth, double gain = 1);
    void tuneAll(const Frame& frame);
    double step(int n, double x);
    double glottis(const Frame& frame);
    void startPeriod(const Frame& frame);
    void shapePulse(double ro, double ra, double rk);
    // Stays within 16 bits: the seed 17 gives 17 * 1309 + 13849 = 36102.
    int random() { return seed_ = (seed_ * 1309 + 13849) & 0xFFFF; }

    int rate_, formants_;
    // Numbered from 1, hence 25 entries for 24 filters.
    std::array<Filter, 25> filters_{};
    // With a period of 1 the first sample is 0 and starts the first real period.
    int period_ = 1, position_ = 1, open_ = 0, modulation_ = 1, periods_ = 0, samples_ = 0, seed_ = 17;
    double a_ = 0, b_ = 0, x1_ = 0, x2_ = 0, decay_ = 0, offset_ = 0, lastParallel_ = 0, noise_ = 0;
};

}  // namespace gorvel::test
