// Arbitrary meshes through the clipper and the rasterizer, with small work areas that are spoilt afterwards.
//
// The sanitizers see the heap as one block, so stray writes into it are caught by checking the heap.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "tests/plugins/Gorvel3D/models.h"
#include "tests/support/heap_check.h"

namespace gorvel::test {
namespace {

// Writes the fault before aborting, so that the report tells which rule was broken.
void check(bool condition, std::string_view fault) {
    if (condition) return;
    std::cerr << fault << '\n';
    std::abort();
}

class Session {
public:
    explicit Session(FuzzedDataProvider& input) : input_(input) {}

    // First two runs on sound data, which must agree, then up to four more after damage to the
    // work areas or objects. What those return is ignored, since damaged data may be refused. The
    // heap check after the session judges them.
    void run() {
        std::vector<Mesh> meshes(upTo(3));
        for (Mesh& mesh : meshes) mesh = anyMesh();
        const Handle objects = stage_.objectsOf(meshes);
        const Handle textures = Machine::make(arrayOf({ripples(4, 2).form(), ripples(3, 5).form()}));

        const Handle result = stage_.run(objects, textures);
        check(!result.failed() && result != -1, "a sound run was refused");
        // A result of 0 is taken as a finished picture. Other results can come from the small work
        // areas, and records may then still be in use.
        if (result == 0) checkRecordsAreFree();
        const auto pixels = stage_.takePixels();
        // The second run starts from what the first left in the work areas, so a difference means
        // that old contents leaked into the result.
        check(stage_.run(objects, textures) == result && stage_.takePixels() == pixels,
              "a second run differs");

        for (size_t count = upTo(4); count > 0; --count) {
            const size_t lastField = fieldNumber(Stage::TextureRecords);
            // One number covers both lists. Up to lastField it picks a work area, and lastField +
            // 1 picks objects[0]. With no meshes the range ends at lastField, so no object is
            // looked up.
            const size_t choice = upTo(lastField + objects.size());
            spoil(choice <= lastField ? stage_.state[choice] : objects[choice - lastField - 1]);
            stage_.run(objects, textures);
        }
    }

private:
    size_t upTo(size_t most) { return input_.ConsumeIntegralInRange<size_t>(0, most); }

    // Mostly from a coarse grid round the view volume, where vertices meet and depths tie. Wild values are
    // kept off the scale at which a face is merely very tall, and so slow.
    float anyCoordinate() {
        constexpr float Wild[] = {NAN, INFINITY, -INFINITY, 1e30F, -1e30F, 1e-30F, 300, -300};
        const size_t choice = upTo(255);
        if (choice < std::size(Wild)) return Wild[choice];
        // Values 8 to 127 fall on a grid from -1.5 to 2 in steps of a half: 13 gives (5 - 3) / 2 =
        // 1. The rest spread finely from about -1.36 to 1.34.
        return choice < 128 ? (choice % 8 - 3.0F) / 2 : (choice - 192.0F) / 47;
    }

    Mesh anyMesh() {
        using b3d::PrimitiveType;
        Mesh mesh{std::vector<Vertex>(2 + upTo(10)), std::vector<int32_t>(upTo(48)),
                  input_.PickValueInArray(
                      {PrimitiveType::Polygon, PrimitiveType::IndexedTriangles, PrimitiveType::IndexedQuads}),
                  static_cast<int32_t>(upTo(4)) - 1};
        for (Vertex& vertex : mesh.vertices) {
            vertex.raster = {anyCoordinate(), anyCoordinate(), anyCoordinate(),
                             upTo(3) == 3 ? anyCoordinate() : 1};
            vertex.s = anyCoordinate();
            vertex.t = anyCoordinate();
            vertex.color = static_cast<uint32_t>(upTo(255) * 0x01030507);
        }
        // Must come before the indices are drawn, because clipping can change the number of
        // vertices that they are drawn against.
        if (input_.ConsumeBool()) clip(mesh);
        // The upper bound is included, so for n vertices the indices run from 0 to n.
        for (int32_t& index : mesh.indices) index = static_cast<int32_t>(upTo(mesh.vertices.size()));
        return mesh;
    }

    // Replaces the vertices by the clipped polygon, or leaves the mesh as it was if the primitive
    // fails or answers fewer than two. The flags are determined first, on the same object that is
    // then clipped.
    void clip(Mesh& mesh) {
        const size_t count = mesh.vertices.size();
        std::vector<Vertex> roomy = mesh.vertices;
        // Room for four vertices more than there are, as clipping can add some.
        roomy.resize(count + 4);
        const Handle vertices = Machine::make(wordsOf(roomy));
        call3d("b3dDetermineClipFlags", vertices, count);
        const Handle clipped = call3d("b3dClipPolygon", vertices, count, vertices.literal(), 1 << upTo(12));
        if (clipped.failed() || clipped.integer() < 2) return;
        mesh.vertices = vertices.elements<Vertex>();
        // Checked before the resize, which would otherwise extend a short array with blank
        // vertices and hide the fault.
        check(static_cast<size_t>(clipped.integer()) <= mesh.vertices.size(), "a polygon outgrew its array");
        mesh.vertices.resize(clipped.integer());
    }

    void checkRecordsAreFree() const {
        constexpr size_t Capacity = 2;
        constexpr size_t FreeCount = 4;
        for (const auto area : {Stage::Faces, Stage::Edges, Stage::Attributes}) {
            // The header counts the records that are free and those that there are. Once all have
            // been given back the two words are equal.
            const auto header = stage_.state[area].body<uint32_t>();
            check(header[FreeCount] == header[Capacity], "a finished run kept a record");
        }
    }

    void spoil(const Handle& array) {
        const auto words = array.body<uint32_t>();
        // Half of the time the word is among the first 21, where the header lies. The array must
        // hold at least one word, since size() - 1 would wrap for an empty one.
        uint32_t& word =
            words[upTo(input_.ConsumeBool() ? std::min<size_t>(20, words.size() - 1) : words.size() - 1)];
        // Another word of the same array is often a plausible index or count, which gets further
        // than noise. Otherwise the word moves by up to 32768 either way and may wrap.
        word =
            input_.ConsumeBool() ? words[upTo(words.size() - 1)] : word + input_.ConsumeIntegral<int16_t>();
    }

    FuzzedDataProvider& input_;
    // Each work area has room for at least one record. The sizes come from input_, which must
    // therefore be declared first.
    const Stage stage_{24, 16, {1 + upTo(40), 1 + upTo(80), 1 + upTo(200), 1 + upTo(80), 1 + upTo(60)}};
};

}  // namespace
}  // namespace gorvel::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gorvel::test;
    static const Machine machine;
    FuzzedDataProvider input{data, size};
    Session{input}.run();
    const std::string fault = heapFault();
    check(fault.empty(), fault);
    return 0;
}
