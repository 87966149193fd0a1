// Clip flags, the clipping of polygons, device bounds and nearest vertices.
#include <algorithm>
#include <cmath>

#include "engine_test.h"
#include "tests/support/utilities/allocation_limit.h"

namespace gorvel::test {
namespace {

using b3d::Vector4;

// Prepares vertices whose clip flags match their positions, since the clipping tests pass them on
// with those flags. Vertices added as spare room stay zero and are not counted.
struct Clipping : EngineTest {
    // With their clip flags, and with room for more after them.
    static Handle verticesAt(const std::vector<Vector4>& positions, size_t spare = 0) {
        std::vector<Vertex> vertices(positions.size() + spare);
        for (size_t i = 0; i < positions.size(); ++i) vertices[i].raster = positions[i];
        Handle array = make(wordsOf(vertices));
        call3d("b3dDetermineClipFlags", array, positions.size());
        return array;
    }

    // The primitive demands room for four vertices more than the polygon has, in the temporary
    // array as well as in the first one.
    static Handle clip(const Handle& vertices, size_t count) {
        return call3d("b3dClipPolygon", vertices, count, blankVertices(count + 4), 0xFFF);
    }
};
GORVEL_RUN_BOTH_WAYS(Clipping);

// A negative slack shrinks the volume, which lets a test leave out points too close to a border to
// be judged with floats.
bool isInVolume(const Vector4& p, float slack) {
    return std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}) <= p.w + slack;
}

// For a polygon that runs anticlockwise in its texture coordinates.
bool encloses(std::span<const Vertex> polygon, float s, float t) {
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vertex& a = polygon[i];
        const Vertex& b = polygon[(i + 1) % polygon.size()];
        // The cross product is negative where the point lies to the right of an edge, and so
        // outside. The small tolerance accepts points on an edge despite rounding.
        if ((b.s - a.s) * (t - a.t) - (b.t - a.t) * (s - a.s) < -1e-5F) return false;
    }
    return !polygon.empty();
}

TEST_P(Clipping, EachPlaneHasItsPairOfFlags) {
    // Each plane has two bits, 01 for inside and 10 for outside. A point on the border is inside,
    // and NaN is outside every plane because no comparison with it holds.
    const std::pair<Vector4, uint32_t> cases[] = {
        {{2, -2, 2, 2}, 0x555}, {{-3, 0, 0, 2}, 0x556}, {{3, 0, 0, 2}, 0x559}, {{0, 3, 0, 2}, 0x565},
        {{0, -3, 0, 2}, 0x595}, {{0, 0, -3, 2}, 0x655}, {{0, 0, 3, 2}, 0x955}, {{0, 0, 0, NAN}, 0xAAA}};
    for (const auto& [position, flags] : cases)
        EXPECT_EQ(verticesAt({position}).body<Vertex>()[0].clipFlags, flags);
    // The answer is what the flags of all vertices have in common: 0x559 and 0x569 give 0x549.
    // With no vertices all bits remain.
    EXPECT_EQ(call3d("b3dDetermineClipFlags", verticesAt({{3, 0, 0, 2}, {3, 3, 0, 2}}), 2), 0x549);
    EXPECT_EQ(call3d("b3dDetermineClipFlags", blankVertices(0), 0), 0xFFF);
}

TEST_P(Clipping, TheSearchFindsStraddlingTrianglesAndZeroesInvisibleOnes) {
    const Handle vertices = verticesAt({{0, 0, 0, 1}, {2, 0, 0, 1}, {3, 2, 0, 1}});
    // Vertex 1 is inside, and 2 and 3 are both beyond the same plane. The triangles are thus
    // visible, invisible, unused because of its 0, straddling, and invisible again, and the last
    // two indices make no triangle.
    const Handle indices = make(std::vector{1, 1, 1, 2, 3, 2, 1, 0, 3, 1, 2, 3, 3, 3, 2, 1, 2});
    const auto searchFrom = [&](int first) {
        return call3d("b3dPrimitiveNextClippedTriangle", first, vertices, 3, indices, 17);
    };
    // The search stops at the triangle it finds, so the invisible one at 13 keeps its indices
    // until a search starts there.
    EXPECT_EQ(searchFrom(1), 10);
    EXPECT_EQ(indices, (std::vector{1, 1, 1, 0, 0, 0, 1, 0, 3, 1, 2, 3, 3, 3, 2, 1, 2}));
    EXPECT_EQ(searchFrom(13), 0);
    EXPECT_EQ(indices, (std::vector{1, 1, 1, 0, 0, 0, 1, 0, 3, 1, 2, 3, 0, 0, 0, 1, 2}));
    EXPECT_EQ(searchFrom(MaxSmallInteger), 0);
}

TEST_P(Clipping, AClippedTriangleIsExactlyThePartInsideEveryPlane) {
    for (int round = 0; round < (collectsAtEveryAllocation() ? 20 : 300); ++round) {
        std::vector<Vector4> corners(3);
        for (Vector4& corner : corners)
            corner = {between(-3, 3), between(-3, 3), between(-3, 3), between(-0.5F, 3)};
        // The point of the unclipped triangle that has the given texture coordinates, worked out
        // independently of the primitive.
        const auto pointAt = [&corners](float s, float t) {
            const auto mix = [&](float Vector4::*c) {
                return (1 - s - t) * corners[0].*c + s * corners[1].*c + t * corners[2].*c;
            };
            return Vector4{mix(&Vector4::x), mix(&Vector4::y), mix(&Vector4::z), mix(&Vector4::w)};
        };
        // A triangle can gain one corner at each of the six planes, so nine places are enough.
        const Handle vertices = verticesAt(corners, 6);
        // The corners get the texture coordinates (0, 0), (1, 0) and (0, 1). As these are
        // interpolated too, each vertex of the result tells where in the triangle it came from.
        vertices.body<Vertex>()[1].s = vertices.body<Vertex>()[2].t = 1;
        const auto count = static_cast<size_t>(clip(vertices, 3).integer());
        const auto polygon = vertices.body<const Vertex>().first(count);
        for (const Vertex& vertex : polygon) {
            EXPECT_TRUE(isInVolume(vertex.raster, 1e-5F));
            EXPECT_NEAR(vertex.raster.x, pointAt(vertex.s, vertex.t).x, 1e-4);
        }
        for (int sample = 0; sample < 50; ++sample) {
            const float s = between(0, 1);
            const float t = between(0, 1 - s);
            // Covers the other direction: whatever lies clearly inside the volume must still be in
            // the polygon. Samples near a border or outside may go either way.
            EXPECT_TRUE(encloses(polygon, s, t) || !isInVolume(pointAt(s, t), -1e-3F));
        }
    }
}

TEST_P(Clipping, OnePlaneReadsTheTemporaryArrayAndSetsOnlyWhatIsInterpolated) {
    const Vertex inside{{1, 1, 1}, {2, 2, 2}, 0, 4, {0, 0, 0, 1}, 0x00FF0010, 0x555, 3, 3};
    const Vertex outside{{}, {}, 8, 0, {4, 8, 0, 1}, 0xFF000020, 0x569, 0, 0};
    const Vertex old{{7, 7, 7}, {7, 7, 7}, 7, 7, {}, 7, 7, 7, 7};
    // The edge meets x = w a quarter of the way from inside to outside, which gives the raster (1,
    // 2, 0, 1), s = 2, t = 3 and the color 0x3FBF0014. Position, normal and the last two fields
    // stay as the target array had them.
    const Vertex crossing{old.position, old.normal, 2, 3, {1, 2, 0, 1}, 0x3FBF0014, 0x565, 7, 7};
    const Handle vertices = make(wordsOf(std::vector(6, old)));
    EXPECT_EQ(
        call3d("b3dClipPolygon", vertices, 2, wordsOf(std::vector{inside, outside, old, old, old, old}), 8),
        3);
    // The edge from the last vertex to the first comes first, so a crossing precedes the inside
    // vertex. Their y of 2 is still beyond w, because no other plane was clipped.
    EXPECT_EQ(vertices, wordsOf(std::vector{crossing, inside, crossing, old, old, old}));
}

TEST_P(Clipping, AResultThatDoesNotFitFailsAndChangesNothing) {
    // A hexagon in the plane x + y + z = 0, with one corner through each face of the volume.
    constexpr float A = 1.2F;
    constexpr float B = A / 2;
    const std::vector<Vector4> hexagon{{A, -B, -B, 1}, {B, B, -A, 1},  {-B, A, -B, 1},
                                       {-A, B, B, 1},  {-B, -B, A, 1}, {B, -A, B, 1}};
    // Each of the six corners is cut off and leaves two in its place, which makes 12.
    EXPECT_EQ(clip(verticesAt(hexagon, 6), 6), 12);

    // Eleven places satisfy the rule of four more than the polygon has, but are one too few for
    // the result.
    const Handle vertices = verticesAt(hexagon, 5);
    const Literal before = vertices.literal();
    const Handle temporary = make(blankVertices(11));
    EXPECT_EQ(call3d("b3dClipPolygon", vertices, 6, temporary, 0), failure);
    EXPECT_EQ(vertices, before);
    EXPECT_EQ(temporary, blankVertices(11));
}

TEST_P(Clipping, APolygonWhoseClippingFindsNoMemoryFailsAndChangesNothing) {
    const std::vector<Vector4> triangle{{2, 0, 0, 1}, {0, 0.5F, 0, 1}, {0, -0.5F, 0, 1}};
    EXPECT_EQ(clip(verticesAt(triangle, 4), 3), 4);
    const Handle vertices = verticesAt(triangle, 4);
    const Literal before = vertices.literal();
    const Literals operands{nil, vertices, 3, make(blankVertices(7)), 0xFFF};
    const auto clipPolygon = [&] { return Machine::callInWith("Gorvel3D", "b3dClipPolygon", operands); };
    // Too little for even a single vertex. The operands already exist, so the primitive's own
    // request is what fails.
    EXPECT_TRUE(failsForWantOfMemory(sizeof(Vertex) - 1, clipPolygon));
    EXPECT_EQ(vertices, before);
    // The same operands work afterwards, which shows that the failed call left them usable.
    EXPECT_EQ(clipPolygon(), 4);
}

TEST_P(Clipping, DeviceBoundsStopAtTheBorderOfTheVolume) {
    const auto boundsOf = [](const std::vector<Vector4>& positions) {
        const Handle bounds = make(arrayOf({nil, nil, nil, nil}));
        EXPECT_EQ(call3d("b3dMapVertexBuffer", verticesAt(positions), positions.size(), bounds), nil);
        return bounds.literal();
    };
    EXPECT_EQ(boundsOf({}), arrayOf({0.0, 0.0, 0.0, 0.0}));
    // The points are (0.5, 0.5) and (0.25, 2.25) after division by w, and the 2.25 is limited to
    // 1.
    EXPECT_EQ(boundsOf({{1, 1, 0, 2}, {1, 9, 0, 4}}), arrayOf({0.25, 0.5, 0.5, 1.0}));
    // A vertex whose w is 0 counts as (0, 0) instead of being divided.
    EXPECT_EQ(boundsOf({{-9, -9, 0, 2}, {0, 0, 0, 0}}), arrayOf({-1.0, -1.0, 0.0, 0.0}));
    EXPECT_EQ(boundsOf({{9, -1, 0, 2}}), arrayOf({1.0, -0.5, 1.0, -0.5}));
}

TEST_P(Clipping, TheNearestVertexIsSoughtAmongThoseThatThePrimitiveUses) {
    // The depths are 0.5, 0.25, 0.25 and 15. The third has a w of 0, so its z is taken undivided.
    const Handle vertices = verticesAt({{0, 0, 1, 2}, {0, 0, 1, 4}, {0, 0, 0.25F, 0}, {0, 0, 30, 2}});
    // Types 1 and 3 look at all vertices whatever the indices say, while 4 to 6 go by the indices
    // and skip 0. Positions count from 1 and the first of equals wins. A depth of 15 is answered
    // as 10, as is a search that finds no vertex, but that one has position 0.
    const struct {
        int type;
        std::vector<int32_t> indices;
        double depth;
        int position;
    } cases[] = {{1, {}, 0.25, 2},           {3, {4}, 0.25, 2},  {4, {0, 4, 1, 1}, 0.5, 3},
                 {5, {1, 1, 3, 2}, 0.25, 3}, {6, {0, 4}, 10, 2}, {5, {0}, 10, 0}};
    for (const auto& [type, indices, depth, position] : cases) {
        EXPECT_EQ(call3d("b3dComputeMinZ", type, vertices, 4, indices, indices.size()), depth);
        EXPECT_EQ(call3d("b3dComputeMinIndexZ", type, vertices, 4, indices, indices.size()), position);
    }
}

TEST_P(Clipping, BadArgumentsAreRefused) {
    const Literal indices = std::vector{1, 2, 0};
    // Each pair replaces one operand of the good call, counted without the receiver. 33 words are
    // two vertices and one word over.
    expectRefusals("b3dDetermineClipFlags", {blankVertices(2), 2}, {{0, zeroWords(33)}, {1, 3}, {1, -1}});
    expectRefusals("b3dPrimitiveNextClippedTriangle", {1, blankVertices(2), 2, indices, 3},
                   {{0, 0}, {0, -2}, {2, 1}, {3, std::vector{1, -1, 2}}, {4, 4}, {4, -1}});
    // Three vertices need seven places, so six are refused. The largest count must not slip
    // through when four is added to it.
    expectRefusals("b3dClipPolygon", {blankVertices(7), 3, blankVertices(7), 0},
                   {{0, blankVertices(6)}, {1, -1}, {1, MaxSmallInteger}, {2, blankVertices(6)}, {3, nil}});
    expectRefusals("b3dMapVertexBuffer", {blankVertices(1), 1, arrayOf({0, 0, 0, 0})},
                   {{1, 2}, {2, arrayOf({0, 0, 0})}, {2, arrayOf({0, 0, 0, 0, 0})}, {2, zeroWords(4)}});
    for (const char* primitive : {"b3dComputeMinZ", "b3dComputeMinIndexZ"})
        expectRefusals(primitive, {5, blankVertices(2), 2, indices, 3},
                       {{0, 0}, {0, 7}, {2, 1}, {3, nil}, {4, 4}});
}

}  // namespace
}  // namespace gorvel::test
