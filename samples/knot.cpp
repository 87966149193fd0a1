// A lit, turning trefoil knot, by Gorvel3D. The mesh is made with the image; each frame transforms, lights
// and rasterizes a copy of it.
#include <cmath>
#include <numbers>

#include "gorvel/b3d_records.h"
#include "samples/scenes.h"

namespace gorvel::sample {

namespace {

using namespace b3d;

// ---- The model

constexpr int Rings = 160;
constexpr int Sides = 28;
constexpr int VertexCount = Rings * Sides;
// One quad starts at each vertex, as the mesh closes on itself both ways: 4480 vertices make 17920
// indices.
constexpr int IndexCount = 4 * VertexCount;
constexpr float TubeRadius = 0.56F;
constexpr float FullTurn = 2 * std::numbers::pi_v<float>;

Vector3 sum(float p, Vector3 a, float q, Vector3 b) {
    return {p * a.x + q * b.x, p * a.y + q * b.y, p * a.z + q * b.z};
}

// The cross product, scaled to length 1. Parallel arguments would divide by zero; the knot's
// direction always keeps a part in the x-y plane, so it is never parallel to the z axis that
// knotVertices passes with it.
Vector3 perpendicularTo(Vector3 a, Vector3 b) {
    const Vector3 cross{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    return sum(1 / std::hypot(cross.x, cross.y, cross.z), cross, 0, {});
}

// Periodic in ring, so -1 and 160, which knotVertices asks for, need no wrapping.
Vector3 centreOfRing(int ring) {
    const float t = FullTurn * static_cast<float>(ring) / Rings;
    return {std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t), -1.1F * std::sin(3 * t)};
}

Literal knotVertices() {
    std::vector<B3DPrimitiveVertex> vertices;
    for (int ring = 0; ring < Rings; ++ring) {
        // The direction of the tube here, taken from the neighbours on either side.
        const Vector3 along = sum(1, centreOfRing(ring + 1), -1, centreOfRing(ring - 1));
        const Vector3 across = perpendicularTo(along, {0, 0, 1});
        const Vector3 up = perpendicularTo(along, across);
        for (int side = 0; side < Sides; ++side) {
            const float angle = FullTurn * static_cast<float>(side) / Sides;
            B3DPrimitiveVertex& vertex = vertices.emplace_back();
            // Across and up are perpendicular and of length 1, so this has length 1 too, and
            // serves as both the normal and the way out from the centre.
            vertex.normal = sum(std::cos(angle), across, std::sin(angle), up);
            vertex.position = sum(1, centreOfRing(ring), TubeRadius, vertex.normal);
            // Amber at both ends hides the seam where the last ring meets the first.
            vertex.color =
                blend({Amber, Coral, Violet, Teal, Teal, Violet, Coral, Amber, Amber}, double(ring) / Rings);
        }
    }
    return wordObject("WordArray", vertices);
}

Literal knotQuads() {
    // Counts from 1, and wraps: ring 160 is ring 0 again, so vertexAt(160, 0) is 1.
    const auto vertexAt = [](int ring, int side) { return ring % Rings * Sides + side % Sides + 1; };
    std::vector<int32_t> indices;
    for (int ring = 0; ring < Rings; ++ring)
        for (int side = 0; side < Sides; ++side)
            indices.insert(indices.end(), {vertexAt(ring, side), vertexAt(ring + 1, side),
                                           vertexAt(ring + 1, side + 1), vertexAt(ring, side + 1)});
    return indices;
}

// ---- The camera and the lights

// From this far, the knot stays in view however it turns, and needs no clipping.
constexpr double Distance = 14;
// Written row by row, with w = -z. Depth becomes 2 - 24 / d at distance d, so -1 to 1 spans
// distances 8 to 24; the knot, which reaches 3.56 from its centre, lies between 10.44 and 17.56.
constexpr Matrix Lens{3.7F, 0, 0, 0, 0, 3.7F, 0, 0, 0, 0, -2, -24, 0, 0, -1, 0};

constexpr uint32_t Shading =
    B3D_VB_HAS_NORMALS | B3D_VB_TRACK_AMBIENT | B3D_VB_TRACK_DIFFUSE | B3D_VB_TWO_SIDED | B3D_VB_LOCAL_VIEWER;
// The empty ambient and diffuse colours are not missed, as the TRACK flags take both from the
// vertices.
constexpr B3DMaterial Glaze{{}, {}, {1, 1, 1, 1}, {}, 28};

Literal lightFrom(Vector3 direction, b3d::Color ambient, b3d::Color diffuse, b3d::Color specular) {
    B3DLight light{};
    // Stored as given, so callers pass vectors of length 1.
    light.direction = direction;
    light.ambient = ambient;
    light.diffuse = diffuse;
    light.specular = specular;
    light.flags = B3D_LIGHT_DIRECTIONAL | B3D_LIGHT_AMBIENT | B3D_LIGHT_DIFFUSE | B3D_LIGHT_SPECULAR;
    return wordObject("WordArray", std::array{light});
}

// A warm one from above, and a cool one from below.
Literal lights() {
    return arrayOf({
        lightFrom({-0.48F, 0.64F, 0.6F}, {0.38F, 0.26F, 0.38F, 1}, {0.72F, 0.78F, 0.66F, 1},
                  {0.5F, 0.48F, 0.44F, 1}),
        lightFrom({0.8F, -0.6F, 0}, {}, {0.2F, 0.24F, 0.42F, 1}, {0.08F, 0.12F, 0.2F, 1}),
    });
}

// ---- Drawing

Expr engine(std::string_view primitiveName, const Expr& receiver, const auto&... arguments) {
    return named("Gorvel3D", primitiveName, receiver, arguments...).orStop();
}

// Turns about the y axis, tilts about the x axis, and steps back.
Expr placement(const Expr& turn, const Expr& tilt) {
    const Variable sinY = sine(turn), cosY = cosine(turn), sinX = sine(tilt), cosX = cosine(tilt);
    const Expr rows[3][4] = {{cosY, 0.0, sinY, 0.0},
                             {sinX * sinY, cosX, -sinX * cosY, 0.0},
                             {-cosX * sinY, sinX, cosX * cosY, -Distance}};
    // Twelve elements are written below; the last row stays that of the identity.
    const Variable matrix = IdentityMatrix;
    int index = 0;
    for (const auto& row : rows)
        for (const Expr& element : row)
            named("FloatArrayPlugin", "primitiveAtPut", matrix, ++index, element).orStop();
    return matrix;
}

// The rasterizer allocates nothing: the image gives it room for faces, edges, attributes, the active and the
// added edges, the fill list, objects and textures.
Expr rasterizerOn(const Canvas& canvas) {
    // Room for one object and no textures: what render passes to b3dStartRasterizer must fit this.
    constexpr size_t WorkAreaWords[] = {40000, 40000, 40000, 4000, 4000, 4, 1, 0};
    std::vector<Expr> fields;
    for (const size_t words : WorkAreaWords) fields.emplace_back(zeroWords(words));
    const Variable span = newObject("WordArray", canvas.bounds().width);
    fields.push_back(span);
    // The blitter's source is this same span, so pixels that the rasterizer leaves there reach the
    // canvas. The span is as wide as the canvas, at one word a pixel.
    fields.push_back(canvas.rowBlitter(span, Rule::Replace));
    return engine("b3dInitializeRasterizerState", newArrayOf(fields));
}

void render(const Canvas& canvas, const Expr& modelView) {
    constexpr size_t ObjectWords =
        37 + 16 * VertexCount + 6 * (IndexCount / 4);  // header, vertices and faces
    constexpr int NoTexture = 0;
    // Transforming and shading write into the vertices, so each frame needs the untouched mesh
    // again.
    const Variable vertices = Expr{knotVertices()}.send("copy");
    engine("b3dTransformVertexBuffer", nil, vertices, VertexCount, modelView, Lens, Shading);
    // After the transform, because the lights are given in the camera's space and need the turned
    // normals.
    engine("b3dShadeVertexBuffer", nil, vertices, VertexCount, lights(),
           wordObject("WordArray", std::array{Glaze}), Shading);

    const Area all = canvas.bounds();
    const Expr viewport = newArrayOf({pointOf(0, 0), all.width.send("@", all.height)});
    const Variable object =
        engine("b3dInitPrimitiveObject", nil, zeroWords(ObjectWords), PrimitiveType::IndexedQuads, vertices,
               VertexCount, knotQuads(), IndexCount, viewport, NoTexture);
    // Removes what the last frame left; outside the knot the canvas stays clear, and the wash
    // shows through the warp.
    canvas.fill(all, plain(Clear));
    engine("b3dStartRasterizer", nil, rasterizerOn(canvas), newArrayOf({object}), arrayOf({}));
}

}  // namespace

Function defineKnot(Image& image, const Studio& studio) {
    const Canvas large{image};
    const auto draw = [&] {
        const Area area = studio.screen.clip();
        studio.pen.wash(studio.pen.radialGradient({0xFF3C3470, 0xFF242850, 0xFF151930}, area.at(0.5, 0.5),
                                                  area.width * 0.65));

        // Rendered at twice its size and warped down, the knot has smooth edges.
        const Variable side = area.width.send("min:", area.height);
        // A new Form is made just when the scene's size changes. For a side of 300 it is 600
        // square, so the warp's 2 by 2 samples take in each source pixel about once.
        large.resize(side * 2, side * 2);
        render(large, placement(studio.time * 0.5 + studio.leanX * 1.5, studio.leanY * 1.2));
        const Variable last = side * 2 - 1;
        const Area square{area.left + (area.width - side).div(2), area.top + (area.height - side).div(2),
                          side, side};
        studio.screen.warp(square, large.form(), {{{0, 0}, {0, last}, {last, last}, {last, 0}}},
                           Rule::Overlay);
    };
    return {image, "drawKnot", draw};
}

}  // namespace gorvel::sample
