// The records of a 3D scene, written out word by word as an image would.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "tools/imagebuilder/literal.h"

namespace gorvel::test {

using builder::Literal;

constexpr const char* Accelerator = "B3DAcceleratorPlugin";

enum class Api { Direct3D, OpenGL };
constexpr Api BothApis[] = {Api::Direct3D, Api::OpenGL};
inline std::ostream& operator<<(std::ostream& out, Api api) {
    return out << (api == Api::OpenGL ? "OpenGL" : "Direct3D");
}

constexpr int AnyRenderer = 3;
constexpr int NoTexture = -1;
constexpr int Points = 1, Lines = 2, Fan = 3, IndexedLines = 4, Triangles = 5, Quads = 6;
constexpr int TrackAmbient = 1, TrackDiffuse = 2, TrackEmission = 8, HasNormals = 0x10, HasTextures = 0x20;
constexpr uint32_t Positional = 1, Directional = 2, Attenuated = 4, Spot = 8, Ambient = 0x100,
                   Diffuse = 0x200;

constexpr uint32_t Opaque = 0xFF000000;
constexpr uint32_t Black = 0, Red = 0xFF0000, Green = 0xFF00, Blue = 0xFF, Grey = 0x808080, White = 0xFFFFFF;

constexpr uint32_t withRedAndBlueExchanged(uint32_t color) {
    return (color & 0xFF00FF00) | (color >> 16 & 0xFF) | (color & 0xFF) << 16;
}

// The word that shows as this colour in a vertex or a texture.
constexpr uint32_t wordFor(Api api, uint32_t color) {
    return Opaque | (api == Api::OpenGL ? withRedAndBlueExchanged(color) : color);
}

// Drivers may round each channel in their own way.
inline bool isNear(uint32_t color, uint32_t expected) {
    for (const int shift : {0, 8, 16})
        if (std::abs(int(color >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 3) return false;
    return true;
}

using Words = std::vector<uint32_t>;
using Triple = std::array<float, 3>;

inline void append(Words& words, std::initializer_list<float> values) {
    for (const float value : values) words.push_back(std::bit_cast<uint32_t>(value));
}

// Its normal is +z.
inline void appendVertex(Words& words, Triple position, uint32_t color, float s = 0, float t = 0) {
    append(words, {position[0], position[1], position[2], 0, 0, 1, s, t, 0, 0, 0, 0});
    words.insert(words.end(), {color, 0, 0, 0});
}

// Four vertices, counter-clockwise from the bottom left, that show a whole texture upright.
inline Words rectangle(float left, float bottom, float right, float top, float z, uint32_t color) {
    Words words;
    appendVertex(words, {left, bottom, z}, color, 0, 1);
    appendVertex(words, {right, bottom, z}, color, 1, 1);
    appendVertex(words, {right, top, z}, color, 1, 0);
    appendVertex(words, {left, top, z}, color, 0, 0);
    return words;
}

inline Words wholeView(uint32_t color, float z = 0.5F) { return rectangle(-1, -1, 1, 1, z, color); }

struct Light {
    uint32_t flags;
    Triple ambient{1, 1, 1};
    Triple diffuse{1, 1, 1};
    Triple position{};
    Triple direction{};
    Triple attenuation{};
    float outerCos = 0;
    float innerCos = 0;

    Words words() const {
        Words result;
        for (const auto& [red, green, blue] : {ambient, diffuse, Triple{}})
            append(result, {red, green, blue, 1});
        for (const auto& [x, y, z] : {position, direction, attenuation}) append(result, {x, y, z});
        result.push_back(flags);
        append(result, {outerCos, innerCos});
        result.resize(32);
        return result;
    }
};

// Direct3D takes a light's direction as the way it shines, OpenGL as where it comes from.
inline Triple headOn(Api api) { return {0, 0, api == Api::OpenGL ? 1.0F : -1.0F}; }

inline Words materialOf(Triple ambient, Triple diffuse, Triple emission = {}) {
    Words words;
    for (const auto& [red, green, blue] : {ambient, diffuse, Triple{}, emission})
        append(words, {red, green, blue, 1});
    append(words, {0});
    return words;
}

// Red and green above, blue and white below.
inline Words quarteredTexture(Api api, int size) {
    constexpr uint32_t Quarters[] = {Red, Green, Blue, White};
    Words words;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            words.push_back(wordFor(api, Quarters[y * 2 / size * 2 + x * 2 / size]));
    return words;
}

inline Literal copyOperation(const Literal& destination, const Literal& source, int size) {
    constexpr int Store = 3;
    return builder::instanceOf("BitBlt", {destination, source, builder::nil, Store, 0, 0, size, size, 0, 0, 0,
                                          0, size, size, builder::nil});
}

}  // namespace gorvel::test
