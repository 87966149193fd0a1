// The edge transform and the colour transform.
#include "transforms.h"

#include <algorithm>
#include <cmath>

namespace gorvel::b2d {
namespace {

// Widths are measured with this many fraction bits.
constexpr int WidthFractionBits = 8;

// The length carries WidthFractionBits fraction bits and is rounded to the nearest whole: 640,
// which is 2.5, gives (640 + 128) >> 8 = 3.
int32_t roundedWidthBetween(Point from, Point to) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const auto length = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
    return static_cast<int32_t>((length + (1 << (WidthFractionBits - 1))) >> WidthFractionBits);
}

// Not-a-number gives 0.
uint32_t toChannel(float value) {
    // The cap must come before the cast, since converting a float beyond the integer's range is
    // undefined.
    return value > 0 ? static_cast<uint32_t>(std::min(value, float{FullChannel})) : 0;
}

// Colours are premultiplied, so whatever scales their alpha scales the other channels too.
uint32_t applyTransform(const ColorTransform& transform, uint32_t color) {
    const auto alpha = static_cast<float>(alphaOf(color));
    // The ratio of new alpha to old. Alpha 128 with scale 0.5 and no offset gives 0.5, so a red of
    // 100 that its own map leaves alone becomes 50.
    const float factor = (alpha * transform.alpha.scale + transform.alpha.offset) / alpha;
    const auto channel = [&](ChannelTransform map, int shift) {
        const auto value = static_cast<float>(color >> shift & FullChannel);
        return toChannel(factor * (value * map.scale + map.offset)) << shift;
    };
    return toChannel(alpha * factor) << AlphaShift | channel(transform.red, RedShift) |
           channel(transform.green, GreenShift) | channel(transform.blue, 0);
}

}  // namespace

void transformPointInPlace(const Header& header, Point& point) {
    const int32_t level = header.sampling.level;
    if (header.usesEdgeTransform == 0) {
        point = (point + header.offset) * level;
        return;
    }
    const EdgeTransform& m = header.edgeTransform;
    const double x = point.x;
    const double y = point.y;
    // Scaling by the level before truncating keeps the sub-pixel part: 1.3 at level 4 gives 5, not
    // 4.
    point = {truncateToInt32((m.a11 * x + m.a12 * y + m.a13) * level),
             truncateToInt32((m.a21 * x + m.a22 * y + m.a23) * level)};
}

int32_t transformWidth(const Header& header, Wrapping width) {
    if (width == 0) return 0;
    const int32_t scaled = width << WidthFractionBits;
    // Measuring from the transformed origin cancels any translation. At level 4 without an edge
    // transform, width 1 is probed at 256, lands 1024 away and comes back as 4.
    std::array<Point, 3> probes{{{0, 0}, {scaled, 0}, {0, scaled}}};
    for (Point& probe : probes) transformPointInPlace(header, probe);
    const auto& [origin, across, down] = probes;
    return std::max(std::min(roundedWidthBetween(origin, across), roundedWidthBetween(origin, down)), 1);
}

FillValue transformColor(WorkBuffer& buffer, FillValue fill) {
    if (!isColor(fill)) return fill;
    const Header& header = buffer.header;
    const uint32_t color =
        header.usesColorTransform != 0 ? applyTransform(header.colorTransform, fill) : fill;
    // A transformed colour may no longer count as one, and must not be taken for a record's index.
    if (!isColor(color)) return 0;
    // The transformed alpha decides. The colour is returned even then, so only the buffer's
    // stopped state tells the caller.
    if (alphaOf(color) != FullChannel && header.needsFlush != 0) buffer.stop(Reason::NeedsFlush);
    return color;
}

}  // namespace gorvel::b2d
