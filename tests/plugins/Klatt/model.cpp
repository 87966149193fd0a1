/*
 * Computes the samples that the tests expect. For each call it tunes the filters to the frame,
 * then for each sample draws noise, advances the glottal pulse and adds up a cascade and a
 * parallel branch before the output filter. Filters, pulse, noise and counters live on between
 * calls, so frames must come in the order in which the speaker gets them. All noise, jitter and
 * shimmer share one random sequence, so one draw more, less or earlier changes everything after
 * it.
 */
#include "model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gorvel::test {
namespace {

using std::numbers::pi;

// Doubles every 6 decibels: 87 gives 32.767, 81 gives 16.38 and 57 gives 1.024.
double scaled(double decibels) { return std::exp2((decibels - 87) / 6) * 32.767; }

bool isZeroPair(int n) { return n == 21 || n == 23; }

}  // namespace

void KlattModel::tune(int n, double frequency, double bandwidth, double gain) {
    Filter& filter = filters_[n];
    const double r = std::exp(-pi * bandwidth / rate_);
    const double b = 2 * r * std::cos(2 * pi * frequency / rate_);
    // This makes the gain 1 at 0 Hz: a constant input x settles at an output of x. The zero pairs
    // use the inverse filter, which also passes a constant unchanged.
    const double a = 1 - b + r * r;
    // The two remembered values are carried over, so that the sound runs on smoothly when the next
    // frame retunes the filter.
    filter = isZeroPair(n) ? Filter{1 / a, -b / a, r * r / a, filter.p1, filter.p2}
                           : Filter{a * gain, b, -r * r, filter.p1, filter.p2};
}

void KlattModel::tuneAll(const Frame& frame) {
    // Each row has three indices into the frame and a weight. The order of the rows sets the
    // filter numbers: speak feeds 1 to 6 with the voiced source and 7 to 11 with the hiss.
    const struct {
        int frequency, bandwidth, amplitude;
        double weight;
    } parallel[] = {{26, 27, 45, 0.6},  {30, 31, 50, 0.6},   {12, 13, 46, 0.4},  {16, 17, 47, 0.15},
                    {18, 19, 48, 0.06}, {20, 21, 49, 0.04},  {16, 40, 34, 0.15}, {18, 41, 35, 0.06},
                    {20, 42, 36, 0.04}, {22, 43, 37, 0.022}, {24, 44, 38, 0.03}};
    int n = 1;
    for (const auto& [frequency, bandwidth, amplitude, weight] : parallel)
        tune(n++, frame[frequency], frame[bandwidth], scaled(frame[amplitude]) * weight);
    // These continue at 12, so the cascade has 12 to 19 and the pairs 20 to 23, of which 21 and 23
    // are the zeros.
    for (const int index : {12, 16, 18, 20, 22, 24}) tune(n++, frame[index], frame[index + 1]);
    tune(n++, 6500, 500);
    tune(n++, 7500, 600);
    for (const int index : {26, 28, 30, 32}) tune(n++, frame[index], frame[index + 1]);
}

double KlattModel::step(int n, double x) {
    Filter& filter = filters_[n];
    const double y = filter.a * x + filter.b * filter.p1 + filter.c * filter.p2;
    filter.p2 = filter.p1;
    // A zero pair works on its past inputs, a resonator on its past outputs.
    filter.p1 = isZeroPair(n) ? x : y;
    return y;
}

void KlattModel::shapePulse(double ro, double ra, double rk) {
    open_ = int(period_ * ro);
    // Taken from the truncated length, so that the shape fits the whole number of samples actually
    // used.
    const double share = double(open_) / period_;
    const double q = (1 - share) / ra;
    const double w = (rk + 1) * pi;
    const double d = ra / share * w * (1 - q / std::expm1(q));
    double low = -8, high = 8;
    // Bisects for the growth x at which the areas of the open phase and the return phase cancel
    // out. The interval of 16 needs 18 halvings to get below 0.0001.
    while (high - low > 0.0001) {
        const double x = (low + high) / 2;
        ((((x * x + 1) * d + x) * std::sin(w) - std::cos(w)) * std::exp(x * w) + 1 > 0 ? low : high) = x;
    }
    // The growth per sample, which adds up to exp(x * w) over the open phase.
    const double r = std::exp(w * (low + high) / 2 / open_);
    a_ = 2 * r * std::cos(w / open_);
    b_ = -r * r;
    // The open phase is r^n sin(n w / open), here in closed form.
    x1_ = 10000 * std::sin(w / open_) / (std::pow(r, open_) * std::sin(w + w / open_));
    x2_ = 0;
    decay_ = std::exp(-1 / (period_ * ra));
    offset_ = (1 - decay_) / (std::pow(decay_, open_ - period_) - 1);
}

void KlattModel::startPeriod(const Frame& frame) {
    const double turns = 2 * pi * samples_ / rate_;
    double factor =
        1 + frame[Flutter] / 50 * (std::sin(12.7 * turns) + std::sin(7.1 * turns) + std::sin(4.7 * turns));
    // The draw less 32767, over 32768, lies between about -1 and 1, so a jitter of 0.02 moves the
    // pitch by up to 2%.
    factor += (random() - 32767) * frame[Jitter] / 32768;
    factor += (periods_ % 2 ? -1 : 1) * (1 - frame[OpenQuotient]) * frame[Diplophonia];
    period_ = int(rate_ / (frame[Fundamental] * factor));
    // The noise is halved past this position. Without voicing it is the whole period, which the
    // position never exceeds.
    modulation_ = frame[Voicing] > 0 ? period_ / 2 : period_;
    shapePulse(frame[OpenQuotient], frame[ReturnRatio], frame[Skew]);
    // Must follow shapePulse, which sets x1_ anew.
    x1_ = std::min(x1_ * (1 + (random() - 32767) * frame[Shimmer] / 32768), 0.0);
    // The parity is the one used for the pitch above, so the period with the lowered pitch is also
    // the weakened one.
    if (periods_++ % 2) x1_ *= 1 - frame[Diplophonia];
}

double KlattModel::glottis(const Frame& frame) {
    const double sample = position_ < open_ ? a_ * x1_ + b_ * x2_ : decay_ * x1_ - offset_;
    x2_ = x1_;
    x1_ = sample;
    // The last sample of a period still comes from the old pulse; only then does startPeriod
    // replace the recurrence's state.
    if (position_ >= period_) {
        position_ = 0;
        startPeriod(frame);
    }
    ++position_;
    return sample;
}

std::vector<double> KlattModel::speak(const Frame& frame, int count) {
    const double gain = scaled(frame[Gain] > 3 ? frame[Gain] - 3 : 57);
    tuneAll(frame);
    tune(24, 0, rate_, gain);
    std::vector<double> result;
    for (; count > 0; --count, ++samples_) {
        noise_ = noise_ * 0.75 + (random() - 32768) * 0.25;
        const double noise = modulation_ < position_ ? noise_ / 2 : noise_;
        double source = glottis(frame);
        // The draw happens in the open phase even if its level is 0, and so moves the random
        // sequence on. The position is the one that glottis has just advanced, unlike in the
        // choice of noise above.
        if (position_ < open_) source += (random() - 32768) * int(scaled(frame[OpenPhaseNoise]) / 10) * 0.25;
        const double frication = scaled(frame[Frication]) * 0.05 * noise;
        const double parallel = frication + int(scaled(frame[Voicing])) * source;

        double sum = 0;
        if (formants_ > 0) {
            // Levels are cut to whole factors: a voicing of 64 gives int(2.30) = 2 in the parallel
            // branch and, 7 lower, int(1.02) = 1 here.
            sum = int(scaled(frame[Voicing] - 7)) * source + frication;
            for (const int n : {21, 20, 23, 22}) sum = step(n, sum);
            // Six formants run from filter 17 down to 12, eight from 19.
            for (int n = 11 + formants_; n >= 12; --n) sum = step(n, sum);
        }
        for (int n = 1; n <= 6; ++n) sum += step(n, parallel);
        // The hiss gets the change of the parallel source since the last sample, hence
        // lastParallel_.
        const double hiss = scaled(frame[Aspiration]) * 0.25 * noise + parallel - lastParallel_;
        lastParallel_ = parallel;
        for (int n = 7; n <= 11; ++n) sum += (n % 2 ? -1 : 1) * step(n, hiss);
        result.push_back(
            std::clamp(step(24, sum + scaled(frame[39]) * 0.05 * hiss) * gain, -32768.0, 32767.0));
    }
    return result;
}

}  // namespace gorvel::test
