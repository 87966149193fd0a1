// The rasterizer's working memory: six word arrays that the image owns, and the records in them.
//
// Between runs the arrays may move, and the image may write anything into them. So a run begins by checking
// every word that it will read before writing it; from then on, addresses are followed unchecked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "address.h"
#include "texture.h"
#include "vertex.h"

namespace gorvel::soft3d {

// How a run ended. After a want of room, the image enlarges that area and runs again.
enum class Result : int32_t {
    Success = 0,
    Corrupt = -1,
    NoRoomForEdges = 0x10001,
    NoRoomForFaces = 0x10002,
    NoRoomForAddedEdges = 0x10005,
    NoRoomForActiveEdges = 0x20004,
    NoRoomForAttributes = 0x40003,
};

// In the flags of faces and edges.
constexpr uint32_t InUse = 0x01;

// A value that is linear across a face.
struct Attribute {
    Address<Attribute> link;  // the face's next attribute, or the next free record
    float atTop;
    float perPixel, perLine;
};

struct Edge;

// A triangle that the current line crosses: it has exactly two edges on that line. Lengths are in pixels.
struct Face {
    static constexpr uint32_t HasAttributes = 0x10;
    static constexpr uint32_t InFillList = 0x20;

    uint32_t flags;  // with the object's AttributeKinds
    Address<Face> link;
    Address<Vertex> top, middle, bottom;
    Address<Face> previous, next;  // in the fill list
    Address<Edge> leftEdge, rightEdge;
    float longDx, longDy;    // from the top vertex to the bottom one
    float shortDx, shortDy;  // and to the middle one
    float oneOverArea;
    float minZ, maxZ;
    float zPerPixel, zPerLine;
    Address<const B3DPrimitiveTexture> texture;
    Address<Attribute> attributes;

    // The attribute that has these values at the top, middle and bottom vertex.
    Attribute interpolate(double atTop, double atMiddle, double atBottom) const {
        const double alongLong = atBottom - atTop;
        const double alongShort = atMiddle - atTop;
        return {{},
                static_cast<float>(atTop),
                static_cast<float>(oneOverArea * (alongLong * shortDy - alongShort * longDy)),
                static_cast<float>(oneOverArea * (alongShort * longDx - alongLong * shortDx))};
    }

    // `x` is in fixed point. Smaller depths are nearer.
    double depthAt(int32_t x, int32_t y) const {
        const auto& origin = top->raster;
        return origin.z + (static_cast<double>(x) / FixedOne - origin.x) * zPerPixel +
               (static_cast<double>(y) - origin.y) * zPerLine;
    }
};

// "Left" is the face that made the edge and "right" the one that came to share it, wherever they lie.
struct Edge {
    // What becomes of each face when the edge ends.
    static constexpr uint32_t ContinuesLeftFace = 0x10;
    static constexpr uint32_t ContinuesRightFace = 0x20;
    static constexpr uint32_t EndsLeftFace = 0x40;
    static constexpr uint32_t EndsRightFace = 0x80;

    uint32_t flags;
    Address<Edge> link;
    Address<Vertex> top, bottom;
    Address<Face> leftFace, rightFace;
    int32_t x;  // in fixed point
    float z;
    int32_t xPerLine;
    float zPerLine;
    int32_t linesLeft;
};

// The header of an area of records of one kind.
template <class RecordType, uint32_t MagicNumber>
struct Allocator {
    using Record = RecordType;
    static constexpr uint32_t Magic = MagicNumber;

    uint32_t magic;
    Address<Allocator> self;
    uint32_t capacity;
    uint32_t highWaterMark;
    uint32_t freeCount;
    Address<Record> firstFree;

    // There must be a free record.
    Address<Record> allocate() {
        --freeCount;
        if (!firstFree) return addressOf(after<Record>(this) + highWaterMark++);
        const Address<Record> record = firstFree;
        firstFree = record->link;
        return record;
    }

    void release(Address<Record> record) {
        if constexpr (requires { record->flags; }) record->flags = 0;
        record->link = firstFree;
        firstFree = record;
        ++freeCount;
    }
};

constexpr uint32_t FaceAllocatorMagic = 0x46443341;
constexpr uint32_t EdgeAllocatorMagic = 0x45443341;
constexpr uint32_t AttributeAllocatorMagic = 0x41443341;

using B3DFaceAllocator = Allocator<Face, FaceAllocatorMagic>;
using B3DEdgeAllocator = Allocator<Edge, EdgeAllocatorMagic>;
using B3DAttrAllocator = Allocator<Attribute, AttributeAllocatorMagic>;

// The edges that cross the current line, sorted by x. Their addresses follow this header.
struct B3DActiveEdgeTable {
    using Record = Address<Edge>;
    static constexpr uint32_t Magic = 0x41455420;

    uint32_t magic;
    Address<B3DActiveEdgeTable> self;
    uint32_t stoppedAtIndex;
    uint32_t count, capacity;
    int32_t stoppedAtLine;
    Address<Edge> stoppedLeftEdge, stoppedRightEdge;
    // Where one face passes through another, a marker stands in for an edge. The two take turns.
    Address<Edge> nextCrossing, lastCrossing;
    std::array<Edge, 2> markers;

    std::span<Record> entries() { return {after<Record>(this), count}; }
};

// The edges that start on the current line, sorted by x. Their addresses follow this header.
struct B3DAddedEdgeList {
    using Record = Address<Edge>;
    static constexpr uint32_t Magic = 0x45553342;

    uint32_t magic;
    Address<B3DAddedEdgeList> self;
    uint32_t unused;
    uint32_t count, capacity;

    std::span<Record> entries() { return {after<Record>(this), count}; }
};

// The faces that cover the current pixel: the visible one, then the others by their least depth.
struct B3DFillList {
    static constexpr uint32_t Magic = 0x46443342;

    uint32_t magic;
    Address<B3DFillList> self;
    Address<Face> first, last;
};

// The image sizes its arrays by these.
static_assert(sizeof(Face) == 80 && sizeof(Edge) == 44 && sizeof(Attribute) == 16);
static_assert(sizeof(B3DFaceAllocator) == 24 && sizeof(B3DActiveEdgeTable) == 128);
static_assert(sizeof(B3DAddedEdgeList) == 20 && sizeof(B3DFillList) == 16);

struct WorkArrays {
    std::span<uint32_t> faces, edges, attributes, activeEdges, addedEdges, fillList;
};

struct WorkAreas {
    B3DFaceAllocator& faces;
    B3DEdgeAllocator& edges;
    B3DAttrAllocator& attributes;
    B3DActiveEdgeTable& activeEdges;
    B3DAddedEdgeList& addedEdges;
    B3DFillList& fillList;
};

// Makes each array an empty area. Stops, answering false, at the first that is too small.
bool stampWorkAreas(const WorkArrays& arrays);

// Readies the areas for a run, wherever they lie now, and discards what a stopped run has left in them. None
// if they were never stamped or have been corrupted.
std::optional<WorkAreas> checkAndRelocateAreas(const WorkArrays& arrays);

}  // namespace gorvel::soft3d
