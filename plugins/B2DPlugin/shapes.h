// Turning shapes into edge records.
//
// Points, widths and colours are the image's, not yet transformed, and fill values have been accepted. Each
// function gives up as soon as the engine stops.
#pragma once

#include <cstdint>
#include <span>

#include "curves.h"
#include "work_buffer.h"

namespace gorvel::b2d {

// Points as pairs of words or, if short, as the signed halves of one word, x in the low half.
struct PointList {
    std::span<const int32_t> words;
    bool isShort = false;

    size_t size() const { return isShort ? words.size() : words.size() / 2; }
    Point operator[](size_t index) const {
        if (isShort) return {static_cast<int16_t>(words[index]), words[index] >> 16};
        return {words[2 * index], words[2 * index + 1]};
    }
};

constexpr size_t PointsPerSegment = 3;

// The fills on either side of an edge, and the band along it.
struct Style {
    FillValue leftFill = 0;
    FillValue rightFill = 0;
    int32_t width = 0;
    FillValue lineFill = 0;

    bool isWide() const { return width != 0 && lineFill != 0; }
};

// Each word of the four run arrays holds a number of segments in its high half and their value in the low
// one. A fill is given by its place in `fills`, counted from 1, or by 0 for none.
struct CompressedShape {
    PointList points;
    std::span<const uint32_t> leftFills;
    std::span<const uint32_t> rightFills;
    std::span<const uint32_t> lineWidths;
    std::span<const uint32_t> lineFills;
    std::span<const FillValue> fills;
};

// What a segment whose three points coincide becomes.
enum class Dots { Drawn, LeftOut };

void addLine(WorkBuffer& buffer, Point start, Point end, Style style);
void addBezier(WorkBuffer& buffer, const Curve& curve, Style style);
// Its place is in sub-pixels already.
void addExternalEdge(WorkBuffer& buffer, int32_t imageIndex, Point start, int32_t depth, Style style);

// After these, a translucent colour needs a flush. A polygon is not closed.
void addPolygon(WorkBuffer& buffer, PointList points, Style style);
void addRectangle(WorkBuffer& buffer, Point origin, Point corner, Style style);
void addOval(WorkBuffer& buffer, Point origin, Point corner, Style style);
void addBezierShape(WorkBuffer& buffer, PointList points, Style style, Dots dots);

bool isWellFormed(WorkBuffer& buffer, const CompressedShape& shape);
void addCompressedShape(WorkBuffer& buffer, const CompressedShape& shape);

}  // namespace gorvel::b2d
