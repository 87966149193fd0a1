// Drawing a vertex buffer from an image, beside a program that makes the same calls directly.
#include <map>
#include <string>
#include <vector>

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
// Now and then a whole run of either program is half as slow again, so a few would not do.
constexpr int Rounds = 11;

// Both programs must meet the same driver in the same condition.
const std::map<std::string, std::string> SteadyDriver{
    // Mesa allocates and frees scratch memory at each drawing. Where that happens to lie at the top of the
    // heap, the C library returns it to the system every time, and page faults double the cost of a large
    // mesh.
    {"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=0x10000000:glibc.malloc.mmap_threshold=0x1000000"},
    // With worker threads, a batch is mostly the wait for them to be given a processor.
    {"LP_NUM_THREADS", "0"},
    {"WINE_D3D_CONFIG", "csmt=0"}};

double secondsPerDrawing(const Installation& program, const std::vector<std::string>& arguments, int cells) {
    constexpr double MicrosecondsPerSecond = 1e6;
    const test::Outcome outcome = program.run({.arguments = arguments, .environment = SteadyDriver});
    return std::stod(outcome.output) / MicrosecondsPerSecond / drawingsPerBatch(cells);
}

Expr ask(const std::string& name, const auto&... arguments) {
    return named("B3DAcceleratorPlugin", "primitive" + name, nil, arguments...).orStop();
}

Expr lapTime() { return named("test_aid", "primitiveLapTime", nil).orStop(); }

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
            lapTime();
            forRange(1, mesh.drawings, [&](Expr) {
                ask("RenderVertexBuffer", renderer, IndexedTriangles, HasNormals, NoTexture, vertices,
                    mesh.vertexCount(), indices, mesh.indices.size());
            });
            finish(api, renderer);
            const Variable elapsed = lapTime();
            ifTrue(elapsed < best, [&] { best = elapsed; });
        });
        named("test_aid", "primitiveShow", best);
    });

    const Installation gorvel;
    gorvel.add("test_aid.dll");
    test::writeFile(gorvel / "Gorvel.ini", "[Global]\nB3DXUsesOpenGL=" + std::to_string(api == "OpenGL"));
    image.save(gorvel / "bench.image");
    return secondsPerDrawing(gorvel, {"bench.image"}, cells);
}

double drawDirectly(const std::string& api, int cells) {
    return secondsPerDrawing(Installation{"bare_drawing.exe"}, {api, std::to_string(cells)}, cells);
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
                       .rounds = Rounds});
        }
    }
}

}  // namespace gorvel::bench
