// The primitives that add shapes and fills to a drawing.
#include <vector>

#include "engine_object.h"
#include "fills.h"
#include "primitives.h"
#include "shapes.h"

namespace gorvel::b2d {
namespace {

// Runs `add` on the engine's buffer. The records that it makes count only if all goes well.
void addTo(const Call& call, const auto& add) {
    std::optional<WorkBuffer> buffer = loadEngineInState(call, State::Adding);
    // The layout is verified before `add` writes anything, and a failure here leaves `add`
    // uncalled.
    if (!buffer || !require(buffer->verifyLayout())) return;
    add(*buffer);
    // The buffer can stop in the middle of `add`, with some records already written. Such a stop
    // fails the primitive, and skipping the commit leaves those records out of the drawing.
    require(!buffer->isStopped());
    if (!failed()) buffer->commitObjects();
}

// All three fills of the style must be accepted before `add` runs, so a shape with a fill that is
// refused leaves no record at all.
void addShapeTo(const Call& call, const Style& style, const auto& add) {
    addTo(call, [&](WorkBuffer& buffer) {
        if (require(buffer.acceptsFill(style.leftFill) && buffer.acceptsFill(style.rightFill) &&
                    buffer.acceptsFill(style.lineFill)))
            add(buffer);
    });
    call.answerReceiver();
}

// `add` answers the new record's index.
void addFillTo(const Call& call, const auto& add) {
    // Stays 0 when the engine cannot be loaded or its layout is refused, since `add` is not run
    // then.
    int32_t index = 0;
    addTo(call, [&](WorkBuffer& buffer) { index = add(buffer); });
    call.answerInteger(index);
}

// From the last two arguments: the left fill and the right one.
Style readSides(const Call& call) {
    // Counting from the end serves calls of different lengths: the fills are arguments 2 and 3 of
    // a line, 3 and 4 of a Bezier curve, and 4 and 5 of an external edge. After a failure nothing
    // is indexed, because with fewer than two arguments count - 2 would be negative.
    const int count = call.argumentCount();
    return failed() ? Style{} : Style{call[count - 2].unsigned32(), call[count - 1].unsigned32()};
}

// From the third argument on: the fill, the width of the border, and its fill.
Style readFillAndBorder(const Call& call, FillValue Style::*side) {
    // `side` chooses which side receives argument 2: the right one for rectangles and ovals, the
    // left one for polygons and Bezier shapes.
    Style style{.width = call[3].smallInteger(), .lineFill = call[4].unsigned32()};
    style.*side = call[2].unsigned32();
    return style;
}

// Takes three arguments in a row, beginning at `first`: 1 to 3 for a gradient, 3 to 5 for a
// bitmap.
Orientation readOrientation(const Call& call, int first) {
    return {readPoint(call[first]), readPoint(call[first + 1]), readPoint(call[first + 2])};
}

// The size of a word object tells whether its points are short or long.
PointList readPointWords(Value value, int64_t count) {
    // For a count of 4, an object of 4 words holds short points, one word each, and one of 8 words
    // holds long points, two words each. Another size fails.
    const auto words = value.words<const int32_t>();
    return require(std::ssize(words) == count || std::ssize(words) == 2 * count)
               ? PointList{words, std::ssize(words) == count}
               : PointList{};
}

// The same, or an Array of Points, whose coordinates go into `storage`.
PointList readPoints(Value value, int64_t count, std::vector<int32_t>& storage) {
    if (!value.isArray()) return readPointWords(value, count);
    const Fields points = value.fields();
    // The Array must have exactly as many elements as the count says, so a negative count fails
    // here too.
    if (!require(static_cast<int64_t>(points.size()) == count)) return {};
    // All the room is reserved at once, where running out of memory becomes a failure of the
    // primitive. The insertions below then fit without allocating, and cannot throw.
    failOnBadAlloc([&] { storage.reserve(2 * points.size()); });
    if (failed()) return {};
    for (size_t i = 0; i < points.size(); ++i) {
        // A bad element does not end the loop. The callers check failed() before they use the
        // list.
        const Point point = readPoint(points[i]);
        storage.insert(storage.end(), {point.x, point.y});
    }
    // The list refers to `storage` instead of owning its words, so the caller has to keep the
    // vector alive while it uses the points.
    return {storage};
}

int64_t readPointCountOfSegments(Value segmentCount) {
    // Multiplied in 64 bits, so that a large segment count cannot wrap round to a small number
    // that happens to fit the object.
    return int64_t{PointsPerSegment} * segmentCount.smallInteger();
}

void addBetweenTwoPoints(const Call& call, const Style& style,
                         void (*add)(WorkBuffer&, Point, Point, Style)) {
    // The points are read only once the engine is loaded and the fills are accepted. If either is
    // not a point, `add` is not called and nothing is committed.
    addShapeTo(call, style, [&](WorkBuffer& buffer) {
        const Point first = readPoint(call[0]);
        const Point second = readPoint(call[1]);
        if (!failed()) add(buffer, first, second, style);
    });
}

}  // namespace

void primitiveAddLine() {
    const Call call{4};
    addBetweenTwoPoints(call, readSides(call), addLine);
}

void primitiveAddRect() {
    const Call call{5};
    addBetweenTwoPoints(call, readFillAndBorder(call, &Style::rightFill), addRectangle);
}

void primitiveAddOval() {
    const Call call{5};
    addBetweenTwoPoints(call, readFillAndBorder(call, &Style::rightFill), addOval);
}

void primitiveAddBezier() {
    const Call call{5};
    const Style style = readSides(call);
    addShapeTo(call, style, [&](WorkBuffer& buffer) {
        // The arguments come in the order of Curve's members: start, control and end.
        const Curve curve{readPoint(call[0]), readPoint(call[1]), readPoint(call[2])};
        if (!failed()) addBezier(buffer, curve, style);
    });
}

void primitiveAddPolygon() {
    const Call call{5};
    const int32_t count = call[1].smallInteger();
    const Style style = readFillAndBorder(call, &Style::leftFill);
    addShapeTo(call, style, [&](WorkBuffer& buffer) {
        // Declared before the list that may refer to it, and alive until the polygon has been
        // added.
        std::vector<int32_t> storage;
        const PointList points = readPoints(call[0], count, storage);
        if (!failed()) addPolygon(buffer, points, style);
    });
}

void primitiveAddBezierShape() {
    const Call call{5};
    const int64_t count = readPointCountOfSegments(call[1]);
    const Style style = readFillAndBorder(call, &Style::leftFill);
    addShapeTo(call, style, [&](WorkBuffer& buffer) {
        std::vector<int32_t> storage;
        const PointList points = readPoints(call[0], count, storage);
        // The kind of object decides about the dots: they are drawn for an Array of Points and
        // left out for a word object.
        if (!failed()) addBezierShape(buffer, points, style, call[0].isArray() ? Dots::Drawn : Dots::LeftOut);
    });
}

void primitiveAddCompressedShape() {
    const Call call{7};
    const int64_t count = readPointCountOfSegments(call[1]);
    // Goes straight to addTo, as there is no single style whose fills could be checked first. The
    // fills come with the shape.
    addTo(call, [&](WorkBuffer& buffer) {
        const CompressedShape shape{readPointWords(call[0], count),
                                    call[2].words(),
                                    call[3].words(),
                                    call[4].words(),
                                    call[5].words(),
                                    call[6].words()};
        // failed() is tested first, so isWellFormed sees only a shape whose arguments could all be
        // read.
        if (require(!failed() && isWellFormed(buffer, shape))) addCompressedShape(buffer, shape);
    });
    call.answerReceiver();
}

void primitiveRegisterExternalEdge() {
    const Call call{6};
    const int32_t imageIndex = call[0].smallInteger();
    const Point start{call[1].smallInteger(), call[2].smallInteger()};
    const int32_t depth = call[3].smallInteger();
    // The fills are the last two of the six arguments, after the depth.
    const Style style = readSides(call);
    addShapeTo(call, style,
               [&](WorkBuffer& buffer) { addExternalEdge(buffer, imageIndex, start, depth, style); });
}

void primitiveAddGradientFill() {
    const Call call{5};
    const Kind kind = call[4].boolean() ? Kind::RadialGradient : Kind::LinearGradient;
    addFillTo(call, [&](WorkBuffer& buffer) {
        const std::span<const uint32_t> ramp = call[0].wordArray();
        const Orientation orientation = readOrientation(call, 1);
        // The 0 is only a filler: after a failure nothing is added and nothing is committed.
        return failed() ? 0 : addGradientFill(buffer, kind, ramp, orientation);
    });
}

void primitiveAddBitmapFill() {
    const Call call{7};
    const bool isTiled = call[2].boolean();
    // The image counts its forms from 1, so form 1 gets index 0.
    const int32_t formIndex = call[6].smallInteger(1) - 1;
    addFillTo(call, [&](WorkBuffer& buffer) {
        const Form form = readFillForm(call[0]);
        // Nil stands for no colour map and gives an empty one, whose size of 0 must still suit the
        // form's depth below.
        const auto colorMap = call[1].isNil() ? std::span<uint32_t>{} : call[1].wordArray();
        const Orientation orientation = readOrientation(call, 3);
        // The result is not used here, because the failure it records is picked up by failed() in
        // the next statement.
        require(suitsDepth(colorMap.size(), form.depth));
        return failed() ? 0 : addBitmapFill(buffer, {formIndex, form, colorMap, isTiled}, orientation);
    });
}

void primitiveRegisterExternalFill() {
    const Call call{1};
    const int32_t imageIndex = call[0].smallInteger();
    addFillTo(call, [&](WorkBuffer& buffer) { return addExternalFill(buffer, imageIndex); });
}

}  // namespace gorvel::b2d
