// Clipping against the view volume, in homogeneous coordinates.
#include "clipping.h"

#include <algorithm>
#include <array>
#include <vector>

#include "gorvel/numeric.h"

namespace gorvel::soft3d {
namespace {

using b3d::Vector4;

// Sorts vertices by the six planes of the view volume, finds triangles that cross it and clips
// polygons one plane at a time. The stored clip flags steer the search and the clipping, so
// b3dComputeClipFlags must run first and again after raster positions change. Clipping writes to
// two drafts in turn, and these reach the caller's arrays only once the final polygon is known to
// fit.
enum class Side { Min, Max };  // coordinate >= -w, or coordinate <= w

struct Plane {
    float Vector4::*coordinate;
    Side side;
    uint32_t insideBit, outsideBit;
};

// In the order in which polygons meet them.
constexpr std::array<Plane, 6> Planes{{
    {&Vector4::x, Side::Min, InsideMinX, OutsideMinX},
    {&Vector4::x, Side::Max, InsideMaxX, OutsideMaxX},
    {&Vector4::y, Side::Max, InsideMaxY, OutsideMaxY},
    {&Vector4::y, Side::Min, InsideMinY, OutsideMinY},
    {&Vector4::z, Side::Min, InsideMinZ, OutsideMinZ},
    {&Vector4::z, Side::Max, InsideMaxZ, OutsideMaxZ},
}};

// A vertex on a plane counts as inside. With x = 2, y = z = 0 and w = 1 the flags are 0x559:
// OutsideMaxX, and the inside bits of the other five planes.
uint32_t clipFlagsOf(const Vector4& raster) {
    uint32_t flags = 0;
    for (const Plane& plane : Planes) {
        const float coordinate = raster.*plane.coordinate;
        const bool inside = plane.side == Side::Min ? coordinate >= -raster.w : coordinate <= raster.w;
        flags |= inside ? plane.insideBit : plane.outsideBit;
    }
    return flags;
}

// How far along the way from one position to the other the plane lies.
double crossingOf(const Plane& plane, const Vector4& from, const Vector4& to) {
    const double start = from.*plane.coordinate;
    const double change = to.*plane.coordinate - start;
    const double changeOfW = double{to.w} - from.w;
    // Solves coordinate = -w or coordinate = w. With x going from 0 to 3 while w stays 1, the Max
    // side gives (0 - 1) / (0 - 3), a third, where x is 1. The ends must lie on different sides,
    // or the divisor may be zero.
    return plane.side == Side::Min ? -(start + from.w) / (change + changeOfW)
                                   : (start - from.w) / (changeOfW - change);
}

// Sets only what the rasterizer reads, and the clip flags.
void b3dInterpolateAtPlane(const Plane& plane, const Vertex& from, const Vertex& to, Vertex& result) {
    const double fraction = crossingOf(plane, from.raster, to.raster);
    const auto between = [fraction](double a, double b) { return a + fraction * (b - a); };
    for (const auto coordinate : {&Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w})
        result.raster.*coordinate =
            static_cast<float>(between(from.raster.*coordinate, to.raster.*coordinate));
    result.s = static_cast<float>(between(from.s, to.s));
    result.t = static_cast<float>(between(from.t, to.t));
    // The slot may hold an older colour, and the channels are ORed in.
    result.color = 0;
    for (const Channel channel : {Blue, Green, Red, Alpha}) {
        const int32_t level =
            truncateToInt32(between(channelOf(from.color, channel), channelOf(to.color, channel)));
        result.color |= (static_cast<uint32_t>(level) & FullChannel) << channel;
    }
    // The new vertex may still lie outside a later plane, and clipAgainst goes by stored flags
    // alone.
    result.clipFlags = clipFlagsOf(result.raster);
}

// Stands in for a vertex array, without its bounds, until the result is known to fit.
class Draft {
public:
    explicit Draft(std::span<Vertex> array) : array_(array) {}

    // Vertices are written in order from the first. One not written before starts as the array has it.
    Vertex& operator[](size_t index) {
        // An index may be at most one past the last written. Growing can move the vertices, which
        // ends earlier references and spans.
        if (index == written_.size()) written_.push_back(index < array_.size() ? array_[index] : Vertex{});
        return written_[index];
    }

    std::span<const Vertex> first(size_t count) const { return std::span{written_}.first(count); }
    void commit() const {
        // An intermediate polygon may have been longer than the array. The surplus is dropped.
        std::ranges::copy(first(std::min(written_.size(), array_.size())), array_.begin());
    }

private:
    std::span<Vertex> array_;
    std::vector<Vertex> written_;
};

// One step of Sutherland and Hodgman's method. The stored flags say which side a vertex is on.
std::span<const Vertex> clipAgainst(const Plane& plane, std::span<const Vertex> polygon, Draft& result) {
    if (polygon.empty()) return {};
    size_t count = 0;
    // Starting from the last vertex takes in the edge that closes the polygon.
    const Vertex* previous = &polygon.back();
    for (const Vertex& current : polygon) {
        // The crossing goes in before the edge's end, which keeps the order around the polygon. A
        // triangle with one vertex outside becomes four vertices, and one with two outside stays
        // at three.
        if ((previous->clipFlags ^ current.clipFlags) & plane.insideBit)
            b3dInterpolateAtPlane(plane, *previous, current, result[count++]);
        if (current.clipFlags & plane.insideBit) result[count++] = current;
        previous = &current;
    }
    return result.first(count);
}

}  // namespace

uint32_t b3dComputeClipFlags(std::span<Vertex> vertices) {
    uint32_t common = InsideAll | OutsideAny;
    for (Vertex& vertex : vertices) {
        vertex.clipFlags = clipFlagsOf(vertex.raster);
        common &= vertex.clipFlags;
    }
    return common;
}

int32_t nextClippedTriangle(std::span<const Vertex> vertices, std::span<int32_t> indices, int32_t position) {
    constexpr size_t Corners = 3;
    for (size_t first = position - 1; first + Corners <= indices.size(); first += Corners) {
        const auto triangle = indices.subspan(first, Corners);
        // Index 0 marks a triangle already dropped, and has no vertex to look up.
        if (std::ranges::count(triangle, 0) != 0) continue;
        uint32_t common = InsideAll | OutsideAny;
        for (const int32_t index : triangle) common &= vertices[index - 1].clipFlags;
        if ((common & InsideAll) == InsideAll) continue;
        // Flags 0x555, 0x555 and 0x559 have 0x551 in common: not all inside, yet no plane has all
        // three outside, so this triangle is returned.
        if (!(common & OutsideAny)) return static_cast<int32_t>(first + 1);
        std::ranges::fill(triangle, 0);
    }
    return 0;
}

std::optional<size_t> b3dClipPolygonPlanes(std::span<Vertex> vertices, std::span<Vertex> temporary,
                                           size_t count, uint32_t mask) {
    Draft inVertices{vertices};
    Draft inTemporary{temporary};
    std::span<const Vertex> polygon = vertices.first(count);
    if (const auto* plane = std::ranges::find(Planes, mask, &Plane::outsideBit); plane != Planes.end()) {
        polygon = clipAgainst(*plane, temporary.first(count), inVertices);
    } else {
        // The drafts alternate so that no step reads what it writes. As the number of planes is
        // even, the last step leaves its result in the draft of `vertices`.
        for (size_t step = 0; step < Planes.size(); ++step)
            polygon = clipAgainst(Planes[step], polygon, step % 2 == 0 ? inTemporary : inVertices);
    }
    if (polygon.size() > vertices.size()) return std::nullopt;
    inTemporary.commit();
    inVertices.commit();
    return polygon.size();
}

}  // namespace gorvel::soft3d
