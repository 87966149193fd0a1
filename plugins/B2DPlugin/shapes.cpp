// Lines, curves, polygons, rectangles, ovals and shapes of segments.
#include "shapes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "transforms.h"

namespace gorvel::b2d {
namespace {

// ---- Edges, from points and styles that have been transformed

// A band starts half its width above the edge that it follows.
Point liftOf(const Style& style) { return {0, style.isWide() ? style.width >> 1 : 0}; }

// Writes what plain and wide records have in common through the plain type, from which the wide
// one derives. Answers null when no record could be added, and leaves the end points to the
// caller, who must lift them by the same amount.
template <class Plain, class Wide>
Plain* addEdge(WorkBuffer& buffer, Kind plainKind, Kind wideKind, Point start, const Style& style) {
    Plain* edge = style.isWide() ? buffer.addRecord<Wide>(wideKind) : buffer.addRecord<Plain>(plainKind);
    if (edge == nullptr) return nullptr;
    edge->x = start.x;
    // With a width of 6, a wide edge from y 40 starts at 37; a plain edge stays at 40.
    edge->startY = start.y - liftOf(style).y;
    edge->depth = buffer.header.depth;
    edge->leftFill = style.leftFill;
    edge->rightFill = style.rightFill;
    // The cast holds because the record was added as a Wide under this same condition.
    if (style.isWide()) static_cast<Wide*>(edge)->stroke = {style.lineFill, style.width, 0, 0, style.width};
    return edge;
}

// Fills are toggled, whichever side they are on, so they stay as they are when an edge is turned round.
void addLineEdge(WorkBuffer& buffer, Point start, Point end, const Style& style) {
    // Edges are stored running downward, and yDirection remembers how the line was given. A line
    // from (10, 30) to (5, 20) is stored from (5, 20) with a direction of -1.
    const bool runsUpward = end.y < start.y;
    if (runsUpward) std::swap(start, end);
    Line* line = addEdge<Line, WideLine>(buffer, Kind::Line, Kind::WideLine, start, style);
    if (line == nullptr) return;
    line->yDirection = runsUpward ? -1 : 1;
    // Lifted just as addEdge lifted the start, so the band keeps the slope of the line.
    line->end = end - liftOf(style);
}

// The stack is emptied even when room runs out, or a second attempt would find the pieces of the first.
void addBezierEdges(WorkBuffer& buffer, std::span<const Curve> pieces, const Style& style) {
    // Each piece is copied, so its ends can be swapped without changing the original.
    for (Curve piece : pieces) {
        // The pieces are monotone, so comparing the two ends is enough to tell which way one runs.
        // The control point serves both directions and stays where it is.
        if (piece.end.y < piece.start.y) std::swap(piece.start, piece.end);
        auto* bezier =
            addEdge<Bezier, WideBezier>(buffer, Kind::Bezier, Kind::WideBezier, piece.start, style);
        if (bezier == nullptr) break;
        bezier->outline.control = piece.control - liftOf(style);
        bezier->outline.end = piece.end - liftOf(style);
    }
    buffer.emptyStack();
}

void addCurve(WorkBuffer& buffer, const Curve& curve, const Style& style) {
    addBezierEdges(buffer, addBezierMonotone(buffer, curve, style.isWide()), style);
}

void addSegment(WorkBuffer& buffer, const Curve& segment, const Style& style, Dots dots) {
    // A control point that lies on either end makes the curve straight, and a line is added
    // instead. Points (0, 0), (5, 5), (0, 0) still make a curve although it ends where it began,
    // while three equal points are a dot, drawn or left out as `dots` says.
    if (segment.start != segment.control && segment.control != segment.end)
        addCurve(buffer, segment, style);
    else if (segment.start != segment.end || dots == Dots::Drawn)
        addLineEdge(buffer, segment.start, segment.end, style);
}

// ---- Transforming

// Each point passes through the header's point buffer, where the image finds the shape's last points.
Point transformed(WorkBuffer& buffer, Point point, size_t place) {
    Point& held = buffer.header.points[place];
    held = point;
    transformPointInPlace(buffer.header, held);
    // Answers a copy, so the value outlives the slot when the next point reuses it, as happens
    // from side to side in addPolygon.
    return held;
}

Curve transformed(WorkBuffer& buffer, const Curve& curve) {
    return {transformed(buffer, curve.start, 0), transformed(buffer, curve.control, 1),
            transformed(buffer, curve.end, 2)};
}

// The colours are transformed with the buffer at hand, which may stop the engine, so the callers
// test isStopped before they build edges from the result.
Style transformed(WorkBuffer& buffer, const Style& style) {
    return {transformColor(buffer, style.leftFill), transformColor(buffer, style.rightFill),
            transformWidth(buffer.header, style.width), transformColor(buffer, style.lineFill)};
}

// Reads three points from `first` on, so the list must consist of whole segments.
Curve transformedSegment(WorkBuffer& buffer, PointList points, size_t first) {
    return transformed(buffer, Curve{points[first], points[first + 1], points[first + 2]});
}

// ---- Whole shapes

int64_t roomForLines(size_t count, const Style& style) {
    // Counts one line for each item, although a curve can become several records. The adding of
    // each record still copes with a lack of room. The count is widened before it is multiplied.
    return static_cast<int64_t>(count) * (style.isWide() ? WordsIn<WideLine> : WordsIn<Line>);
}

// The room is an estimate, which spares most shapes the work of being half built.
void addShape(WorkBuffer& buffer, const Style& style, int64_t room, const auto& addEdges) {
    // The stop is tested first, because the caller has just transformed the style and may have
    // stopped the engine in doing so.
    if (buffer.isStopped() || !buffer.ensureBufferSpace(room)) return;
    // With no fill on either side and no band, the edges would draw nothing, so no records are
    // added and no flush is asked for.
    if (style.leftFill == 0 && style.rightFill == 0 && !style.isWide()) return;
    addEdges();
    if (!buffer.isStopped()) buffer.header.needsFlush = 1;
}

constexpr int RectangleSides = 4;
constexpr int OvalSegments = 16;
// A segment needs its two ends and the point halfway between them, so it spans two steps: 16
// segments make 32 steps to a turn and 8 to a quarter.
constexpr int StepsPerTurn = 2 * OvalSegments;
constexpr int StepsPerQuarter = StepsPerTurn / 4;

// Exact on the axes, so that an oval ends on the very point where it began.
double cosineOfStep(int step) {
    static constexpr std::array<double, StepsPerQuarter + 1> FirstQuarter{1.0,
                                                                          0.98078528040323044913,
                                                                          0.92387953251128675613,
                                                                          0.83146961230254523708,
                                                                          0.70710678118654752440,
                                                                          0.55557023301960222474,
                                                                          0.38268343236508977173,
                                                                          0.19509032201612826785,
                                                                          0.0};
    // Folds the step into half a turn, as the cosine is the same on either side of the x axis.
    // Step 28 becomes 4, the lesser of 28 and 32 - 28.
    const int angle = std::min(step % StepsPerTurn, StepsPerTurn - step % StepsPerTurn);
    // The second quarter mirrors the first with the sign reversed: angle 12 reads entry 16 - 12 =
    // 4 and negates it.
    return angle <= StepsPerQuarter ? FirstQuarter[angle] : -FirstQuarter[2 * StepsPerQuarter - angle];
}

// The sine is the cosine a quarter turn earlier. A whole turn is added so that the step stays
// positive: step 0 becomes 24, which folds to 8 and gives exactly 0.
double sineOfStep(int step) { return cosineOfStep(step + StepsPerTurn - StepsPerQuarter); }

// The curve through three neighbouring points of the oval.
Curve ovalSegment(Point centre, Point radii, int segment) {
    const auto pointAt = [&](int step) {
        return Point{truncateToInt32(cosineOfStep(step) * radii.x + centre.x),
                     truncateToInt32(sineOfStep(step) * radii.y + centre.y)};
    };
    const Point start = pointAt(2 * segment);
    const Point end = pointAt(2 * segment + 2);
    // A quadratic curve is halfway at (start + 2 * control + end) / 4, so this control point makes
    // it pass through the middle one. For 0, 4 and 10 the control is 8 - 5 = 3, and (0 + 6 + 10) /
    // 4 is 4 again.
    return {start, pointAt(2 * segment + 1) * 2 - ((start + end) >> 1), end};
}

// ---- Run arrays

constexpr uint32_t lengthOfRun(uint32_t run) { return run >> 16; }
// The run 0x00030002 gives the value 2 to three segments.
constexpr uint32_t valueOfRun(uint32_t run) { return run & 0xFFFF; }

// Establishes what RunReader relies on: the lengths add up to exactly one value for each segment,
// and no value exceeds the greatest one allowed. Fill places count from 1, so a place equal to the
// number of fills is still valid.
bool coversSegments(std::span<const uint32_t> runs, size_t segmentCount, size_t greatestValue) {
    // Summed in 64 bits, so that many long runs cannot wrap round to the expected total.
    uint64_t total = 0;
    for (const uint32_t run : runs) {
        if (valueOfRun(run) > greatestValue) return false;
        total += lengthOfRun(run);
    }
    return total == segmentCount;
}

// Spreads a run array out into one value for each call. It has no way to report its end, so the
// runs must have been matched to the number of segments beforehand.
class RunReader {
public:
    explicit RunReader(std::span<const uint32_t> runs) : runs_(runs) {}

    // The value for the next segment.
    uint32_t next() {
        // A loop rather than a single test, because runs of length 0 pass coversSegments and have
        // to be skipped here.
        for (; left_ == 0 && !runs_.empty(); runs_ = runs_.subspan(1)) {
            left_ = lengthOfRun(runs_.front());
            value_ = valueOfRun(runs_.front());
        }
        --left_;
        return value_;
    }

private:
    std::span<const uint32_t> runs_;
    uint32_t left_ = 0;
    uint32_t value_ = 0;
};

}  // namespace

void addLine(WorkBuffer& buffer, Point start, Point end, Style style) {
    style = transformed(buffer, style);
    if (buffer.isStopped()) return;
    const Point from = transformed(buffer, start, 0);
    addLineEdge(buffer, from, transformed(buffer, end, 1), style);
}

void addBezier(WorkBuffer& buffer, const Curve& curve, Style style) {
    style = transformed(buffer, style);
    if (!buffer.isStopped()) addCurve(buffer, transformed(buffer, curve), style);
}

void addExternalEdge(WorkBuffer& buffer, int32_t imageIndex, Point start, int32_t depth, Style style) {
    style = transformed(buffer, style);
    if (buffer.isStopped()) return;
    auto* edge = buffer.addRecord<Edge>(Kind::ExternalEdge);
    if (edge == nullptr) return;
    edge->imageIndex = imageIndex;
    edge->x = start.x;
    edge->startY = start.y;
    // The depth is the caller's, where the other edges take theirs from the header. The style's
    // width and line fill are not stored.
    edge->depth = depth;
    edge->leftFill = style.leftFill;
    edge->rightFill = style.rightFill;
}

void addPolygon(WorkBuffer& buffer, PointList points, Style style) {
    style = transformed(buffer, style);
    addShape(buffer, style, roomForLines(points.size(), style), [&] {
        // Joins each point to the one before it, so four points give three edges, and a list of
        // one point or none gives no edge at all.
        for (size_t i = 1; i < points.size(); ++i) {
            const Point from = transformed(buffer, points[i - 1], 0);
            addLineEdge(buffer, from, transformed(buffer, points[i], 1), style);
        }
    });
}

void addRectangle(WorkBuffer& buffer, Point origin, Point corner, Style style) {
    style = transformed(buffer, style);
    addShape(buffer, style, RectangleSides * WordsIn<Line>, [&] {
        // All four corners are transformed, not just the two given, because a transform that
        // rotates leaves sides that are no longer level or upright.
        const std::array<Point, RectangleSides> corners{
            {origin, {corner.x, origin.y}, corner, {origin.x, corner.y}}};
        std::array<Point, RectangleSides> path;
        for (size_t place = 0; place < path.size(); ++place)
            path[place] = transformed(buffer, corners[place], place);
        // The remainder closes the path: side 3 runs from corner 3 back to corner 0.
        for (size_t side = 0; side < path.size(); ++side)
            addLineEdge(buffer, path[side], path[(side + 1) % path.size()], style);
    });
}

void addOval(WorkBuffer& buffer, Point origin, Point corner, Style style) {
    style = transformed(buffer, style);
    addShape(buffer, style, OvalSegments * WordsIn<Bezier>, [&] {
        const Point centre = (corner + origin) >> 1;
        const Point radii = (corner - origin) >> 1;
        // Each segment is computed before the transform and then transformed point by point, so a
        // rotated oval keeps its shape. Segment n ends at step 2n + 2, where the next one starts,
        // and the last ends at step 32, which folds back to 0.
        for (int segment = 0; segment < OvalSegments; ++segment)
            addCurve(buffer, transformed(buffer, ovalSegment(centre, radii, segment)), style);
    });
}

void addBezierShape(WorkBuffer& buffer, PointList points, Style style, Dots dots) {
    style = transformed(buffer, style);
    addShape(buffer, style, roomForLines(points.size() / PointsPerSegment, style), [&] {
        // Tests for a stop before each segment, so no further points are transformed once room has
        // run out.
        for (size_t first = 0; first < points.size() && !buffer.isStopped(); first += PointsPerSegment)
            addSegment(buffer, transformedSegment(buffer, points, first), style, dots);
    });
}

// Has to hold before addCompressedShape is called, whose readers count on complete runs. Line
// widths are values in themselves and not places in `fills`, so they may be anything that 16 bits
// hold.
bool isWellFormed(WorkBuffer& buffer, const CompressedShape& shape) {
    const size_t segments = shape.points.size() / PointsPerSegment;
    return coversSegments(shape.leftFills, segments, shape.fills.size()) &&
           coversSegments(shape.rightFills, segments, shape.fills.size()) &&
           coversSegments(shape.lineFills, segments, shape.fills.size()) &&
           coversSegments(shape.lineWidths, segments, UINT16_MAX) &&
           std::ranges::all_of(shape.fills, [&](FillValue fill) { return buffer.acceptsFill(fill); });
}

void addCompressedShape(WorkBuffer& buffer, const CompressedShape& shape) {
    // The empty style makes this the room for plain lines, since widths can differ from segment to
    // segment.
    if (!buffer.ensureBufferSpace(roomForLines(shape.points.size() / PointsPerSegment, {}))) return;
    // Checked once more, because a run array that is the work buffer itself changes while it is read.
    const auto fillAt = [&](uint32_t place) {
        // Place 0 means no fill and reads nothing; place 3 reads fills[2]. A place that is out of
        // range is caught before it can index.
        return place != 0 && buffer.verify(place <= shape.fills.size()) ? shape.fills[place - 1] : 0;
    };
    RunReader leftFills{shape.leftFills};
    RunReader rightFills{shape.rightFills};
    RunReader lineWidths{shape.lineWidths};
    RunReader lineFills{shape.lineFills};
    for (size_t first = 0; first < shape.points.size(); first += PointsPerSegment) {
        // All four readers move on by one value for each segment, even when the segment is then
        // left out, so they stay in step with the points.
        Style style = transformed(buffer, Style{fillAt(leftFills.next()), fillAt(rightFills.next()),
                                                static_cast<int32_t>(lineWidths.next())});
        style.lineFill = fillAt(lineFills.next());  // as it is, without the colour transform
        // Equal fills on both sides cancel each other out, so such an edge is worth adding only
        // for its band.
        if (!buffer.isStopped() && (style.leftFill != style.rightFill || style.isWide()))
            addSegment(buffer, transformedSegment(buffer, shape.points, first), style, Dots::LeftOut);
        if (buffer.isStopped()) return;
    }
    // Reached once all segments have been gone through; a stop on the way returns before this.
    buffer.header.needsFlush = 1;
}

}  // namespace gorvel::b2d
