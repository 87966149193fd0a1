// Scenes against cairo's image back end. Our side counts everything from initialising the work buffer to the
// last row that BitBltPlugin copies. Level 1 meets cairo without anti-aliasing, and level 4 its default.
#include <random>

#include "bench/harness/suite.h"
#include "tests/plugins/B2DPlugin/scene.h"

namespace gorvel::bench {
namespace {

using namespace test;

// Times whole scenes drawn by the engine against the same scenes drawn by cairo. declareBenchmarks
// builds the scenes once and pairs the two drawing functions over each scene and level. Both
// functions prepare their canvas and shapes before the timed loop, so only the drawing itself is
// measured.
constexpr int Width = 1024;
constexpr int Height = 768;

// The box is the whole canvas, so the oval covers about 79 % of the pixels (pi / 4) and the paint
// is asked for nearly everywhere.
Scene largeOval(Paint paint) { return {{Figure::Kind::Oval, {0, 0, Width, Height}, paint}}; }

// 250 blobs of four curves each.
Scene thousandCurves() {
    // The seed is fixed, so each run draws the same blobs.
    std::mt19937 random{1};
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    Scene scene;
    for (int i = 0; i < 250; ++i) {
        const int x = below(Width);
        const int y = below(Height);
        // Each side lies 10 to 79 pixels from the centre. A blob centred near an edge therefore
        // reaches past the canvas: x = 0 can give left = -79.
        const int left = x - 10 - below(70);
        const int right = x + 10 + below(70);
        const int top = y - 10 - below(70);
        const int bottom = y + 10 + below(70);
        // The points go in threes, start, control and end. Each curve starts where the one before
        // ended, and the last ends at (left, y), which closes the outline.
        scene.push_back({Figure::Kind::Curves,
                         {left,  y, left,  top,    x, top,    x, top,    right, top,    right, y,
                          right, y, right, bottom, x, bottom, x, bottom, left,  bottom, left,  y},
                         solid(0xFF000000 | below(1 << 24))});
    }
    return scene;
}

void drawWithEngine(benchmark::State& state, const Scene& scene, int level) {
    const Machine machine{Drawing::Module};
    const Drawing drawing{Width, Height, level, 65536};
    const EngineScene shapes{drawing, scene};
    const Handle clip = Machine::make(rectangleOf(0, 0, Width, Height));
    for (auto _ : state) {
        // The buffer starts afresh for each frame, so the clip and the shapes have to be given
        // again after this call and before RenderImage.
        drawing.call("InitializeBuffer", drawing.buffer());
        drawing.call("SetClipRect", clip);
        shapes.replay();
        if (drawing.call("RenderImage", drawing.edgeExport, drawing.fillExport) != 0)
            throw std::logic_error("the engine stopped");
    }
}

void drawWithCairo(benchmark::State& state, const Scene& scene, int level) {
    CairoCanvas canvas{Width, Height, level > 1};
    for (auto _ : state) canvas.draw(scene);
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    const std::pair<std::string, Scene> scenes[] = {
        {"solid", largeOval(solid(Red))},
        {"linear gradient", largeOval({Paint::Kind::Linear, Green, 100, 100, 800, 500})},
        {"radial gradient", largeOval({Paint::Kind::Radial, Green, 500, 400, 450, 0})},
        {"tiled bitmap", largeOval({Paint::Kind::Tiled, 0, 0, 0, TextureSide, 0})},
        {"turned bitmap", largeOval({Paint::Kind::Tiled, 0, 0, 0, 90, 40})},
        {"1,000 curves", thousandCurves()},
    };
    std::vector<Comparison> comparisons;
    for (const int level : {1, 4}) {
        for (const auto& [name, scene] : scenes) {
            const auto measure = [&, &scene = scene](auto draw) {
                // This lambda copies the scene and the level, so it stays valid after the array
                // and the loop variables are gone.
                return loop([=](benchmark::State& state) { draw(state, scene, level); });
            };
            comparisons.push_back({"b2d/" + name + ", level " + std::to_string(level),
                                   measure(drawWithEngine), "cairo", measure(drawWithCairo)});
        }
    }
    suite.addGroup("b2d/scenes", within(1.5), comparisons);
}

}  // namespace gorvel::bench
