// Mixing colours.
#include "samples/palette.h"

#include <algorithm>
#include <cmath>

namespace gorvel::sample {

namespace {

constexpr uint32_t Full = 255;
constexpr int AlphaShift = 24;

}  // namespace

Colour blend(const Colours& stops, double amount) {
    const double place = amount * static_cast<double>(stops.size() - 1);
    const size_t stop = std::min(static_cast<size_t>(place), stops.size() - 2);
    Colour mixed = 0;
    for (int shift = 0; shift <= AlphaShift; shift += 8) {
        const double from = stops[stop] >> shift & Full;
        const double to = stops[stop + 1] >> shift & Full;
        mixed |= static_cast<Colour>(std::lround(std::lerp(from, to, place - static_cast<double>(stop))))
                 << shift;
    }
    return mixed;
}

Colours ramp(const Colours& stops) {
    Colours steps;
    for (uint32_t step = 0; step <= Full; ++step) steps.push_back(blend(stops, double(step) / Full));
    return steps;
}

Colours inkOf(Colour colour) {
    Colours map;
    for (uint32_t alpha = 0; alpha <= Full; ++alpha)
        map.push_back(alpha << AlphaShift | (colour & ~(Full << AlphaShift)));
    return map;
}

}  // namespace gorvel::sample
