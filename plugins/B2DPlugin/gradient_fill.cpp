// Linear and radial gradients. Outside its ramp, a gradient has the colour of the end that lies nearest.
#include "gradient_fill.h"

#include <algorithm>
#include <cmath>

#include "fill_coordinates.h"

namespace gorvel::b2d {
namespace {

using Ramp = std::span<const uint32_t>;
using Colors = std::span<uint32_t>;

// After how many sub-pixels, at most `limit`, a coordinate has come up to `low` or down below `high`.
int32_t stepsToReach(Coordinate coordinate, int64_t low, int64_t high, int32_t limit) {
    const bool isBelow = coordinate.whole() < low;
    if (!isBelow && coordinate.whole() < high) return 0;
    const int64_t gap =
        isBelow ? low * FixedOne - coordinate.value : coordinate.value - (high * FixedOne - 1);
    const int64_t speed = isBelow ? coordinate.step : -coordinate.step;
    return speed > 0 ? static_cast<int32_t>(std::min<int64_t>((gap + speed - 1) / speed, limit)) : limit;
}

uint32_t nearestColor(Ramp ramp, int64_t index) {
    return ramp[std::clamp<int64_t>(index, 0, std::ssize(ramp) - 1)];
}

// Ends where the ramp does.
int32_t shadeAlong(Ramp ramp, Coordinate& s, Colors colors, int32_t stride) {
    Coordinate walker = s;  // a copy, which no store of a colour can change, stays in registers
    int32_t count = 0;
    for (; count < std::ssize(colors) && static_cast<uint64_t>(walker.whole()) < ramp.size(); ++count) {
        colors[count] = ramp[walker.whole()];
        walker.advance(stride);
    }
    s = walker;
    return count;
}

// A place in a radial gradient, where ring r has the ramp's colour r.
struct Place {
    Coordinate s;
    Coordinate t;

    uint64_t squaredRadius() const { return square(s.whole()) + square(t.whole()); }
    void advance(int32_t subPixels) {
        s.advance(subPixels);
        t.advance(subPixels);
    }

    static uint64_t square(int64_t value) {
        return static_cast<uint64_t>(value) * static_cast<uint64_t>(value);
    }
};

// Follows the rings by comparing squares, so that each part of a span takes one square root.
class RingShader {
public:
    RingShader(Ramp ramp, Place place) : ramp_(ramp), lastRing_(std::ssize(ramp) - 1), place_(place) {}

    // Moves up to the outermost ring, by at most `limit` sub-pixels, and answers by how many.
    int32_t skipOutside(int32_t limit) {
        // The square round the rings is found by division, and the circle within it by trial.
        int32_t skipped = std::max(stepsToReach(place_.s, -lastRing_, lastRing_, limit),
                                   stepsToReach(place_.t, -lastRing_, lastRing_, limit));
        place_.advance(skipped);
        for (; skipped < limit && place_.squaredRadius() >= Place::square(lastRing_); ++skipped)
            place_.advance(1);
        return skipped;
    }

    void findRing() {
        const double radius = std::sqrt(static_cast<double>(place_.squaredRadius()));
        ring_ = std::min(static_cast<int64_t>(std::floor(radius + 0.5)), lastRing_);
    }

    int32_t shadeInward(Colors colors, int32_t stride) {
        RingShader walker = *this;
        for (uint32_t& color : colors) {
            const uint64_t squaredRadius = walker.place_.squaredRadius();
            while (walker.ring_ > 0 && squaredRadius < Place::square(walker.ring_ - 1)) --walker.ring_;
            color = walker.takeSample(stride);
        }
        *this = walker;
        return static_cast<int32_t>(colors.size());
    }

    // Where the shading has come to, as the header's point buffer keeps it: the low words of s and t.
    Point reached() const {
        return {static_cast<int32_t>(place_.s.value), static_cast<int32_t>(place_.t.value)};
    }

    // Ends at the outermost ring.
    int32_t shadeOutward(Colors colors, int32_t stride) {
        RingShader walker = *this;
        int32_t count = 0;
        for (; count < std::ssize(colors); ++count) {
            const uint64_t squaredRadius = walker.place_.squaredRadius();
            if (squaredRadius >= Place::square(walker.lastRing_)) break;
            while (squaredRadius > Place::square(walker.ring_ + 1)) ++walker.ring_;
            colors[count] = walker.takeSample(stride);
        }
        *this = walker;
        return count;
    }

private:
    uint32_t takeSample(int32_t stride) {
        place_.advance(stride);
        return ramp_[ring_];
    }

    Ramp ramp_;
    int64_t lastRing_;
    Place place_;
    int64_t ring_ = 0;
};

}  // namespace

void paintLinearGradient(const SpanPainter& painter, GradientFill& fill, Span span) {
    const Ramp ramp = colorsOf(fill);
    Coordinate s = coordinateAt(fill, fill.sSlope, {span.left, span.y});
    const int32_t length = span.right - span.left;
    const int32_t head = s.step == 0 ? length : stepsToReach(s, 0, std::ssize(ramp), length);
    painter.paintSolid(span.left, span.left + head, nearestColor(ramp, s.whole()));
    s.advance(head);

    const int32_t tail = painter.paint(span.left + head, span.right, [&](Colors colors, int32_t stride) {
        return shadeAlong(ramp, s, colors, stride);
    });
    painter.paintSolid(tail, span.right, nearestColor(ramp, s.whole()));
}

void paintRadialGradient(const SpanPainter& painter, GradientFill& fill, Span span, Point& carried) {
    const Ramp ramp = colorsOf(fill);
    const Point start{span.left, span.y};
    RingShader rings{ramp, {coordinateAt(fill, fill.sSlope, start), coordinateAt(fill, fill.tSlope, start)}};

    int32_t x = span.left + rings.skipOutside(span.right - span.left);
    painter.paintSolid(span.left, x, ramp.back());
    carried = rings.reached();
    rings.findRing();
    x = painter.paint(x, std::min<int32_t>(fill.origin.x, span.right),
                      [&](Colors colors, int32_t stride) { return rings.shadeInward(colors, stride); });
    carried = rings.reached();
    rings.findRing();
    x = painter.paint(x, span.right,
                      [&](Colors colors, int32_t stride) { return rings.shadeOutward(colors, stride); });
    carried = rings.reached();
    painter.paintSolid(x, span.right, ramp.back());
}

}  // namespace gorvel::b2d
