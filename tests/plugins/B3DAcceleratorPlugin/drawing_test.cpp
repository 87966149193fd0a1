// What both back ends draw, read back from their buffers.
#include "accelerator_fixture.h"

namespace gorvel::test {
namespace {

using testing::Each;
using testing::ElementsAre;

// Draws small shapes through the module's primitives and compares the pixels read back, exactly or
// nearly, with colours worked out by hand. withBothApis runs a test body once for each API on a
// new renderer, and where the two differ the body picks the expected value by api. Lights,
// material, transforms and properties stay in force from one drawing to the next within a body, so
// the order of its steps matters. Grey is the usual vertex colour because it looks the same with
// red and blue exchanged.
struct Drawing : AcceleratorTest {
    void light(const Light& only) const { tell("SetLights", arrayOf({only.words()})); }
};
GORVEL_RUN_BOTH_WAYS(Drawing);

TEST_P(Drawing, EachPrimitiveTypeCoversItsPixels) {
    // A square of 32 pixels, whose edges keep clear of the pixel centres of both APIs.
    constexpr float Nudge = 0.5F / Size;
    // A pixel is 1/32 wide in these coordinates, so Nudge, 1/128, moves the square a quarter of a
    // pixel right and down without changing its size.
    const Words vertices =
        rectangle(-0.5F + Nudge, -0.5F - Nudge, 0.5F + Nudge, 0.5F - Nudge, 0.5F, Opaque | Grey);
    // Without indices, four vertices make two lines of 32 pixels. In 1, 2, 0, 3, 4 only the line
    // from 1 to 2 is drawn, since 0 spoils the next pair and 4 is left over. In the triangle case
    // only 1, 2, 3 remains, half of the 1024 pixels.
    const struct {
        int type;
        std::vector<int32_t> indices;
        int covered, tolerance;
    } cases[] = {
        {Points, {}, 4, 0},
        {Lines, {}, 64, 2},
        {Fan, {}, 1024, 0},
        {IndexedLines, {1, 2, 0, 3, 4}, 32, 1},
        {Triangles, {0, 3, 4, 1, 2, 3, 4}, 512, 16},
        {Quads, {0, 0, 0, 0, 1, 2, 3, 4}, 1024, 0},
        {Quads, {1, 2, 3, 0}, 0, 0},
    };
    withBothApis([&] {
        for (const auto& [type, indices, covered, tolerance] : cases) {
            clear();
            // Kept in a handle so that the last check can show that drawing left the caller's
            // indices unchanged.
            const Handle array = make(indices);
            tell("RenderVertexBuffer", type, TrackDiffuse, NoTexture, vertices, 4, array, indices.size());
            EXPECT_NEAR(std::ranges::count(pixels(), Grey), covered, tolerance) << "type " << type;
            EXPECT_EQ(array, indices);
        }
    });
}

TEST_P(Drawing, OpenGLExchangesRedAndBlueInVerticesButNotInClearing) {
    withBothApis([&] {
        EXPECT_EQ(shade(TrackDiffuse, wholeView(Opaque | Blue)), api == Api::OpenGL ? Red : Blue);
        // The three channels differ, so an exchange would show up as 0x302010.
        clear(0x102030);
        EXPECT_THAT(pixels(), Each(0x102030));
    });
}

TEST_P(Drawing, TransformsAndTheViewportPlaceGeometry) {
    const std::vector<float> toTheRight{1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<float> upsideDown{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Words topLeft = rectangle(-1, 0, 0, 1, 0.5F, Opaque | Grey);
    withBothApis([&] {
        // The first matrix adds 1 to x and the second negates y, so the top left quarter ends up
        // at the bottom right.
        tell("SetTransform", toTheRight, upsideDown);
        shade(TrackDiffuse, topLeft);
        EXPECT_THAT(quarters(), ElementsAre(Black, Black, Black, Grey));
        // Neither 17 words nor nil is a matrix, and with them the shape is drawn unmoved again.
        tell("SetTransform", zeroWords(17), nil);
        shade(TrackDiffuse, topLeft);
        EXPECT_THAT(quarters(), ElementsAre(Grey, Black, Black, Black));

        clear();
        tell("SetViewport", Left + Size / 2, Top, Size / 2, Size / 2);
        tryToDraw(Fan, TrackDiffuse, wholeView(Opaque | Grey));
        EXPECT_THAT(quarters(), ElementsAre(Black, Grey, Black, Black));
        // Direct3D clears only the viewport, so the rest keeps the black of the clear before it;
        // OpenGL clears the whole buffer.
        clear(Red);
        const uint32_t outside = api == Api::OpenGL ? Red : Black;
        EXPECT_THAT(quarters(), ElementsAre(outside, Red, outside, outside));
    });
}

TEST_P(Drawing, LightsShineAsTheirFlagsSay) {
    const Words patch = rectangle(-0.1F, -0.1F, 0.1F, 0.1F, 0.5F, 0);
    withBothApis([&] {
        tell("SetMaterial", materialOf({0, 0, 1}, {1, 0.5F, 0}));
        // Ten units above the patch, which lies at 0.5. The attenuation 1, 0.1, 0.02 then divides
        // by 1 + 1 + 2 = 4, and 0xFF8000 becomes 0x402000. Without the Attenuated flag the factors
        // 9, 9, 9 have no effect. A light that is both positional and directional shines as
        // positional, because its sideways direction alone would leave the patch dark.
        const Triple above{0, 0, 10.5F};
        const std::pair<Light, uint32_t> cases[] = {
            {{.flags = Directional | Diffuse, .direction = headOn(api)}, 0xFF8000},
            {{.flags = Directional | Ambient, .direction = headOn(api)}, Blue},
            {{.flags = Positional | Directional | Diffuse, .position = above, .direction{1, 0, 0}}, 0xFF8000},
            {{.flags = Positional | Diffuse | Attenuated, .position = above, .attenuation{1, 0.1F, 0.02F}},
             0x402000},
            {{.flags = Positional | Diffuse | Spot,
              .position = above,
              .direction{1, 0, 0},
              .outerCos = 0.5F,
              .innerCos = 0.6F},
             Black},
            {{.flags = Positional | Diffuse, .position = above, .attenuation{9, 9, 9}}, 0xFF8000},
        };
        for (const auto& [each, expected] : cases) {
            light(each);
            EXPECT_THAT(shade(HasNormals, patch), LooksLike(expected)) << "flags " << each.flags;
        }

        const Light dim{.flags = Directional | Ambient, .ambient{0, 0, 0.25F}, .direction = headOn(api)};
        // Two lights of a quarter each add up to half, which is 0x80 in blue.
        tell("SetLights", arrayOf({dim.words(), dim.words()}));
        EXPECT_THAT(shade(HasNormals, patch), LooksLike(0x80));
        tell("SetLights", nil);
        EXPECT_EQ(shade(HasNormals, patch), Black);
        tell("SetMaterial", zeroWords(16));
        EXPECT_EQ(shade(TrackDiffuse, wholeView(Opaque | Grey)), Grey);
    });
}

TEST_P(Drawing, ASpotIsInEyeCoordinatesWhateverTheModelView) {
    // Turns the view about the y axis and sets x to z + 5, which moves the shape out of sight.
    const std::vector<float> turned{0, 0, 1, 5, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    withBothApis([&] {
        tell("SetMaterial", materialOf({}, {0, 1, 0}));
        tell("SetTransform", turned, nil);
        light({.flags = Positional | Diffuse | Spot,
               .position{0, 0, 50},
               .direction{0, 0, -1},
               .outerCos = 0.5F,
               .innerCos = 0.6F});
        EXPECT_EQ(shade(HasNormals, wholeView(0)), Black) << "the model-view matrix is still in force";
        // The lights are not set again, so green shows that the spot kept the place it was given
        // while the matrix was turned.
        tell("SetTransform", nil, nil);
        EXPECT_THAT(shade(HasNormals, wholeView(0)), LooksLike(Green));
    });
}

// The material gives 0x40 and a tracked vertex colour 0x80. Tracked emission adds 0x80 to each
// channel, so red and green become 0xC0 while blue, which no light reaches, shows 0x80.
TEST_P(Drawing, TheVertexColourTakesThePlaceOfWhatEachDrawingTracks) {
    // The light is red as ambient and green as diffuse, so each channel shows one of the material's colours.
    const std::pair<int, uint32_t> cases[] = {{TrackAmbient | TrackDiffuse, 0x808000},
                                              {TrackEmission, 0xC0C080},
                                              {TrackAmbient, 0x804000},
                                              {TrackDiffuse, 0x408000},
                                              {0, 0x404000}};
    withBothApis([&] {
        light({.flags = Directional | Ambient | Diffuse,
               .ambient{1, 0, 0},
               .diffuse{0, 1, 0},
               .direction = headOn(api)});
        const auto shadeTracking = [&](int flags) {
            // Set again before each drawing, because in OpenGL a tracked colour overwrites the
            // material's own and would carry over to the next case.
            tell("SetMaterial", materialOf({0.25F, 0.25F, 0.25F}, {0.25F, 0.25F, 0.25F}));
            return shade(HasNormals | flags, wholeView(Opaque | Grey));
        };
        for (const auto& [flags, expected] : cases)
            EXPECT_THAT(shadeTracking(flags), LooksLike(expected)) << flags;
        // OpenGL tracks only the diffuse colour here. Direct3D tracks both, so green is 0x80 +
        // 0x80, cut off at 0xFF.
        EXPECT_THAT(shadeTracking(TrackDiffuse | TrackEmission),
                    LooksLike(api == Api::OpenGL ? 0x408000 : 0xC0FF80));
    });
}

TEST_P(Drawing, FogThickensWithDistance) {
    // At distance 0.5, linear fog from 0.25 to 1.25 leaves 0.75 of the white, or 0xBF. The
    // exponential kinds leave e^-0.5 and e^-0.25, which are 0x9B and 0xC7. Red stays full because
    // the fog is red.
    const std::tuple<int, double, uint32_t> cases[] = {
        {1, 0, 0xFFBFBF}, {2, 1, 0xFF9B9B}, {3, 1, 0xFFC7C7}, {0, 1, White}};
    withBothApis([&] {
        for (const auto& [type, density, expected] : cases) {
            tell("SetFog", type, density, 0.25, 1.25, Opaque | Red);
            EXPECT_THAT(shade(TrackDiffuse, wholeView(Opaque | White)), LooksLike(expected))
                << "type " << type;
        }
    });
}

TEST_P(Drawing, PropertiesAreKeptAndTakeEffect) {
    constexpr int Culling = 1, PolygonMode = 2, PointSize = 3, LineWidth = 4, Blending = 5, Source = 6,
                  Destination = 7;
    withBothApis([&] {
        const auto set = [&](int property, int value) {
            tell("SetIntProperty", property, value);
            return ask("GetIntProperty", renderer, property);
        };
        // Ends with 0, so that the drawings further down are not culled.
        for (const auto& [culling, expected] : {std::pair{1, Grey}, {-1, Black}, {0, Grey}}) {
            EXPECT_EQ(set(Culling, culling), culling);
            EXPECT_EQ(shade(TrackDiffuse, wholeView(Opaque | Grey)), expected) << "culling " << culling;
        }
        for (const int mode : {2, 1, 0}) {
            EXPECT_EQ(set(PolygonMode, mode), mode);
            // In a full view a diagonal between the two triangles could run through the pixel that
            // is tested; stopping at 0.9 keeps it clear.
            shade(TrackDiffuse, rectangle(-1, -1, 0.9F, 0.9F, 0.5F, Opaque | Grey));
            EXPECT_EQ(quarters()[0], mode == 0 ? Grey : Black);
        }
        for (const int size : {PointSize, LineWidth}) EXPECT_EQ(set(size, 3), api == Api::OpenGL ? 3 : 1);
        for (int factor = 0; factor <= 10; ++factor) EXPECT_EQ(set(Source, factor), factor);

        EXPECT_EQ(set(Source, 6), 6);
        EXPECT_EQ(set(Destination, 7), 7);
        EXPECT_EQ(set(Blending, 9), 1);
        // Factor 11 and factor -1 are out of range, and -5, 0 and 8 are no properties. Setting any
        // of them fails, whereas reading -5 answers 0.
        for (const auto& [property, value] :
             {std::pair{Source, 11}, {Destination, -1}, {-5, 0}, {0, 0}, {8, 0}})
            EXPECT_EQ(ask("SetIntProperty", renderer, property, value), failure) << property;
        EXPECT_EQ(ask("GetIntProperty", renderer, -5), 0);
        clear(Red);
        // Alpha 0x40 is a quarter, so green gives 0x40 and the red behind it keeps three quarters,
        // 0xBF.
        tryToDraw(Fan, TrackDiffuse, wholeView(0x40000000 | Green));
        EXPECT_THAT(pixelAt(9, 9), LooksLike(0xBF4000));
    });
}

TEST_P(Drawing, TexturesAreDrawnUntilTheyAreDestroyed) {
    withBothApis([&] {
        const int64_t texture = newTexture(quarteredTexture(api, 16), 16);
        shade(TrackDiffuse | HasTextures, wholeView(Opaque | Grey), texture);
        EXPECT_THAT(quarters(),
                    ElementsAre(LooksLike(0x800000), LooksLike(0x8000), LooksLike(0x80), LooksLike(Grey)));
        // The flags still announce textures, but without one the plain vertex colour is drawn.
        shade(TrackDiffuse | HasTextures, wholeView(Opaque | Grey));
        EXPECT_THAT(quarters(), Each(Grey));

        tell("DestroyTexture", texture);
        EXPECT_EQ(ask("DestroyTexture", renderer, texture), failure);
    });
}

TEST_P(Drawing, OpenGLCompositesInWindowCoordinatesAndRestoresItsState) {
    start(Api::OpenGL);
    // Must follow start, which sets api.
    Words picture = quarteredTexture(api, Size / 2);
    for (uint32_t& word : picture) word &= 0x80FFFFFF;
    const int64_t texture = newTexture(picture, Size / 2);
    // A viewport of one pixel and culling are set first, to show that compositing is not bound by
    // the one and gives back the other.
    tell("SetViewport", Left, Top, 1, 1);
    tell("SetIntProperty", 1, 1);

    tell("CompositeTexture", texture, Left, Top, Size, Size, false);
    EXPECT_THAT(quarters(), ElementsAre(Red, Green, Blue, White));
    clear();
    // Placed at the middle, only the red quarter of the picture falls inside the square. Its alpha
    // of 0x80 over black halves it.
    tell("CompositeTexture", texture, Left + Size / 2, Top + Size / 2, Size, Size, true);
    EXPECT_THAT(quarters(), ElementsAre(Black, Black, Black, LooksLike(0x800000)));

    EXPECT_EQ(ask("GetIntProperty", renderer, 1), 1);
    shade(TrackDiffuse, wholeView(Grey));
    EXPECT_THAT(pixels(), Each(Grey)) << "the viewport is left at its full size";
}

TEST_P(Drawing, Direct3DRefusesIndicesBeyondSixteenBits) {
    // With the four added below there are 65537 vertices. The last index, 65537, becomes 65536
    // when counted from zero, one more than 16 bits hold, and Direct3D then draws nothing at all.
    Words vertices(16 * 65533);
    const Words last = wholeView(Opaque | Grey);
    vertices.insert(vertices.end(), last.begin(), last.end());
    withBothApis([&] {
        const Handle answer = tryToDraw(Quads, TrackDiffuse, vertices, {65534, 65535, 65536, 65537});
        EXPECT_EQ(answer.failed(), api == Api::Direct3D);
        EXPECT_THAT(pixels(), Each(api == Api::Direct3D ? Black : Grey));
    });
}

}  // namespace
}  // namespace gorvel::test
