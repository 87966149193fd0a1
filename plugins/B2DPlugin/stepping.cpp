// The first and next steps of each kind of edge.
//
// An edge may start any distance above the clip rectangle. A first step covers that distance at once, and
// arrives where single steps would.
#include "stepping.h"

#include <algorithm>
#include <cstdlib>

namespace gorvel::b2d {
namespace {

// ---- Lines

void stepToNextLine(Line& line) {
    const Wrapping error = line.error + line.fraction.numerator;
    const int32_t carry = error > 0 ? 1 : 0;
    line.x += line.xIncrement + line.xDirection * carry;
    line.error = error - line.fraction.denominator * carry;
}

void advanceLine(Line& line, int32_t count) {
    if (count == 1) return stepToNextLine(line);
    const int64_t height = line.fraction.denominator;
    const int64_t error = line.error + int64_t{count} * line.fraction.numerator;
    const int64_t carries = error > 0 && height > 0 ? (error + height - 1) / height : 0;
    line.x += line.xIncrement * count + line.xDirection * static_cast<int32_t>(carries);
    line.error = static_cast<int32_t>(error - carries * height);
}

void startLine(Line& line) {
    const Point delta = line.end - Point{line.x, line.startY};
    const bool runsLeft = delta.x < 0;
    line.linesLeft = delta.y;
    line.xDirection = runsLeft ? -1 : 1;
    if (delta.y <= 0) {
        line.xIncrement = delta.x;
        line.error = 0;
        line.fraction = {0, delta.y};
    } else {
        line.xIncrement = delta.x / delta.y;
        line.error = runsLeft ? 1 - delta.y : Wrapping{0};
        line.fraction = {std::abs(delta.x % delta.y), delta.y};
    }
}

void stepToFirstLine(Line& line, Wrapping y) {
    if (y >= line.end.y) {
        line.linesLeft = 0;
        return;
    }
    startLine(line);
    advanceLine(line, y - line.startY);
    line.linesLeft -= y - line.startY;
}

// ---- Bands

// An edge bounds its area fills only between its ends, and not in the caps above and below them.
void countLines(Edge& edge, Stroke& stroke, int32_t count) {
    stroke.entry += count;
    stroke.exit += count;
    if (stroke.entry >= stroke.width >> 1) edge.fillsInvalid = 0;
    if (stroke.exit >= 0) edge.fillsInvalid = 1;
}

void startStroke(Edge& edge, Stroke& stroke) {
    stroke.entry = 0;
    stroke.exit = 0 - edge.linesLeft - (stroke.width >> 1);
    edge.linesLeft += stroke.width;
    edge.fillsInvalid = 1;
    countLines(edge, stroke, 0);
}

// Negative while the upper side of the band still follows the edge.
Wrapping linesPastEnd(const Stroke& stroke) { return stroke.exit + (stroke.width >> 1); }

// ---- Wide lines

// The band widens for the first `width` lines, and narrows once its upper side has reached the end. Several
// lines can be taken together if all of them are alike in both respects.
void advanceWideLine(WideLine& line, int32_t count) {
    Stroke& stroke = line.stroke;
    countLines(line, stroke, count);
    const Wrapping before = line.x;
    advanceLine(line, count);
    const bool runsLeft = line.xDirection < 0;
    const Wrapping travel = runsLeft ? before - line.x : line.x - before;

    if (stroke.entry < stroke.width) {
        stroke.extent += travel;
        if (!runsLeft) line.x = before;
    }
    if (const Wrapping past = linesPastEnd(stroke); past >= 0) {
        stroke.extent -= past == 0 ? line.xIncrement * line.xDirection : travel;
        if (runsLeft) line.x = before;
    }
}

void stepToNextWideLine(WideLine& line) { advanceWideLine(line, 1); }

void stepToFirstWideLine(WideLine& line, Wrapping y) {
    Stroke& stroke = line.stroke;
    startLine(line);
    const Wrapping height = line.linesLeft;
    line.x -= stroke.width >> 1;
    stroke.extent = stroke.width + line.xIncrement * line.xDirection;
    if (line.xDirection < 0) line.x += line.xIncrement;
    startStroke(line, stroke);

    const Wrapping skipped = y - line.startY;
    std::array<Wrapping, 4> stretchEnds{stroke.width - 1, height - 1, height, skipped};
    std::sort(stretchEnds.begin(), stretchEnds.end());
    for (const Wrapping end : stretchEnds)
        if (end > stroke.entry && end <= skipped) advanceWideLine(line, end - stroke.entry);
    line.linesLeft -= skipped;
}

// ---- Curves

constexpr int PositionBits = 8;
constexpr int VelocityBits = 16;
constexpr Point HalfVelocityUnit{1 << (VelocityBits - 1), 1 << (VelocityBits - 1)};
// A piece of a curve is traced in about 512 moves at most. Only a damaged record would go on for ever.
constexpr int MoveLimit = 4096;

void advanceTracer(Tracer& tracer, Wrapping y) {
    const int32_t target = y << PositionBits;
    Point position = tracer.position;
    Point velocity = tracer.velocity;
    for (int moves = 0; target > position.y && velocity.y >= 0 && moves < MoveLimit; ++moves) {
        position = position + ((velocity + HalfVelocityUnit) >> VelocityBits);
        velocity = velocity + tracer.acceleration;
    }
    tracer.position = position;
    tracer.velocity = velocity;
}

// The curve's parameter advances by half a scan line's worth at each move.
void startBezier(Bezier& bezier) {
    constexpr int ParameterBits = PositionBits + VelocityBits;
    const Point start{bezier.x, bezier.startY};
    const CurveOutline outline = bezier.outline;
    bezier.linesLeft = outline.end.y - start.y;

    const int64_t step = (1 << ParameterBits) / std::max<int32_t>(2 * bezier.linesLeft, 2);
    const auto squaredStep = static_cast<int32_t>(step * step >> ParameterBits);
    const Point velocity = (outline.control - start) * 2 * static_cast<int32_t>(step);
    const Point acceleration = (start + outline.end - outline.control * 2) * squaredStep * 2;
    bezier.tracer = {start * (1 << PositionBits), velocity + (acceleration >> 1), acceleration};
}

void stepToNextBezier(Bezier& bezier, Wrapping y) {
    advanceTracer(bezier.tracer, y);
    bezier.x = bezier.tracer.position.x >> PositionBits;
}

void stepToFirstBezier(Bezier& bezier, Wrapping y) {
    if (y >= bezier.outline.end.y) {
        bezier.linesLeft = 0;
        return;
    }
    startBezier(bezier);
    if (y != bezier.startY) stepToNextBezier(bezier, y);
    bezier.linesLeft -= y - bezier.startY;
}

// ---- Wide curves

void spanBetweenTracers(WideBezier& bezier) {
    const int32_t upper = bezier.tracer.position.x >> PositionBits;
    const int32_t lower = bezier.lowerTracer.position.x >> PositionBits;
    bezier.x = std::min(upper, lower);
    bezier.stroke.extent = std::max<int32_t>(bezier.stroke.width, std::abs(upper - lower));
}

// Takes `count` lines, the last of which is y.
void advanceWideBezier(WideBezier& bezier, int32_t count, Wrapping y) {
    countLines(bezier, bezier.stroke, count);
    if (linesPastEnd(bezier.stroke) < 0)
        advanceTracer(bezier.tracer, y);
    else
        bezier.tracer.position.x = bezier.finalX << PositionBits;
    advanceTracer(bezier.lowerTracer, y);
    spanBetweenTracers(bezier);
}

void stepToNextWideBezier(WideBezier& bezier, Wrapping y) { advanceWideBezier(bezier, 1, y); }

void stepToFirstWideBezier(WideBezier& bezier, Wrapping y) {
    const Wrapping endX = bezier.outline.end.x;
    const Wrapping width = bezier.stroke.width;
    const Wrapping half = width >> 1;
    startBezier(bezier);

    // The upper side of the band is the one that the curve runs toward.
    const bool runsLeft = bezier.tracer.velocity.x < 0;
    const int32_t forward = (runsLeft ? -1 : 1) * (1 << PositionBits);
    bezier.lowerTracer = bezier.tracer;
    bezier.tracer.position.x += half * forward;
    bezier.lowerTracer.position.x -= (width - half) * forward;
    bezier.lowerTracer.position.y += width << PositionBits;
    bezier.finalX = runsLeft ? endX - half : endX - half + width;
    if (bezier.linesLeft == 0) bezier.tracer.position.x = bezier.finalX << PositionBits;
    startStroke(bezier, bezier.stroke);
    spanBetweenTracers(bezier);

    const Wrapping skipped = y - bezier.startY;
    if (skipped > 0) advanceWideBezier(bezier, skipped, y - 1);
    bezier.linesLeft -= skipped;
}

template <class... Functions>
struct Overloaded : Functions... {
    using Functions::operator()...;
};
template <class... Functions>
Overloaded(Functions...) -> Overloaded<Functions...>;

}  // namespace

void takeFirstStep(WorkBuffer& buffer, int32_t index, Wrapping y) {
    visitEdge(buffer, index,
              Overloaded{[&](Line& line) { stepToFirstLine(line, y); },
                         [&](WideLine& line) { stepToFirstWideLine(line, y); },
                         [&](Bezier& bezier) { stepToFirstBezier(bezier, y); },
                         [&](WideBezier& bezier) { stepToFirstWideBezier(bezier, y); }});
}

void takeNextStep(WorkBuffer& buffer, int32_t index, Wrapping y) {
    visitEdge(buffer, index,
              Overloaded{[&](Line& line) { stepToNextLine(line); },
                         [&](WideLine& line) { stepToNextWideLine(line); },
                         [&](Bezier& bezier) { stepToNextBezier(bezier, y); },
                         [&](WideBezier& bezier) { stepToNextWideBezier(bezier, y); }});
}

}  // namespace gorvel::b2d
