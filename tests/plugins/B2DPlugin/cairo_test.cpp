// Whole scenes against cairo. The two sample pixels at different places, so a band along the edges is left
// out.
#include <algorithm>

#include "scene.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/files.h"
#include "tests/support/utilities/pictures.h"
#include "tests/support/utilities/png.h"

namespace gorvel::test {
namespace {

constexpr int Width = 320;
constexpr int Height = 240;
// A pixel is compared only if the 5 by 5 pixels around it all belong to one region.
constexpr int Band = 2;

constexpr auto Polygon = Figure::Kind::Polygon;
constexpr auto Curves = Figure::Kind::Curves;
constexpr auto Oval = Figure::Kind::Oval;

const Integers Star{110, 10, 170, 220, 5, 85, 215, 85, 45, 220, 110, 10};
// Three points make one curve: start, control point, end. Each curve starts where the one before
// ended, so that point stands twice, and the last one returns to 170, 130.
const Integers Loops{170, 130, 420, -60, 290, 200, 290, 200, 200, 330, 190, 40, 190, 40, 60, 10, 170, 130};

// The fill of a scene's first figure decides how strictly the whole scene is compared, so the
// order of figures matters beyond what covers what.
const std::pair<const char*, Scene> Scenes[] = {
    {"areas",
     {{Oval, {-40, 100, 260, 280}, solid(Blue)},
      {Polygon, Star, solid(Red)},
      {Curves, Loops, solid(0xFFE0C020)},
      {Polygon, {-50, -20, 400, 12, -50, 30, -50, -20}, solid(Green)}}},
    {"borders",
     {{Oval, {20, 110, 280, 230}, solid(Blue), 7, 0xFFFFFFFF},
      {Polygon, Star, solid(Red), 6, Green},
      {Curves, Loops, {}, 7, 0xFFE0C020}}},
    {"gradients",
     {{Polygon, {0, 0, 320, 0, 320, 240, 0, 240, 0, 0}, {Paint::Kind::Linear, 0xFF40FFC0, 260, 60, -200, 80}},
      {Polygon, Star, {Paint::Kind::Linear, Red, 0, 30, 0, 170}},
      {Oval, {130, 40, 330, 220}, {Paint::Kind::Radial, 0xFFFFFF40, 220, 130, 90, 0}}}},
    {"bitmaps",
     {{Oval, {0, 0, 320, 240}, {Paint::Kind::Tiled, 0, 50, 20, 70, 30}},
      {Polygon, Star, {Paint::Kind::Clipped, 0, 60, 60, 100, 0}}}},
};

// A picture in which each fill and each border has a flat colour of its own.
Words regionsOf(Scene scene) {
    // An odd step keeps the multiples distinct in the low 24 bits even after they wrap. The third
    // is 0x142D7BD, whose carry vanishes in the alpha byte that is set anyway.
    constexpr uint32_t Contrast = 0x6B9D3F;
    uint32_t color = 0;
    const auto nextColor = [&] { return 0xFF000000 | (color += Contrast); };
    for (Figure& figure : scene) {
        if (figure.fill.kind != Paint::Kind::None) figure.fill = solid(nextColor());
        figure.borderColor = nextColor();
    }
    CairoCanvas canvas{Width, Height, true};
    canvas.draw(scene);
    return canvas.pixels;
}

// An edge may also pass just outside the picture.
bool isNearEdge(const Words& regions, int x, int y) {
    // This also keeps the window below within the picture: the greatest x that passes is 317,
    // whose last column is 319.
    if (x < Band || y < Band || x >= Width - Band || y >= Height - Band) return true;
    for (int row = y - Band; row <= y + Band; ++row)
        for (int column = x - Band; column <= x + Band; ++column)
            if (regions[row * Width + column] != regions[y * Width + x]) return true;
    return false;
}

GORVEL_MODULE_SUITE(Pictures, "B2DPlugin");

TEST_P(Pictures, AgreeWithCairoAwayFromTheEdgesAtEachLevel) {
    const ScratchDirectory pictures;
    for (const auto& [name, scene] : Scenes) {
        CairoCanvas cairo{Width, Height, true};
        cairo.draw(scene);
        writePng(pictures / (std::string{name} + "-cairo.png"), cairo.pixels, Width, Height);
        const Words regions = regionsOf(scene);
        // A scene that starts with a gradient or a bitmap gets 6 units more: at level 4 it may
        // differ by 21, a flat one by 15.
        const bool isFlat = scene.front().fill.kind == Paint::Kind::Solid;
        for (const int level : {1, 2, 4}) {
            Drawing drawing{Width, Height, level, 16384};
            const EngineScene added{drawing, scene};
            const Words pixels = drawing.render();
            writePng(pictures / (name + std::to_string(level) + ".png"), pixels, Width, Height);

            // Anti-aliasing loses less than one unit for each sub-pixel.
            const int tolerance = level * level - 1 + (isFlat ? 0 : 6);
            int compared = 0;
            for (int i = 0; i < Width * Height; ++i) {
                // The regions come from cairo's drawing of the recoloured scene, so the choice of
                // pixels does not depend on what the module drew.
                if (isNearEdge(regions, i % Width, i / Width)) continue;
                ++compared;
                ASSERT_LE(greatestChannelDifference(pixels[i], cairo.pixels[i]), tolerance)
                    << name << " at level " << level << ": " << i % Width << ", " << i / Width;
            }
            // Without this the test would pass if nearly all pixels were skipped. More than 38400
            // of the 76800 must have been compared.
            EXPECT_GT(compared, Width * Height / 2);
        }
    }
}

}  // namespace
}  // namespace gorvel::test
