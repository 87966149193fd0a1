// The image's side of the software 3D engine, for its tests, its fuzz target and its benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gorvel/b3d_records.h"
#include "plugins/Gorvel3D/state_fields.h"
#include "tests/support/machine.h"

namespace gorvel::test {

using Vertex = b3d::B3DPrimitiveVertex;

// Puts nil in the receiver's place, ahead of the arguments.
template <class... Arguments>
Handle call3d(std::string_view primitive, const Arguments&... arguments) {
    return Machine::callIn("Gorvel3D", primitive, nil, arguments...);
}

template <class Record>
Literal wordsOf(const std::vector<Record>& records) {
    return wordObject("WordArray", records);
}

template <class Record>
Literal wordsOfOne(const Record& record) {
    return wordsOf(std::vector{record});
}

// Indices count vertices from 1, since 0 names the dummy. The texture index counts from 1 as well,
// and 0 leaves the mesh without a texture.
struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<int32_t> indices;
    b3d::PrimitiveType type = b3d::PrimitiveType::IndexedTriangles;
    int32_t textureIndex = 0;
};

struct Texture {
    int32_t width, height;
    std::vector<uint32_t> texels;

    Literal form() const { return instanceOf("Texture", {texels, width, height, 32, nil, true, false, 0}); }
};

// How many records or entries each work area has room for.
struct Room {
    // The defaults are ample for the small scenes here; tests that want an area to run out lower
    // one of them.
    size_t faces = 500, edges = 1000, attributes = 3000, activeEdges = 1000, addedEdges = 500;
};

// A rasterizer's state object, which draws into a Form of its own.
class Stage {
public:
    using Field = soft3d::StateField;
    using enum soft3d::StateField;
    static constexpr size_t MostObjects = 16;
    static constexpr size_t MostTextures = 4;

    // The form is built from width and height, so these two must stay declared before it: members
    // are initialized in the order of their declaration.
    Stage(int32_t columns, int32_t rows, const Room& room = {})
        : width(columns), height(rows), form(Machine::make(formOf(width, height, 32))) {
        constexpr int CopyRule = 3;
        // One array is both the state's span buffer and the bits of the blitter's one-line source
        // form, so a line written to the buffer is what BitBlt copies.
        const Handle span = Machine::make(zeroWords(width));
        const Literal bitBlt = instanceOf("BitBlt", {form, formOf(width, 1, 32, span), nil, CopyRule, 0, 0, 0,
                                                     1, 0, 0, 0, 0, width, height, nil});
        // The order is that of StateField. Each area has its header and then its records: 20 words
        // for a face, 11 for an edge, 4 for an attribute and one for an entry in either edge
        // table.
        state = Machine::make(arrayOf({zeroWords(6 + 20 * room.faces), zeroWords(6 + 11 * room.edges),
                                       zeroWords(6 + 4 * room.attributes), zeroWords(32 + room.activeEdges),
                                       zeroWords(5 + room.addedEdges), zeroWords(4), zeroWords(MostObjects),
                                       zeroWords(11 * MostTextures), span, bitBlt}));
        // The headers hold the areas' own addresses, so they can be written only after the arrays
        // exist.
        stamp();
    }

    Handle stamp() const { return Machine::callIn("Gorvel3D", "b3dInitializeRasterizerState", state); }

    Literal viewport() const { return instanceOf("Rectangle", {pointOf(0, 0), pointOf(width, height)}); }

    // A vertex whose raster position is projected to this place in the window.
    Vertex vertexAt(double x, double y, double z, uint32_t color, double w = 1) const {
        // Undoes the viewport's mapping. In a window 32 wide, x 10.5 gives 11 * 2 / 32 - 1 =
        // -0.3125, and y is turned round because it grows downwards. The factor w disappears again
        // when the projection divides by it.
        Vertex vertex{};
        vertex.raster = {static_cast<float>(((x + 0.5) * 2 / width - 1) * w),
                         static_cast<float>((1 - (y + 0.5) * 2 / height) * w), static_cast<float>(z * w),
                         static_cast<float>(w)};
        vertex.color = color;
        return vertex;
    }

    static Literal arrayFor(const Mesh& mesh) {
        // The 37 words are the header and the dummy. Each vertex takes 16 words, and 3 more cover
        // a polygon's faces, which are fewer than its corners. Two words an index are enough for
        // quads, where four indices make two faces of three words.
        return zeroWords(37 + 19 * mesh.vertices.size() + 2 * mesh.indices.size());
    }

    Handle objectOf(const Mesh& mesh) const {
        return call3d("b3dInitPrimitiveObject", arrayFor(mesh), mesh.type, wordsOf(mesh.vertices),
                      mesh.vertices.size(), mesh.indices, mesh.indices.size(), viewport(), mesh.textureIndex);
    }

    // Builds a new object for each mesh, even for equal ones, because a run refuses an object that
    // is listed twice.
    Handle objectsOf(const std::vector<Mesh>& meshes) const {
        Literals objects;
        for (const Mesh& mesh : meshes) objects.emplace_back(objectOf(mesh));
        return Machine::make(arrayOf(objects));
    }

    // Answers 0 for a finished run, a positive code when an area is too small, -1 when an area or
    // object is corrupt, and failure when the arguments are refused.
    Handle run(const Literal& objects, const Literal& textures = arrayOf({})) const {
        return call3d("b3dStartRasterizer", state, objects, textures);
    }

    // What has been drawn since this was last asked.
    std::vector<uint32_t> takePixels() const {
        // The copy must be taken before the loop clears the form.
        std::vector<uint32_t> pixels = form[0].elements<uint32_t>();
        for (uint32_t& pixel : form[0].body<uint32_t>()) pixel = 0;
        return pixels;
    }

    const int32_t width, height;
    const Handle form;
    Handle state;
};

}  // namespace gorvel::test
