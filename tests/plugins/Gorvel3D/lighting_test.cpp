// The lighting of vertices.
#include <algorithm>
#include <cmath>
#include <valarray>

#include "engine_test.h"
#include "tests/support/utilities/allocation_limit.h"

namespace gorvel::test {
namespace {

using namespace b3d;
using Numbers = std::valarray<double>;

// Vertices are coloured by b3dShadeVertexBuffer and by Model, a scalar version in double
// precision, and the resulting colour words must be equal. The helper shaded carries a case into
// the engine's own arrays and reads the colours back from the vertex array, which the primitive
// changes in place. Random lights and materials are tried under the vertex buffer flags, while the
// other tests compare with colours worked out by hand, limit the memory, or spoil one argument at
// a time.
struct Lighting : EngineTest {
    static std::vector<uint32_t> shaded(const std::vector<Vertex>& vertices,
                                        const std::vector<B3DLight>& lights, const B3DMaterial& material,
                                        uint32_t flags) {
        Literals lightWords;
        for (const B3DLight& light : lights) lightWords.push_back(wordsOfOne(light));
        const Handle array = make(wordsOf(vertices));
        EXPECT_EQ(call3d("b3dShadeVertexBuffer", array, vertices.size(), arrayOf(lightWords),
                         wordsOfOne(material), flags),
                  true);
        std::vector<uint32_t> colors;
        for (const Vertex& vertex : array.body<Vertex>()) colors.push_back(vertex.color);
        return colors;
    }

    // The first component can fall slightly below zero, so that sums are also tried with a light
    // that takes colour away.
    Color anyColor() { return {between(-0.1F, 0.8F), between(0, 0.8F), between(0, 0.8F), between(0, 0.8F)}; }

    // The flags are random bits, so a light may be directional and positional at once, or neither.
    // The draw from -0.3 to 1 is cut off at zero, which makes it exactly 0 in about 23 of 100
    // lights (0.3 / 1.3), a value that an unlimited draw would hardly ever hit.
    B3DLight anyLight() {
        return {anyColor(),
                anyColor(),
                anyColor(),
                anyVector(3),
                anyVector(1),
                between(0.5F, 1),
                between(0, 0.3F),
                between(0, 0.1F),
                static_cast<uint32_t>(random()),
                between(-1, 0.5F),
                0,
                std::max(between(-0.3F, 1), 0.0F),
                between(0, 3),
                {}};
    }
};
GORVEL_RUN_BOTH_WAYS(Lighting);

Numbers numbersOf(Vector3 v) { return {v.x, v.y, v.z}; }
// Element i belongs to the bits from 8 * i up in a colour word; colorOf relies on this order to
// unpack and pack.
Numbers numbersOf(Color c) { return {c.blue, c.green, c.red, c.alpha}; }
double lengthOf(const Numbers& v) { return std::sqrt((v * v).sum()); }

// The textbook formula, and the engine's departures from it.
struct Model {
    B3DMaterial material;
    uint32_t flags;
    // This and the distance outlive a light and a vertex. A light that is neither directional nor
    // positional shines from where the one before it did, and a directional light with attenuation
    // uses the distance of the last positional one. One Model must therefore see vertices and
    // lights in the order of the arrays.
    Numbers toLight{0, 0, 0};
    double distance = 0;

    uint32_t colorOf(const Vertex& vertex, const std::vector<B3DLight>& lights) {
        Numbers own(4);
        for (size_t i = 0; i < 4; ++i) own[i] = (vertex.color >> 8 * i & 255) / 255.0;
        const auto surface = [&](Color color, uint32_t tracking) {
            return flags & tracking ? own : numbersOf(color);
        };
        const Numbers position = numbersOf(vertex.position);
        const Numbers normal = numbersOf(vertex.normal);

        // Tracking adds the vertex colour to the material's emission, while in the other three
        // terms it replaces the material's colour.
        Numbers sum = numbersOf(material.emission) + surface({}, B3D_VB_TRACK_EMISSION);
        for (const B3DLight& light : lights) {
            // This has to come before toLight is read, because the call sets it.
            const double strength = strengthAt(position, light);
            const double facing = (normal * toLight).sum();
            const double diffuse = flags & B3D_VB_TWO_SIDED ? std::max(facing, 0.0) : std::abs(facing);
            const Numbers halfway =
                toLight -
                (flags & B3D_VB_LOCAL_VIEWER ? Numbers{position / lengthOf(position)} : Numbers{0, 0, 1});
            const double gloss = std::max((normal * halfway).sum() / lengthOf(halfway), 0.0);
            if (light.flags & B3D_LIGHT_AMBIENT)
                sum += strength * numbersOf(light.ambient) * surface(material.ambient, B3D_VB_TRACK_AMBIENT);
            if (light.flags & B3D_LIGHT_DIFFUSE)
                sum += strength * diffuse * numbersOf(light.diffuse) *
                       surface(material.diffuse, B3D_VB_TRACK_DIFFUSE);
            // The strength is no factor here: a highlight is neither attenuated nor cut off by a
            // spot's cone, even where strengthAt answers 0.
            if (light.flags & B3D_LIGHT_SPECULAR && material.shininess > 0)
                sum += std::pow(gloss, material.shininess) * numbersOf(light.specular) *
                       surface(material.specular, B3D_VB_TRACK_SPECULAR);
        }
        uint32_t color = 0;
        for (size_t i = 0; i < 4; ++i)
            color |= static_cast<uint32_t>(std::clamp(sum[i], 0.0, 1.0) * 255) << 8 * i;
        return color;
    }

    double strengthAt(const Numbers& position, const B3DLight& light) {
        if (light.flags & B3D_LIGHT_DIRECTIONAL) toLight = numbersOf(light.direction);
        if (light.flags & B3D_LIGHT_POSITIONAL) {
            distance = lengthOf(numbersOf(light.position) - position);
            toLight = (numbersOf(light.position) - position) / distance;
        }
        double strength = 1;
        if (light.flags & B3D_LIGHT_ATTENUATED)
            strength /= light.constantAttenuation + light.linearAttenuation * distance +
                        light.quadraticAttenuation * distance * distance;
        if (light.flags & B3D_LIGHT_HAS_SPOT) {
            // The light's direction points away from it and toLight points towards it, hence the
            // minus. A cosine of 0.8 and an outer cosine of 0.5 leave 0.3 inside; a range of 0.6
            // and an exponent of 2 then give 0.25. Nothing limits the quotient to 1, and a range
            // of 0 leaves the strength as it is.
            const double inside = -(numbersOf(light.direction) * toLight).sum() - light.spotOuterCos;
            if (inside < 0) return 0;
            if (light.spotCosRange > 0) strength *= std::pow(inside / light.spotCosRange, light.spotExponent);
        }
        return strength > 0.001 ? strength : 0;
    }
};

TEST_P(Lighting, AgreesWithAScalarModelUnderEveryCombinationOfFlags) {
    // Steps of 15 still reach both 0 and 255, in 18 rounds instead of 256.
    for (uint32_t flags = 0; flags < 256; flags += collectsAtEveryAllocation() ? 15 : 1) {
        Model model{{anyColor(), anyColor(), anyColor(), anyColor(), between(-2, 9)}, flags};
        const std::vector lights{anyLight(), anyLight(), anyLight()};
        std::vector<Vertex> vertices(8);
        std::vector<uint32_t> expected;
        for (Vertex& vertex : vertices) {
            vertex = {anyVector(3), anyVector(0.7F), 0, 0, {}, static_cast<uint32_t>(random()), 0, 0, 0};
            expected.push_back(model.colorOf(vertex, lights));
        }
        ASSERT_EQ(shaded(vertices, lights, model.material, flags), expected) << flags;
    }
}

TEST_P(Lighting, SumsAreTruncatedAndLimitedHoweverWildTheyAre) {
    const auto glowing = [](Color emission, uint32_t flags) {
        Vertex vertex{};
        vertex.color = 0xFF4080C1;
        return shaded({vertex}, {}, {{}, {}, {}, emission, 0}, flags).front();
    };
    // 0.5 * 255 is 127.5, which is cut to 0x7F and not rounded to 0x80.
    EXPECT_EQ(glowing({0.5F, 2, -1, 1}, 0), 0xFF7FFF00);
    // A byte must survive the way to a fraction and back: a result just below 193 would be cut to
    // 0xC0 instead of 0xC1.
    EXPECT_EQ(glowing({}, B3D_VB_TRACK_EMISSION), 0xFF4080C1);
    EXPECT_EQ(glowing({1e30F, NAN, -INFINITY, INFINITY}, 0), 0xFFFF0000);
}

TEST_P(Lighting, ALightAtTheVertexHasNoDirection) {
    B3DLight light{};
    light.ambient = {0.25F, 0, 0, 0};
    light.diffuse = {1, 1, 1, 1};
    light.flags = B3D_LIGHT_POSITIONAL | B3D_LIGHT_AMBIENT | B3D_LIGHT_DIFFUSE;
    Vertex vertex{};
    vertex.normal = {0, 0, 1};
    // Light and vertex are both at the origin. The ambient term gives 0.25 * 255 = 63.75, or 0x3F,
    // in red alone; any diffuse light would show in the other channels, too.
    EXPECT_EQ(shaded({vertex}, {light}, {light.diffuse, light.diffuse, {}, {}, 0}, 0).front(), 0x003F0000U);
}

TEST_P(Lighting, LightsThatFindNoMemoryFailThePrimitive) {
    constexpr size_t Lights = 64;
    constexpr size_t LightBytes = 32 * 4;
    const Handle vertices = make(blankVertices(2));
    const Handle lights = make(arrayOf(Literals(Lights, zeroWords(32))));
    const auto shade = [&] { return call3d("b3dShadeVertexBuffer", vertices, 2, lights, zeroWords(17), 0); };
    // 64 lights of 128 bytes take 8192 bytes. One byte less must fail and exactly that many must
    // do, which pins the need from both sides.
    EXPECT_TRUE(failsForWantOfMemory(Lights * LightBytes - 1, shade));
    EXPECT_EQ(underAllocationLimit(Lights * LightBytes, shade).answer, true);
}

TEST_P(Lighting, BadArgumentsAreRefused) {
    // Arguments are numbered from 0, so 1 is the vertex count, 2 the lights, 3 the material and 4
    // the flags.
    expectRefusals("b3dShadeVertexBuffer", {blankVertices(2), 2, arrayOf({zeroWords(32)}), zeroWords(17), 0},
                   {{1, 3},
                    {1, -1},
                    {2, nil},
                    {2, instanceOf("Bag", {zeroWords(32)})},
                    {2, arrayOf({1})},
                    {2, arrayOf({zeroWords(32), zeroWords(31)})},
                    {3, nil},
                    {3, zeroWords(16)},
                    {4, nil}});
}

}  // namespace
}  // namespace gorvel::test
