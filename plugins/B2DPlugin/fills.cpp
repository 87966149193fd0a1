// Gradient, bitmap and external fill records.
#include "fills.h"

#include <algorithm>

#include "fill_coordinates.h"
#include "transforms.h"

namespace gorvel::b2d {
namespace {

// The slope of a coordinate that grows from 0 to `extent` along the vector, and not at all across it.
Point slopeAlong(Point vector, int32_t extent) {
    // Doubles hold products that outgrow 32 bits. For the vector (3, 4) and an extent of 50 the
    // slope is (6, 8) in fixed point, and at the vector's end 3 * 6 + 4 * 8 gives 50.
    const double x = vector.x;
    const double y = vector.y;
    const double squaredLength = x * x + y * y;
    // A vector of whole numbers gets here only if it is zero. The zero slope avoids the division,
    // and keeps the coordinate at 0 everywhere.
    if (squaredLength < 1) return {0, 0};
    return {truncateToInt32(x * extent * FixedOne / squaredLength),
            truncateToInt32(y * extent * FixedOne / squaredLength)};
}

void orient(const Header& header, OrientedFill& fill, const Orientation& orientation, int32_t width,
            int32_t height) {
    const Point origin = orientation.origin;
    std::array<Point, 3> points{origin, origin + orientation.direction, origin + orientation.normal};
    // The ends are transformed as points and subtracted afterwards, so a shift common to all three
    // drops out of the slopes.
    for (Point& point : points) transformPointInPlace(header, point);
    const auto& [start, directionEnd, normalEnd] = points;
    fill.origin = start;
    fill.sSlope = slopeAlong(directionEnd - start, width);
    fill.tSlope = slopeAlong(normalEnd - start, height);
}

// A record with a copy of the colours behind it; null when there is no room.
template <class T>
T* addFillWithColors(WorkBuffer& buffer, Kind kind, std::span<const uint32_t> colors) {
    T* fill = buffer.addRecord<T>(kind, colors.size());
    if (fill == nullptr) return nullptr;
    // Painting verifies this count against the record's length before it reads the colours.
    fill->colorCount = static_cast<int32_t>(colors.size());
    std::ranges::copy(colors, colorsOf(*fill).begin());
    return fill;
}

void transformColors(WorkBuffer& buffer, std::span<uint32_t> colors) {
    for (uint32_t& color : colors) color = transformColor(buffer, color);
}

}  // namespace

int32_t addGradientFill(WorkBuffer& buffer, Kind kind, std::span<const uint32_t> ramp,
                        const Orientation& orientation) {
    // Taken before the record is added, since that goes at the end of the object words.
    const int32_t index = buffer.objectWords();
    if (auto* fill = addFillWithColors<GradientFill>(buffer, kind, ramp)) {
        if (buffer.header.usesColorTransform != 0) transformColors(buffer, colorsOf(*fill));
        // One extent for both slopes gives a radial gradient's rings the same scale along both
        // vectors.
        orient(buffer.header, *fill, orientation, fill->colorCount, fill->colorCount);
    }
    return index;
}

int32_t addBitmapFill(WorkBuffer& buffer, const BitmapSource& source, const Orientation& orientation) {
    const int32_t index = buffer.objectWords();
    if (auto* fill = addFillWithColors<BitmapFill>(buffer, Kind::Bitmap, source.colorMap)) {
        transformColors(buffer, colorsOf(*fill));
        fill->imageIndex = source.formIndex;
        fill->width = source.layout.width;
        fill->height = source.layout.height;
        fill->depth = source.layout.depth;
        fill->wordsPerRow = source.layout.wordsPerRow();
        // paintBitmapRecord draws only from a form of just this many words: 2 words per row and 10
        // rows ask for 20.
        fill->wordCount = fill->wordsPerRow * fill->height;
        fill->isTiled = source.isTiled ? 1 : 0;
        orient(buffer.header, *fill, orientation, fill->width, fill->height);
    }
    return index;
}

// No colours or slopes are kept for such a fill, as paintRecord leaves its spans to the image.
int32_t addExternalFill(WorkBuffer& buffer, int32_t imageIndex) {
    const int32_t index = buffer.objectWords();
    // It asks for as much room as an external edge, though it takes less.
    if (buffer.ensureBufferSpace(WordsIn<Edge>))
        buffer.addRecord<Record>(Kind::ExternalFill)->imageIndex = imageIndex;
    return index;
}

}  // namespace gorvel::b2d
