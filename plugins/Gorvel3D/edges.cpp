// The life of faces and edges.
//
// A face has a long edge from its top vertex to its bottom one and, facing that, first a short edge to its
// middle vertex and then a lower edge from there. Neighbouring faces share an edge, so it is stepped once.
#include "edges.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gorvel::soft3d {
namespace {

constexpr double LeastArea = 0.001;
constexpr uint32_t EdgesOfNewFace = 2;

bool coincide(Address<Vertex> a, Address<Vertex> b) {
    return a == b || (a->windowX == b->windowX && a->windowY == b->windowY && a->raster.z == b->raster.z);
}

Result checkRoomForEdges(const WorkAreas& areas, uint32_t count) {
    if (areas.edges.freeCount < count) return Result::NoRoomForEdges;
    if (areas.addedEdges.capacity - areas.addedEdges.count < count) return Result::NoRoomForAddedEdges;
    return Result::Success;
}

// ---- The added edges

// The index of the first added edge that does not start left of the vertex.
size_t placeAmongAdded(const WorkAreas& areas, const Vertex& top) {
    const auto added = areas.addedEdges.entries();
    const auto startsLeft = [x = top.windowX](Address<Edge> edge) { return edge->x < x; };
    return static_cast<size_t>(std::ranges::partition_point(added, startsLeft) - added.begin());
}

// Makes the face the right face of an added edge between these vertices, if one has none yet.
Address<Edge> shareEdge(const WorkAreas& areas, size_t place, Address<Face> face, Address<Vertex> top,
                        Address<Vertex> bottom, uint32_t flags) {
    for (const Address<Edge> edge : areas.addedEdges.entries().subspan(place)) {
        if (edge->x != top->windowX) break;
        if (edge->rightFace || edge->leftFace == face) continue;
        if (!coincide(edge->top, top) || !coincide(edge->bottom, bottom)) continue;
        edge->rightFace = face;
        edge->flags |= flags;
        return edge;
    }
    return {};
}

// The edge must cover a line, and there must be room for it. It starts at the vertex's own x and z, however
// far into the line the vertex lies.
Address<Edge> createEdge(const WorkAreas& areas, size_t place, Address<Face> face, Address<Vertex> top,
                         Address<Vertex> bottom, uint32_t flags) {
    const int32_t lines = lineOf(*bottom) - lineOf(*top);
    const Address<Edge> edge = areas.edges.allocate();
    *edge = {.flags = InUse | flags,
             .link = {},
             .top = top,
             .bottom = bottom,
             .leftFace = face,
             .rightFace = {},
             .x = top->windowX,
             .z = top->raster.z,
             .xPerLine = static_cast<int32_t>((int64_t{bottom->windowX} - top->windowX) / lines),
             .zPerLine = static_cast<float>((double{bottom->raster.z} - top->raster.z) / lines),
             .linesLeft = lines};

    ++areas.addedEdges.count;
    const auto later = areas.addedEdges.entries().subspan(place);
    std::copy_backward(later.begin(), later.end() - 1, later.end());
    later.front() = edge;
    return edge;
}

// Shares or creates the edge from the face's middle vertex to its bottom one. None for want of room.
Address<Edge> b3dAddEdge(const WorkAreas& areas, Address<Face> face) {
    const size_t place = placeAmongAdded(areas, *face->middle);
    if (const auto shared = shareEdge(areas, place, face, face->middle, face->bottom, 0)) return shared;
    if (checkRoomForEdges(areas, 1) != Result::Success) return {};
    return createEdge(areas, place, face, face->middle, face->bottom, 0);
}

// ---- Faces that start

// None for a degenerate triangle, or one with a vertex that could not be projected.
Address<Face> b3dCreateFace(const WorkAreas& areas, const B3DPrimitiveObject& object,
                            const Triangle& triangle) {
    Vertex& top = object.vertices()[triangle[0]];
    Vertex& middle = object.vertices()[triangle[1]];
    Vertex& bottom = object.vertices()[triangle[2]];
    if (!hasWindowPosition(top) || !hasWindowPosition(middle) || !hasWindowPosition(bottom)) return {};

    Face face{};
    face.longDx = bottom.raster.x - top.raster.x;
    face.longDy = bottom.raster.y - top.raster.y;
    face.shortDx = middle.raster.x - top.raster.x;
    face.shortDy = middle.raster.y - top.raster.y;
    const double area = double{face.longDx} * face.shortDy - double{face.longDy} * face.shortDx;
    if (std::abs(area) < LeastArea) return {};

    face.flags = InUse | (object.flags & AllKinds);
    face.top = addressOf(&top);
    face.middle = addressOf(&middle);
    face.bottom = addressOf(&bottom);
    face.texture = object.texture;
    face.oneOverArea = static_cast<float>(1 / area);
    face.minZ = std::min(top.raster.z, std::min(middle.raster.z, bottom.raster.z));
    face.maxZ = std::max(top.raster.z, std::max(middle.raster.z, bottom.raster.z));
    const Attribute depth = face.interpolate(top.raster.z, middle.raster.z, bottom.raster.z);
    face.zPerPixel = depth.perPixel;
    face.zPerLine = depth.perLine;

    const Address<Face> record = areas.faces.allocate();
    *record = face;
    return record;
}

// Answers false for a face that lies within one line.
bool b3dAddFaceEdges(const WorkAreas& areas, Address<Face> face) {
    const Address<Vertex> top = face->top;
    if (lineOf(*face->bottom) == lineOf(*top)) return false;

    const size_t place = placeAmongAdded(areas, *top);
    const auto edgeTo = [&](Address<Vertex> end, uint32_t flagIfCreated, uint32_t flagIfShared) {
        const Address<Edge> shared = shareEdge(areas, place, face, top, end, flagIfShared);
        return shared ? shared : createEdge(areas, place, face, top, end, flagIfCreated);
    };
    const Address<Edge> longEdge = edgeTo(face->bottom, Edge::EndsLeftFace, Edge::EndsRightFace);
    const Address<Edge> otherEdge =
        lineOf(*face->middle) == lineOf(*top)
            ? b3dAddEdge(areas, face)
            : edgeTo(face->middle, Edge::ContinuesLeftFace, Edge::ContinuesRightFace);

    const bool longIsLeft =
        std::pair{longEdge->x, longEdge->xPerLine} <= std::pair{otherEdge->x, otherEdge->xPerLine};
    face->leftEdge = longIsLeft ? longEdge : otherEdge;
    face->rightEdge = longIsLeft ? otherEdge : longEdge;
    return true;
}

// ---- Edges that end

// Answers false for want of room.
bool continueFace(const WorkAreas& areas, Address<Face> face, Address<Edge> shortEdge) {
    // With a flat bottom the long edge ends here too, and may have released the face already.
    if (lineOf(*face->middle) == lineOf(*face->bottom)) return true;
    const Address<Edge> lowerEdge = b3dAddEdge(areas, face);
    (face->leftEdge == shortEdge ? face->leftEdge : face->rightEdge) = lowerEdge;
    return static_cast<bool>(lowerEdge);
}

void endFace(const WorkAreas& areas, Address<Face> face) {
    for (Address<Attribute> attribute = face->attributes; attribute;)
        areas.attributes.release(std::exchange(attribute, attribute->link));
    areas.faces.release(face);
}

// Answers false for want of room.
bool b3dRemoveActiveEdge(const WorkAreas& areas, Address<Edge> edge) {
    const uint32_t flags = edge->flags;
    if ((flags & Edge::ContinuesLeftFace) && !continueFace(areas, edge->leftFace, edge)) return false;
    if ((flags & Edge::ContinuesRightFace) && !continueFace(areas, edge->rightFace, edge)) return false;
    if (flags & Edge::EndsLeftFace) endFace(areas, edge->leftFace);
    if (flags & Edge::EndsRightFace) endFace(areas, edge->rightFace);
    areas.edges.release(edge);
    return true;
}

}  // namespace

Result addFace(const WorkAreas& areas, const B3DPrimitiveObject& object, const Triangle& triangle) {
    if (areas.faces.freeCount == 0) return Result::NoRoomForFaces;
    if (const Result room = checkRoomForEdges(areas, EdgesOfNewFace); room != Result::Success) return room;
    const Address<Face> face = b3dCreateFace(areas, object, triangle);
    if (face && !b3dAddFaceEdges(areas, face)) areas.faces.release(face);
    return Result::Success;
}

Result b3dMergeAddedEdges(const WorkAreas& areas) {
    B3DActiveEdgeTable& table = areas.activeEdges;
    const auto added = areas.addedEdges.entries();
    if (table.capacity - table.count < added.size()) return Result::NoRoomForActiveEdges;

    size_t oldCount = table.count;
    table.count += std::exchange(areas.addedEdges.count, 0);
    const auto active = table.entries();
    for (size_t newCount = added.size(); newCount > 0; --newCount) {
        const Address<Edge> edge = added[newCount - 1];
        for (; oldCount > 0 && active[oldCount - 1]->x > edge->x; --oldCount)
            active[oldCount + newCount - 1] = active[oldCount - 1];
        active[oldCount + newCount - 1] = edge;
    }
    return Result::Success;
}

Result advanceEdges(const WorkAreas& areas) {
    const auto active = areas.activeEdges.entries();
    uint32_t kept = 0;
    for (const Address<Edge> address : active) {
        Edge& edge = *address;
        if (--edge.linesLeft == 0) {
            if (!b3dRemoveActiveEdge(areas, address)) return checkRoomForEdges(areas, 1);
            continue;
        }
        edge.z += edge.zPerLine;
        const int32_t x = edge.x += edge.xPerLine;
        // Edges seldom change places, so an insertion sort has little to do.
        size_t place = kept++;
        for (; place > 0 && active[place - 1]->x > x; --place) active[place] = active[place - 1];
        active[place] = address;
    }
    areas.activeEdges.count = kept;
    return Result::Success;
}

}  // namespace gorvel::soft3d
