// Drawing a vertex buffer from an image, beside a program that makes the same calls directly.
#include <string>

#include "bench/B3DAcceleratorPlugin/mesh.h"
#include "bench/harness/suite.h"
#include "gorvel/oop.h"
#include "tests/support/wine/installation.h"
#include "tools/imagebuilder/image.h"

namespace gorvel::bench {
namespace {

using namespace builder;
using test::Installation;

constexpr int AnyRenderer = 3;
constexpr int IndexedTriangles = 5;
constexpr int HasNormals = 0x10;
constexpr int NoTexture = -1;

double secondsPerDrawing(int cells, const test::Outcome& outcome) {
    return std::stod(outcome.output) / 1000 / drawingsPerBatch(cells);
}

Expr ask(const std::string& name, const auto&... arguments) {
    return named("B3DAcceleratorPlugin", "primitive" + name, nil, arguments...).orStop();
}

// Direct3D may still be drawing until a pixel is read.
void finish(const std::string& api, const Expr& renderer) {
    ask("FinishRenderer", renderer);
    if (api == "OpenGL") return;
    constexpr int Store = 3;
    const Variable blit = instanceOf("BitBlt", {formOf(1, 1, 32), formOf(BufferSize, BufferSize, 32, nil),
                                                nil, Store, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, nil});
    blit.field(1).setField(0, ask("GetRendererSurfaceHandle", renderer));
    named("BitBltPlugin", "primitiveCopyBits", blit).orStop();
}

double drawFromImage(const std::string& api, int cells) {
    const Mesh mesh{cells};
    Image image;
    image.main([&] {
        const Variable renderer = ask("CreateRendererFlags", AnyRenderer, 0, 0, BufferSize, BufferSize);
        const Variable vertices = mesh.vertices;
        const Variable indices = mesh.indices;
        ask("ClearDepthBuffer", renderer);
        Variable best = MaxSmallInteger;
        forRange(1, BatchCount, [&](Expr) {
            const Variable start = milliseconds();
            forRange(1, mesh.drawings, [&](Expr) {
                ask("RenderVertexBuffer", renderer, IndexedTriangles, HasNormals, NoTexture, vertices,
                    mesh.vertexCount(), indices, mesh.indices.size());
            });
            finish(api, renderer);
            const Variable elapsed = milliseconds() - start;
            ifTrue(elapsed < best, [&] { best = elapsed; });
        });
        named("test_aid", "primitiveShow", best);
    });

    const Installation gorvel;
    gorvel.add("test_aid.dll");
    test::writeFile(gorvel / "Gorvel.ini", "[Global]\nB3DXUsesOpenGL=" + std::to_string(api == "OpenGL"));
    image.save(gorvel / "bench.image");
    return secondsPerDrawing(cells, gorvel.run({.arguments = {"bench.image"}}));
}

double drawDirectly(const std::string& api, int cells) {
    return secondsPerDrawing(
        cells, Installation{"bare_drawing.exe"}.run({.arguments = {api, std::to_string(cells)}}));
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    suite.useTestbed();
    for (const std::string api : {"Direct3D", "OpenGL"}) {
        for (const int cells : {8, 32}) {
            suite.add({.name = "accelerator/" + api + ", " + std::to_string(2 * cells * cells) + " triangles",
                       .ours = [=] { return drawFromImage(api, cells); },
                       .peerName = "the bare calls",
                       .peer = [=] { return drawDirectly(api, cells); },
                       .target = within(1.2),
                       .rounds = 3});
        }
    }
}

}  // namespace gorvel::bench
