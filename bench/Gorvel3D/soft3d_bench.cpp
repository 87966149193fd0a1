// A whole frame of the software 3D engine, from the mesh to the pixels, beside Mesa's llvmpipe on one thread.
//
// Both clear the frame, and draw five interlocking rings of 2,000 triangles each, lit and with a filtered
// texture. Neither culls back faces.
#include <GL/osmesa.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "bench/harness/suite.h"
#include "tests/plugins/Gorvel3D/models.h"

namespace gorvel::bench {
namespace {

using namespace test;

// Renders the same Scene with the plugin's engine and with OpenGL on llvmpipe. In each frame,
// drawOurs transforms and lights the rings one by one and then rasterizes them together.
// drawWithLlvmpipe sets its state once and gives OpenGL a matrix and a draw call for each ring,
// ending in its own pixel array.
constexpr int32_t Width = 640;
constexpr int32_t Height = 480;

struct Scene {
    // 50 * 20 patches of two triangles each make the 2,000.
    Mesh ring = torus(50, 20, 0xFFFFFFFF, 1);
    Texture texture = ripples(256, 256);
    std::array<b3d::Matrix, 5> placements{
        placement(0.2F, {-1.3F, 0.7F, -4.6F}), placement(-0.5F, {1.3F, 0.7F, -4.8F}),
        placement(0.9F, {0, 0, -4.2F}), placement(-0.3F, {-1.3F, -0.8F, -4.9F}),
        placement(0.4F, {1.3F, -0.8F, -4.7F})};
};

void drawOurs(benchmark::State& state) {
    const Machine machine;
    const Scene scene;
    const Mesh& ring = scene.ring;
    const Stage stage{Width, Height, {2000, 4000, 12000, 4000, 2000}};
    const Handle vertices = Machine::make(wordsOf(ring.vertices));
    const Handle indices = Machine::make(ring.indices);
    const Handle textures = Machine::make(arrayOf({scene.texture.form()}));
    const Handle objects = Machine::make(arrayOf(Literals(scene.placements.size(), Stage::arrayFor(ring))));
    for (auto _ : state) {
        std::ranges::fill(stage.form[0].body<uint32_t>(), 0);
        for (size_t i = 0; i < scene.placements.size(); ++i) {
            // One vertex array serves all the rings and is transformed in place, so it gets the
            // untouched vertices back each time. Otherwise a ring would start from the placement
            // of the one before.
            std::ranges::copy(ring.vertices, vertices.body<Vertex>().begin());
            transformAndLight(vertices, scene.placements[i]);
            call3d("b3dInitPrimitiveObject", objects[i], ring.type, vertices, ring.vertices.size(), indices,
                   ring.indices.size(), stage.viewport(), ring.textureIndex);
        }
        // All the rings are rasterized in one run, so this comes only after every object has been
        // set up.
        if (stage.run(objects, textures) != 0) throw std::runtime_error{"the rasterizer stopped"};
    }
}

void setUpOpenGl(const Scene& scene) {
    for (const GLenum feature : {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_COLOR_MATERIAL, GL_TEXTURE_2D})
        glEnable(feature);

    const b3d::B3DLight light = sunlight();
    // A fourth component of 0 makes the light directional. OpenGL transforms it by the model-view
    // matrix of the moment, which is still the identity here, so the rings' placements do not turn
    // the light.
    const b3d::Vector4 direction{light.direction.x, light.direction.y, light.direction.z, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, &direction.x);
    glLightfv(GL_LIGHT0, GL_AMBIENT, &light.ambient.red);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, &light.diffuse.red);

    const auto& [width, height, texels] = scene.texture;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    // The default filter expects mipmaps. As only level 0 is loaded, the texture would be
    // incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    const Vertex& first = scene.ring.vertices.front();
    for (const GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY})
        glEnableClientState(array);
    // OpenGL keeps these addresses and reads the vertices at each draw, so the scene must outlive
    // the drawing and its vertex vector must not grow.
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &first.position);
    glNormalPointer(GL_FLOAT, sizeof(Vertex), &first.normal);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &first.s);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &first.color);

    glMatrixMode(GL_PROJECTION);
    // The matrices are stored by rows, while OpenGL's plain load expects columns.
    glLoadTransposeMatrixf(Camera.data());
    // This mode stays selected, so the loads in drawFrame replace the model-view matrix.
    glMatrixMode(GL_MODELVIEW);
}

void drawWithLlvmpipe(benchmark::State& state) {
    // Both variables have to be set before the context is created, as the driver reads them while
    // starting.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LP_NUM_THREADS", "0", 1);  // none but the caller's
    // The context draws into this vector, which is declared first and so is destroyed after the
    // context.
    std::vector<uint32_t> pixels(Width * Height);
    const std::unique_ptr<osmesa_context, decltype(&OSMesaDestroyContext)> context{
        OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr), OSMesaDestroyContext};
    if (!OSMesaMakeCurrent(context.get(), pixels.data(), GL_UNSIGNED_BYTE, Width, Height) ||
        !std::string_view{reinterpret_cast<const char*>(glGetString(GL_RENDERER))}.starts_with("llvmpipe"))
        throw std::runtime_error{"llvmpipe is not available"};

    Scene scene;
    // The plugin counts vertices from 1 and OpenGL from 0. This changes only this function's own
    // scene.
    for (int32_t& index : scene.ring.indices) --index;
    setUpOpenGl(scene);
    const auto drawFrame = [&scene, &indices = scene.ring.indices] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const b3d::Matrix& modelView : scene.placements) {
            glLoadTransposeMatrixf(modelView.data());
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                           indices.data());
        }
        // Without waiting here, the loop could time the queuing of commands instead of the
        // drawing.
        glFinish();
    };
    drawFrame();  // compiles the shaders
    // Untouched pixels stay 0, the clear colour. More than 230,400 of them among 307,200 means
    // that the rings are missing or too small, and the comparison would be worthless.
    if (std::ranges::count(pixels, 0) > Width * Height * 3 / 4)
        throw std::runtime_error{"llvmpipe drew too little"};
    for (auto _ : state) drawFrame();
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    constexpr int Frames = 10;
    suite.add({"soft3d/lit and textured frame", loop(drawOurs, Frames), "llvmpipe",
               loop(drawWithLlvmpipe, Frames), within(2)});
}

}  // namespace gorvel::bench
