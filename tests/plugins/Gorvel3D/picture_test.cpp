// What the rasterizer draws, against a depth buffer and against a plain model of the span drawers.
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include "engine_test.h"
#include "models.h"
#include "tests/support/utilities/files.h"
#include "tests/support/utilities/png.h"

namespace gorvel::test {
namespace {

// The engine draws scenes through a Stage, and two models check its pixels. DepthBuffer draws the
// same meshes triangle by triangle and is compared with a tolerance, away from edges only;
// modelSpan repeats the arithmetic of one span and has to match exactly. DepthBuffer needs
// vertices with raster coordinates and final colours, which come from Stage::vertexAt or from
// placed, while modelSpan starts from vertices that the run itself has projected. One test
// compares the engine only with itself, after its arrays have been replaced.
constexpr int32_t Width = 256;
constexpr int32_t Height = 192;

// A sliver that is thinner than a pixel can slip between the model's samples, which then see no edge there.
constexpr double SliverShare = 0.0005;

// Channel 0 is the lowest byte, blue, and channel 3 is alpha.
int channelOf(uint32_t color, int channel) { return static_cast<int>(color >> 8 * channel & 255); }

int difference(uint32_t a, uint32_t b) {
    int greatest = 0;
    for (int channel = 0; channel < 4; ++channel)
        greatest = std::max(greatest, std::abs(channelOf(a, channel) - channelOf(b, channel)));
    return greatest;
}

uint32_t texelAt(const Texture& texture, int column, int row) {
    // The second remainder brings negative indices into range: for a size of 8, -1 becomes 7. A
    // size of 0 is not allowed.
    const auto wrapped = [](int index, int size) { return (index % size + size) % size; };
    return texture.texels[wrapped(row, texture.height) * texture.width + wrapped(column, texture.width)];
}

// Tries each triangle at every pixel of its bounding box.
class DepthBuffer {
public:
    DepthBuffer(const std::vector<Mesh>& meshes, const std::vector<Texture>& textures) {
        for (const Mesh& mesh : meshes) {
            for (size_t first = 0; first < mesh.indices.size(); first += 3) {
                // Indices into the vertices and the textures count from 1, and a texture index of
                // 0 means none.
                const auto corner = [&](size_t i) { return mesh.vertices[mesh.indices[first + i] - 1]; };
                draw({corner(0), corner(1), corner(2)}, mesh,
                     mesh.textureIndex ? &textures[mesh.textureIndex - 1] : nullptr);
            }
        }
    }

    // Whether one surface covers all the pixels round this one, without a step in colour.
    bool isAwayFromEdges(int x, int y) const {
        // The 5 by 5 block round the pixel must lie inside the window, or the loops below would
        // read beyond the rows.
        constexpr int Reach = 2;
        if (x < Reach || y < Reach || x >= Width - Reach || y >= Height - Reach) return false;
        const Sample& here = samples_[y * Width + x];
        for (int row = y - Reach; row <= y + Reach; ++row) {
            for (int column = x - Reach; column <= x + Reach; ++column) {
                const Sample& there = samples_[row * Width + column];
                // Comparing meshes and not triangles keeps the seams inside a mesh in the
                // comparison. The limit on colour finds the places where a mesh passes in front of
                // itself. Pixels that nothing covers have no mesh in common, so open background is
                // compared as well.
                if (there.mesh != here.mesh ||
                    difference(pixels[row * Width + column], pixels[y * Width + x]) > 40)
                    return false;
            }
        }
        return true;
    }

    // A pixel that nothing covers stays 0, which no drawn pixel can be, since colorFrom sets the
    // alpha byte.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(Width * Height);

private:
    struct Sample {
        double depth = INFINITY;
        // Points into the meshes given to the constructor, and is only compared, never followed.
        const Mesh* mesh = nullptr;
    };

    void draw(const std::array<Vertex, 3>& corners, const Mesh& mesh, const Texture* texture) {
        std::array<double, 3> xs{};
        std::array<double, 3> ys{};
        for (size_t i = 0; i < 3; ++i) {
            // Goes from -1..1 to pixels, with whole numbers at the pixel centres: x / w = 0
            // becomes 127.5, midway between columns 127 and 128. The y axis is turned over, as
            // rows count downwards.
            xs[i] = (1 + corners[i].raster.x / corners[i].raster.w) * Width / 2 - 0.5;
            ys[i] = (1 - corners[i].raster.y / corners[i].raster.w) * Height / 2 - 0.5;
        }
        // Twice the area, with a sign that depends on the winding. The weights are divided by it,
        // so they are positive inside a triangle of either winding.
        const double area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
        for (int y = std::max<int>(std::ranges::min(ys), 0);
             y < std::min<int>(std::ranges::max(ys) + 1, Height); ++y) {
            for (int x = std::max<int>(std::ranges::min(xs), 0);
                 x < std::min<int>(std::ranges::max(xs) + 1, Width); ++x) {
                const auto weight = [&](size_t a, size_t b) {
                    // A sample is taken at x but half a line below y; SpanStart adds the same
                    // half.
                    return ((xs[a] - x) * (ys[b] - y - 0.5) - (xs[b] - x) * (ys[a] - y - 0.5)) / area;
                };
                // Each corner's weight comes from the edge between the other two, and the three
                // add up to 1.
                const std::array weights{weight(1, 2), weight(2, 0), weight(0, 1)};
                const auto mix = [&](auto value) {
                    return weights[0] * value(corners[0]) + weights[1] * value(corners[1]) +
                           weights[2] * value(corners[2]);
                };
                const double depth = mix([](const Vertex& v) { return v.raster.z / v.raster.w; });
                // The negated comparison also turns away a depth that is not a number, and of two
                // equal depths it keeps the one drawn first.
                if (std::ranges::min(weights) < 0 || !(depth < samples_[y * Width + x].depth)) continue;
                samples_[y * Width + x] = {depth, &mesh};
                pixels[y * Width + x] = colorFrom(mix, texture);
            }
        }
    }

    static uint32_t colorFrom(auto mix, const Texture* texture) {
        // Only 1/w, s/w and t/w change evenly across the window, so they are mixed and then
        // divided. Halfway between a corner with w = 1, s = 0 and one with w = 3, s = 1, w is 1.5
        // and s is 0.25, not 0.5.
        const double w = 1 / mix([](const Vertex& v) { return 1 / v.raster.w; });
        const double s = w * mix([](const Vertex& v) { return v.s / v.raster.w; });
        const double t = w * mix([](const Vertex& v) { return v.t / v.raster.w; });
        const uint32_t texel =
            texture ? texelAt(*texture, std::lround(s * texture->width), std::lround(t * texture->height))
                    : 0;
        uint32_t color = 0xFF000000;
        for (int channel = 0; channel < 3; ++channel) {
            // Colours are mixed without regard to w. On a texture only 16 levels of light count,
            // and the brightest is 15/16: a level of 255 turns a texel of 255 into 239.
            const double level = mix([channel](const Vertex& v) { return channelOf(v.color, channel); });
            color |= static_cast<uint32_t>(texture ? std::floor(level / 16) * channelOf(texel, channel) / 16
                                                   : level)
                     << 8 * channel;
        }
        return color;
    }

    std::vector<Sample> samples_ = std::vector<Sample>(Width * Height);
};

struct Pictures : EngineTest {
    const Stage stage{Width, Height};

    // Answers the mesh with the vertices as the engine has transformed and lit them, so the engine
    // and DepthBuffer start from the same numbers.
    static Mesh placed(Mesh mesh, const b3d::Matrix& modelView) {
        const Handle vertices = make(wordsOf(mesh.vertices));
        transformAndLight(vertices, modelView);
        mesh.vertices = vertices.elements<Vertex>();
        return mesh;
    }

    static std::vector<Mesh> ringsOnAFloor() {
        Mesh floor{{}, {1, 2, 3, 3, 4, 1}, b3d::PrimitiveType::IndexedTriangles, 2};
        // s and t run from -1 to 1 across the floor, so the texture repeats and negative
        // coordinates are used.
        for (const auto& [x, y] : {std::pair{-3.0F, -2.5F}, {3.0F, -2.5F}, {3.0F, 2.5F}, {-3.0F, 2.5F}})
            floor.vertices.push_back({{x, y, 0}, {0, 0, 1}, x / 3, y / 3, {}, 0xFFFFFFFF, 0, 0, 0});
        return {placed(torus(20, 10, 0xFFFFFFFF, 1), placement(0.3F, {-0.7F, 0.1F, -4})),
                placed(floor, placement(-1.1F, {0, -0.8F, -5})),
                placed(torus(16, 8, 0xFFFF8020), placement(-0.9F, {0.8F, 0.2F, -4.2F}))};
    }

    // Draws, and answers the share of the pixels away from edges that are not as a depth buffer has them.
    double errorOf(const std::vector<Mesh>& meshes, const std::vector<Texture>& textures,
                   int tolerance) const {
        Literals forms;
        for (const Texture& texture : textures) forms.push_back(texture.form());
        EXPECT_EQ(stage.run(stage.objectsOf(meshes), arrayOf(forms)), 0);
        std::vector<uint32_t> pixels = stage.takePixels();
        const DepthBuffer model{meshes, textures};
        double compared = 0;
        double wrong = 0;
        for (int i = 0; i < Width * Height; ++i) {
            if (!model.isAwayFromEdges(i % Width, i / Width)) continue;
            ++compared;
            wrong += difference(pixels[i], model.pixels[i]) > tolerance;
        }
        // The share means little if few pixels were compared. With none at all the answer is not a
        // number, which fails the callers' EXPECT_LT as well.
        EXPECT_GT(compared, Width * Height / 2);
        pixels.insert(pixels.end(), model.pixels.begin(), model.pixels.end());
        writePng(scratch / "ours-above-model.png", pixels, Width, 2 * Height);
        return wrong / compared;
    }

    ScratchDirectory scratch;
};
GORVEL_RUN_BOTH_WAYS(Pictures);

TEST_P(Pictures, TrianglesThatCutThroughEachOtherAgreeWithADepthBuffer) {
    for (int round = 0; round < (collectsAtEveryAllocation() ? 1 : 12); ++round) {
        std::vector<Mesh> meshes(2 + round);
        // Each triangle is a mesh of its own, so that isAwayFromEdges sees a border wherever two
        // of them cut through each other, even if their colours are alike. The corners reach 40
        // pixels beyond the window on every side.
        for (Mesh& mesh : meshes) {
            const auto color = static_cast<uint32_t>(random());
            mesh.indices = {1, 2, 3};
            for (int corner = 0; corner < 3; ++corner)
                mesh.vertices.push_back(stage.vertexAt(between(-40, Width + 40), between(-40, Height + 40),
                                                       between(0, 1), color));
        }
        EXPECT_LT(errorOf(meshes, {}, 1), SliverShare) << round;
    }
}

TEST_P(Pictures, ALitAndTexturedSceneAgreesWithADepthBuffer) {
    // The tolerance is wide because DepthBuffer takes the nearest texel, while the engine blends
    // neighbouring ones, as modelPixel shows.
    EXPECT_LT(errorOf(ringsOnAFloor(), {ripples(64, 32), ripples(50, 75)}, 32), SliverShare);
}

TEST_P(Pictures, MovingEveryArrayChangesNoPixelEvenAfterAStoppedRun) {
    const Handle objects = stage.objectsOf(ringsOnAFloor());
    const Handle textures = make(arrayOf({ripples(64, 32).form(), ripples(50, 75).form()}));
    const auto moveEverything = [&] {
        for (size_t field = fieldNumber(Stage::Faces); field <= fieldNumber(Stage::TextureRecords); ++field)
            stage.state.set(field, stage.state[field].literal());
        for (const Handle& array : {objects, textures})
            for (size_t i = 0; i < array.size(); ++i) array.set(i, array[i].literal());
        collectGarbage();
    };
    ASSERT_EQ(stage.run(objects, textures), 0);
    const std::vector<uint32_t> expected = stage.takePixels();

    moveEverything();
    EXPECT_EQ(stage.run(objects, textures), 0);
    EXPECT_TRUE(stage.takePixels() == expected);

    // The handle keeps the table at hand while a smaller one, from a stage with 60 active edges,
    // makes the run stop early. Once the table is back, nothing left over from the stopped run may
    // show in the picture.
    const Handle roomyTable = stage.state[Stage::ActiveEdges];
    stage.state.set(Stage::ActiveEdges, Stage{1, 1, {.activeEdges = 60}}.state[Stage::ActiveEdges]);
    EXPECT_EQ(stage.run(objects, textures), 0x20004);
    stage.state.set(Stage::ActiveEdges, roomyTable);
    moveEverything();
    EXPECT_EQ(stage.run(objects, textures), 0);
    EXPECT_TRUE(stage.takePixels() == expected);
}

// ---- Spans, bit for bit

// Blue, green, red, 1/w, s/w and t/w.
struct SpanStart {
    std::array<double, 6> values, steps;

    // The vertices are projected, and in order from the top.
    SpanStart(std::span<const Vertex> v, int x, int y) {
        const auto dx = [&](int i) { return double{v[i].raster.x} - v[0].raster.x; };
        const auto dy = [&](int i) { return double{v[i].raster.y} - v[0].raster.y; };
        // Rounding to float here, and again in inX and inY, is part of the model: keeping these in
        // double would change the last bits, and the spans are compared exactly.
        const float f = 1 / (dx(2) * dy(1) - dy(2) * dx(1));
        for (int k = 0; k < 6; ++k) {
            const auto a = [&](int i) {
                // In projected vertices raster.w already holds 1/w, so s and t are multiplied by
                // it, where DepthBuffer divides.
                return k < 3 ? channelOf(v[i].color, k)
                             : v[i].raster.w * std::array<double, 3>{1, v[i].s, v[i].t}[k - 3];
            };
            // Solves the plane through the three corners for its slope along x, and the next line
            // for its slope along y.
            const float inX = f * ((a(2) - a(0)) * dy(1) - (a(1) - a(0)) * dy(2));
            const float inY = f * ((a(1) - a(0)) * dx(2) - (a(2) - a(0)) * dx(1));
            values[k] = static_cast<float>(a(0)) + (x - double{v[0].raster.x}) * inX +
                        (y + 0.5 - v[0].raster.y) * inY;
            steps[k] = inX;
        }
    }
};

uint32_t modelPixel(const std::array<int, 3>& color, const Texture* texture, int s, int t) {
    const auto blend = [](int a, int b, int at) {
        // Bits 8 to 11 of the position are the weight, in sixteenths. Each product is cut on its
        // own, so even equal texels lose a little: 255 and 255 at weight 8 give 127 + 127 = 254.
        return (a * (16 - (at >> 8 & 15)) >> 4) + (b * (at >> 8 & 15) >> 4);
    };
    uint32_t pixel = 0xFF000000;
    for (int k = 0; k < 3; ++k) {
        const auto row = [&](int j) {
            return blend(channelOf(texelAt(*texture, s >> 12, j), k),
                         channelOf(texelAt(*texture, (s >> 12) + 1, j), k), s);
        };
        pixel |=
            (texture ? blend(row(t >> 12), row((t >> 12) + 1), t) * (color[k] >> 16) >> 4 : color[k] >> 12)
            << 8 * k;
    }
    return pixel;
}

std::vector<uint32_t> modelSpan(SpanStart at, int length, const Texture* texture) {
    // The limits are 0.5 and 255.5 with 12 fraction bits, so the whole part stays within a byte.
    const auto limited = [](int level) { return std::clamp(level, 2048, 0xFF800); };
    const auto texelPosition = [&](int k) {
        return texture ? static_cast<int>(at.values[k] * (1 / at.values[3]) *
                                          ((k == 4 ? texture->width : texture->height) << 12))
                       : 0;
    };
    std::array<int, 3> color{};
    std::array<int, 3> step{};
    for (int k = 0; k < 3; ++k) {
        color[k] = limited(static_cast<int>(at.values[k] * 4096));
        step[k] = static_cast<int>(at.steps[k] * 4096);
    }
    std::vector<uint32_t> pixels;
    // Blocks of 32 are taken while they fit, then at most one each of 16, 8, 4, 2 and 1: a length
    // of 77 is 32 + 32 + 8 + 4 + 1.
    for (int shift = 5; shift >= 0; --shift) {
        for (const int block = 1 << shift; length >= block; length -= block) {
            // The block's start has to be read before the loop below moves the values to its end.
            // The later calls of texelPosition then give the end, and the pixels between are
            // spaced evenly, without a division by 1/w for each.
            const int s = texelPosition(4);
            const int t = texelPosition(5);
            for (int k = 0; k < 3; ++k) {
                // The step is bent so that the block ends within the limits: from 255.0 with a
                // step of 1.0, 32 pixels have only 0.5 to go, which makes the step 2048 >> 5 = 64.
                // The changed step is carried into the next block.
                step[k] = (limited(color[k] + step[k] * block) - color[k]) >> shift;
                at.values[3 + k] += block * at.steps[3 + k];
            }
            for (int i = 0; i < block; ++i) {
                pixels.push_back(modelPixel(color, texture, s + i * ((texelPosition(4) - s) >> shift),
                                            t + i * ((texelPosition(5) - t) >> shift)));
                for (int k = 0; k < 3; ++k) color[k] += step[k];
            }
        }
    }
    return pixels;
}

TEST_P(Pictures, SpansAgreeWithAPlainModelBitForBit) {
    // The size 0 by 0 stands for no texture: the mesh still asks for texture 1, but the list is
    // empty and plain colours are expected.
    for (const auto& [width, height] : {std::pair{0, 0}, {16, 8}, {100, 7}, {8, 3}, {1, 1}}) {
        Texture texture{width, height, std::vector<uint32_t>(width * height)};
        // By reference, since a copy of the generator would fill each texture from the same point
        // of the sequence.
        std::ranges::generate(texture.texels, std::ref(random));
        // The triangle's right side is beyond the window, where the flush drops no pixel of a span.
        Mesh mesh{{stage.vertexAt(300, -3.3, 0, 0xFF00FF80, 1), stage.vertexAt(-9.7, 120.4, 0, 0xFFFF0000, 3),
                   stage.vertexAt(280, 200, 0, 0xFF1020FF, 0.7)},
                  {1, 2, 3},
                  b3d::PrimitiveType::IndexedTriangles,
                  1};
        for (Vertex& vertex : mesh.vertices)
            std::tie(vertex.s, vertex.t) = std::pair{between(-2, 2), between(-2, 2)};
        const Handle object = stage.objectOf(mesh);
        ASSERT_EQ(stage.run(arrayOf({object}), arrayOf(width ? Literals{texture.form()} : Literals{})), 0);

        const std::vector<uint32_t> pixels = stage.takePixels();
        // Read after the run, which leaves the projected vertices in the object. They were given
        // from top to bottom, as SpanStart needs them.
        const std::span projected{reinterpret_cast<const Vertex*>(&object.body<uint32_t>()[37]), 3};
        for (int y = 20; y < Height - 20; ++y) {
            std::vector row(pixels.begin() + y * Width, pixels.begin() + (y + 1) * Width);
            // Undrawn pixels are 0 and lie only to the left of the span, so the number erased is
            // the column where it starts, and the rest of the row is the span.
            const auto first = static_cast<int>(std::erase(row, 0));
            ASSERT_LT(first, Width);
            ASSERT_EQ(row, modelSpan({projected, first, y}, Width - first, width ? &texture : nullptr))
                << width << ", line " << y;
        }
    }
}

}  // namespace
}  // namespace gorvel::test
