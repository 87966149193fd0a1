// The pitch of each period, and the shape of its pulse. A period for which the model has no pulse is
// unvoiced.
#include "glottis.h"

#include <array>
#include <cmath>
#include <optional>

#include "float_math.h"
#include "gorvel/numeric.h"

namespace gorvel::klatt {
namespace {

constexpr float PulseHeight = 10000;
constexpr int32_t PeriodCountLimit = 65535;
// A float counts no further, and shaping a pulse takes time in proportion to its length.
constexpr int32_t LongestPeriod = 1 << 24;

// Flutter is the sum of three slow waves, of these frequencies in hertz. Its depth is given in percent.
constexpr std::array FlutterFrequencies{12.7F, 7.1F, 4.7F};
constexpr float Percent = 100;

// The rate of growth at which the flow of one period adds up to nothing.
std::optional<float> klattSolveGlottalExponent(float w, float cosW, float sinW, float d) {
    constexpr float Tolerance = 0.0001F;
    // Up to here neighbouring floats are closer than the tolerance, so the bisection is sure to end.
    constexpr float LargestExponent = 1024;
    const auto flow = [&](float x) { return (((x * x + 1) * d + x) * sinW - cosW) * exponential(x * w) + 1; };

    float low = 0;
    float high = 0;
    if (flow(0) > 0) {
        for (high = 1; flow(high) > 0; low = high, high *= 2)
            if (high >= LargestExponent) return std::nullopt;
    } else {
        for (low = -1; flow(low) < 0; high = low, low *= 2)
            if (low <= -LargestExponent) return std::nullopt;
    }
    while (high - low > Tolerance) {
        const float middle = (low + high) / 2;
        (flow(middle) > 0 ? low : high) = middle;
    }
    return (low + high) / 2;
}

bool isFinite(const Pulse& pulse) {
    return std::isfinite(pulse.a) && std::isfinite(pulse.b) && std::isfinite(pulse.x1) &&
           std::isfinite(pulse.decay) && std::isfinite(pulse.offset);
}

// Neither phase is empty.
std::optional<Pulse> pulseFor(const Frame& frame, int32_t periodLength, int32_t openLength) {
    const auto period = static_cast<float>(periodLength);
    const auto open = static_cast<float>(openLength);
    const float q = (1 - open / period) / frame.returnRatio;
    const float e = frame.returnRatio > 0 ? 1 - q / (exponential(q) - 1) : 1;
    const float w = (frame.skew + 1) * Pi;
    const float d = frame.returnRatio / (open / period) * w * e;
    const auto exponent = klattSolveGlottalExponent(w, cosine(w), sine(w), d);
    if (!exponent) return std::nullopt;

    const float growth = exponential(w * *exponent / open);
    const float angle = w / open;
    const float decay = exponential(-1 / (period * frame.returnRatio));
    const float remainder = raised(decay, period - open);
    const Pulse pulse{.a = 2 * growth * cosine(angle),
                      .b = -(growth * growth),
                      .x1 = growth * sine(angle),
                      .x2 = 0,
                      .decay = decay,
                      .offset = (1 - decay) * remainder / (1 - remainder)};
    return isFinite(pulse) ? std::optional{pulse} : std::nullopt;
}

float stepOpenPhase(Pulse& pulse) {
    const float sample = pulse.a * pulse.x1 + pulse.b * pulse.x2;
    pulse.x2 = pulse.x1;
    return pulse.x1 = sample;
}

// The first sample with which the pulse has its full height when the glottis closes.
float normalisedStart(const Pulse& pulse, int32_t openLength) {
    Pulse trial = pulse;
    for (int32_t i = 0; i < openLength; ++i) stepOpenPhase(trial);
    const float start = trial.x1 != 0 ? pulse.x1 / trial.x1 * PulseHeight : pulse.x1;
    return std::isfinite(start) ? start : 0;
}

// Starts a period at the state's pitch. Answers false, having changed nothing, if there can be no such
// period.
bool klattSetGlottalModel(KlattState& state, const Frame& frame) {
    const int32_t periodLength = truncateToInt32(static_cast<float>(state.sampleRate) / state.pitch);
    const int32_t openLength = truncateToInt32(static_cast<float>(periodLength) * frame.openQuotient);
    if (openLength <= 0 || openLength >= periodLength || periodLength > LongestPeriod) return false;
    const auto pulse = pulseFor(frame, periodLength, openLength);
    if (!pulse) return false;

    state.periodLength = periodLength;
    state.openLength = openLength;
    state.modulationPoint = frame.voicing > 0 ? periodLength / 2 : periodLength;
    state.pulse = *pulse;
    state.pulse.x1 = normalisedStart(*pulse, openLength);
    return true;
}

// Such a period lasts one sample, so voicing can resume at any time.
void startUnvoicedPeriod(KlattState& state) {
    state.periodLength = 1;
    state.modulationPoint = 1;
    state.openLength = 0;
    state.pulse.x1 = state.pulse.x2 = state.pulse.offset = 0;
}

float nextDeviation(KlattState& state) {
    return static_cast<float>(klattNextRandom(state) - (RandomMidpoint - 1));
}

bool isOddPeriod(const KlattState& state) { return state.periodCount % 2 != 0; }

// The fundamental, with flutter, jitter and diplophonia.
float nextPitch(KlattState& state, const Frame& frame) {
    const float seconds = static_cast<float>(state.sampleCount) / static_cast<float>(state.sampleRate);
    const auto wave = [seconds](float hertz) { return sine(2 * Pi * hertz * seconds); };
    const auto [first, second, third] = FlutterFrequencies;
    const float wander = wave(first) + wave(second) + wave(third);
    const float shift = (1 - frame.openQuotient) * frame.diplophonia * frame.fundamental;

    float pitch = frame.fundamental;
    pitch += frame.flutter * 2 * frame.fundamental / Percent * wander;
    pitch += nextDeviation(state) * frame.jitter / RandomMidpoint * frame.fundamental;
    pitch += isOddPeriod(state) ? -shift : shift;
    return pitch > 0 ? pitch : 0;
}

// A pulse starts downwards, and neither shimmer nor diplophonia may turn it over.
void varyHeight(KlattState& state, const Frame& frame) {
    float& start = state.pulse.x1;
    start += start * nextDeviation(state) * frame.shimmer / RandomMidpoint;
    if (start > 0) start = 0;
    if (isOddPeriod(state)) start *= 1 - frame.diplophonia;
    if (start > 0) start = 0;
}

void klattPitchSynchronousUpdate(KlattState& state, const Frame& frame) {
    if (frame.fundamental <= 0) {
        startUnvoicedPeriod(state);
        return;
    }
    state.pitch = nextPitch(state, frame);
    if (!klattSetGlottalModel(state, frame)) startUnvoicedPeriod(state);
    varyHeight(state, frame);
    state.periodCount = (state.periodCount + 1) % PeriodCountLimit;
}

}  // namespace

float klattGlottalSample(KlattState& state, const Frame& frame) {
    if (state.periodLength == 0) return 0;
    Pulse& pulse = state.pulse;
    if (state.position < state.openLength)
        stepOpenPhase(pulse);
    else
        pulse.x1 = pulse.decay * pulse.x1 - pulse.offset;

    const float sample = pulse.x1;
    if (state.position >= state.periodLength) {
        state.position = 0;
        klattPitchSynchronousUpdate(state, frame);
    }
    ++state.position;
    return sample;
}

}  // namespace gorvel::klatt
