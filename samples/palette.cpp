// Mixing colours.
#include "samples/palette.h"

#include <algorithm>
#include <cmath>

namespace gorvel::sample {

namespace {

constexpr uint32_t Full = 255;
constexpr int AlphaShift = 24;

}  // namespace

Color blend(const Colors& stops, double amount) {
    const double place = amount * static_cast<double>(stops.size() - 1);
    // With three stops, an amount of 0.75 gives place 1.5, halfway from stop 1 to stop 2. An
    // amount of 1 gives place 2, and the cap keeps stop + 1 within the list. There must be two
    // stops or more, or the subtraction wraps round.
    const size_t stop = std::min(static_cast<size_t>(place), stops.size() - 2);
    Color mixed = 0;
    for (int shift = 0; shift <= AlphaShift; shift += 8) {
        const double from = stops[stop] >> shift & Full;
        const double to = stops[stop + 1] >> shift & Full;
        mixed |= static_cast<Color>(std::lround(std::lerp(from, to, place - static_cast<double>(stop))))
                 << shift;
    }
    return mixed;
}

Colors ramp(const Colors& stops) {
    Colors steps;
    for (uint32_t step = 0; step <= Full; ++step) steps.push_back(blend(stops, double(step) / Full));
    return steps;
}

Colors inkOf(Color color) {
    Colors map;
    // The index becomes the alpha, in place of the colour's own; red, green and blue are not
    // scaled by it.
    for (uint32_t alpha = 0; alpha <= Full; ++alpha)
        map.push_back(alpha << AlphaShift | (color & ~(Full << AlphaShift)));
    return map;
}

}  // namespace gorvel::sample
